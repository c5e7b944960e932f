// The terminal backend in a real terminal: the test card of the termcheck
// tool run in tmux, read back cell by cell with capture-pane (glyphs and
// colours, and monochrome under NO_COLOR), then the terminal after the
// program ended normally, by SIGTERM and by SIGSEGV.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "tests/platform/vt.h"
#include "tests/support/tmux.h"

namespace {

// A shell in a pane of its own, with a scratch directory for the files the
// tests leave there.
class Tmux {
public:
    Tmux() : pane_("plat", "sh") {
        char dir[] = "/tmp/quib-plat-tmuxXXXXXX";
        if (mkdtemp(dir)) dir_ = dir;
        pane_.Command("set-option -g status off");
    }
    ~Tmux() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool started() const { return pane_.started() && !dir_.empty(); }
    std::string error() const { return dir_.empty() ? "no scratch directory" : pane_.error(); }
    std::string Cmd(const std::string& args) { return pane_.Command(args); }
    std::string Screen(bool escapes) { return pane_.Capture(escapes ? "-e -N" : ""); }
    // Polls the pane until it contains text (generous upper bound).
    bool WaitFor(const std::string& text) { return pane_.WaitFor(text); }
    bool WaitUntil(const std::function<bool()>& cond) { return PollUntil(cond); }
    void Type(const std::string& line) {
        pane_.SendText(line);
        pane_.SendKeys("Enter");
    }
    void Key(const std::string& key) { pane_.SendKeys(key); }
    const std::string& dir() const { return dir_; }

private:
    TmuxPane pane_;
    std::string dir_;
};

std::string Tool() { return std::string(QUIB_BINARY_DIR) + "/termcheck"; }

// Starts the test card in the pane, its standard output sent elsewhere (the
// screen goes to the terminal itself); its process id lands in dir/pid.
void StartCard(Tmux& t, bool noColor) {
    ASSERT_TRUE(t.started()) << t.error();
    std::string env = "TERM=tmux-256color LANG=C.UTF-8 LC_ALL= ";
    env += noColor ? "NO_COLOR=1 " : "NO_COLOR= ";
    t.Type(env + "sh -c 'echo $$ > " + t.dir() + "/pid; exec " + Tool() + " >/dev/null'; echo MARK-$?");
    ASSERT_TRUE(t.WaitFor("ready")) << t.Screen(false);
}

// The captured pane as a terminal emulator shows it.
void Load(Tmux& t, Vt& vt) {
    std::string cap = t.Screen(true), feed;
    while (!cap.empty() && cap.back() == '\n') cap.pop_back();   // no scroll past the last row
    for (char c : cap) {
        if (c == '\n') feed += "\r\n";
        else feed += c;
    }
    vt.Feed("\x1b[H" + feed);
}

void ExpectCell(const Vt& vt, int row, int col, uint32_t ch, int fg, int bg) {
    VTermScreenCell c = vt.Cell(row, col);
    EXPECT_EQ(c.chars[0], ch) << "glyph at " << row << "," << col;
    EXPECT_EQ(ColorIndex(c.fg, true), fg) << "foreground at " << row << "," << col;
    EXPECT_EQ(ColorIndex(c.bg, false), bg) << "background at " << row << "," << col;
}

void ExpectNormalTerminal(Tmux& t, const std::string& mark) {
    ASSERT_TRUE(t.WaitFor(mark)) << t.Screen(false);
    EXPECT_EQ(t.Cmd("display -p '#{alternate_on}'"), "0\n");
    EXPECT_EQ(t.Cmd("display -p '#{cursor_flag}'"), "1\n");
    EXPECT_EQ(t.Screen(false).find("ready"), std::string::npos) << "the card is still showing";
    t.Type("stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon -e -echo -e -icanon | tr '\\n' ' '; echo; echo STTY-DONE");
    ASSERT_TRUE(t.WaitFor("STTY-DONE")) << t.Screen(false);
    std::string s = t.Screen(false);
    EXPECT_NE(s.find("icanon echo"), std::string::npos) << s;
}

}  // namespace

class TmuxCard : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(Tool().c_str(), X_OK) != 0) FAIL() << "build the termcheck tool first: " << Tool();
        if (!TmuxInstalled()) FAIL() << "tmux is not installed";
    }
};

TEST_F(TmuxCard, GlyphsAndColoursAsAPersonSeesThem) {
    Tmux t;
    StartCard(t, false);
    Vt vt(25, 80);
    Load(t, vt);
    // The double frame and its text in yellow on blue (0x1E).
    ExpectCell(vt, 1, 2, 0x2554, 11, 4);
    ExpectCell(vt, 1, 3, 0x2550, 11, 4);
    ExpectCell(vt, 2, 2, 0x2551, 11, 4);
    ExpectCell(vt, 5, 23, 0x255D, 11, 4);
    ExpectCell(vt, 3, 5, 'Y', 11, 4);
    ExpectCell(vt, 7, 2, 'G', 7, 0);   // grey on black (0x07)
    static const int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 1; c < 16; ++c) {
        SCOPED_TRACE(c);
        ExpectCell(vt, 8, 2 + c, uint32_t("0123456789ABCDEF"[c]), kPcToAnsi[c & 7] | (c & 8), 0);
        ExpectCell(vt, 9, 2 + c, uint32_t("0123456789ABCDEF"[c]), 0, kPcToAnsi[c & 7] | (c & 8));
    }
    ExpectCell(vt, 10, 2, 'S', 0, 7);
    ExpectCell(vt, 10, 12, 'B', 15, 0);
    ExpectCell(vt, 11, 2, 0x263A, 7, 0);   // control bytes as their pictures
    ExpectCell(vt, 11, 28, 0x2190, 7, 0);   // Esc
    ExpectCell(vt, 12, 2, 0x2190, 7, 0);   // an escape sequence in the text is shown
    ExpectCell(vt, 12, 3, '[', 7, 0);
    ExpectCell(vt, 12, 7, 'n', 7, 0);
    EXPECT_EQ(t.Cmd("display -p '#{alternate_on}'"), "1\n");
    // The cursor is hidden at the end of the same frame (tmux may not have read it all yet).
    EXPECT_TRUE(t.WaitUntil([&] { return t.Cmd("display -p '#{cursor_flag}'") == "0\n"; }));
    // A key read from the terminal: Alt-X.
    t.Key("M-x");
    EXPECT_TRUE(t.WaitFor("key 1: 00 2D")) << t.Screen(false);
    t.Key("q");
    ExpectNormalTerminal(t, "MARK-0");
}

TEST_F(TmuxCard, MonochromeUnderNoColor) {
    Tmux t;
    StartCard(t, true);
    Vt vt(25, 80);
    Load(t, vt);
    VTermScreenCell sel = vt.Cell(10, 2), bright = vt.Cell(10, 12), grey = vt.Cell(7, 2),
                    frame = vt.Cell(3, 5);
    EXPECT_EQ(sel.chars[0], uint32_t('S'));
    EXPECT_TRUE(sel.attrs.reverse);
    EXPECT_TRUE(bright.attrs.bold);
    EXPECT_FALSE(grey.attrs.bold || grey.attrs.reverse);
    EXPECT_TRUE(frame.attrs.bold);   // yellow on blue: bright foreground
    for (const VTermScreenCell& c : {sel, bright, grey, frame}) {
        EXPECT_EQ(ColorIndex(c.fg, true), -1);
        EXPECT_EQ(ColorIndex(c.bg, false), -1);
    }
    t.Key("q");
    ExpectNormalTerminal(t, "MARK-0");
}

TEST_F(TmuxCard, TerminalGivenBackAfterSigtermAndSigsegv) {
    {
        Tmux t;
        StartCard(t, false);
        std::ifstream f(t.dir() + "/pid");
        int pid = 0;
        f >> pid;
        ASSERT_GT(pid, 1);
        kill(pid, SIGTERM);
        ExpectNormalTerminal(t, "MARK-143");
    }
    {
        Tmux t;
        StartCard(t, false);
        t.Key("s");
        ExpectNormalTerminal(t, "MARK-139");
    }
}
