// The whole terminal, in a real one (tmux): a wide terminal shows more grid
// columns with the key lines centred on it, and a resize lays the screen out
// again at once, the active cell in view and the key lines on the last rows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/editor_util.h"
#include "tests/support/tmux.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Characters (not bytes) of a UTF-8 line.
size_t Width(const std::string& line) {
    size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
}

// The character column where text starts on the line, or npos.
size_t ColumnOf(const std::string& line, const std::string& text) {
    const size_t at = line.find(text);
    return at == std::string::npos ? at : Width(line.substr(0, at));
}

std::string Times(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

class Screen {
public:
    explicit Screen(TmuxPane& pane) : pane_(pane) {}
    // Resizes the pane and waits until the screen is laid out for the new
    // size: the file line four rows from the bottom, the second key line on
    // the last row, the grid's right frame corner on screen, and (when a
    // planet is named) the active cell on that planet's row.  tmux may pass
    // through sizes on the way, so only the state at the end counts.
    bool ResizeTo(int cols, int rows, const std::string& active = "") {
        pane_.Command("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
        return PollUntil(
            [&] {
                lines_ = Lines(pane_.Capture("-e"));
                plain_ = Lines(pane_.Capture(""));
                return int(plain_.size()) == rows && lines_.size() == plain_.size() &&
                       plain_.back().find("<+>-Inc") != std::string::npos &&
                       plain_[size_t(rows - 4)].find("File:") != std::string::npos &&
                       plain_[4].find("\u2557") != std::string::npos &&
                       (active.empty() || ActiveOn(active));
            },
            std::chrono::seconds(10));
    }
    const std::vector<std::string>& Plain() const { return plain_; }
    // The row showing the planet, with the active cell's colour on it.
    bool ActiveOn(const std::string& planet) const {
        for (size_t i = 0; i < plain_.size(); ++i)
            if (plain_[i].find(planet) != std::string::npos)
                return lines_.size() == plain_.size() && lines_[i].find("\x1b[45m") != std::string::npos;
        return false;
    }
    std::string Dump() const {
        std::string s;
        for (const std::string& l : plain_) s += l + "\n";
        return s;
    }

private:
    TmuxPane& pane_;
    std::vector<std::string> lines_, plain_;
};

TEST(EditorInTmux, WideTerminalsAndResizesKeepTheActiveCellAndTheKeyLines) {
    ASSERT_TRUE(TmuxInstalled()) << "tmux is not installed";
    const std::string quib = std::string(QUIB_BINARY_DIR) + "/quib";
    struct stat st;
    ASSERT_EQ(stat(quib.c_str(), &st), 0) << "build the quib target first: " << quib;

    const std::string path = FixtureTempPath("wide.gam");
    ASSERT_TRUE(FixtureWriteFile(path, FixtureBytes(FixtureDemo())));
    const std::filesystem::path file(path);
    TmuxPane pane("resize", "cd " + ShellQuote(file.parent_path().string()) +
                                " && env TERM=tmux-256color " + ShellQuote(quib) + " " +
                                ShellQuote(file.filename().string()) + "; exec sleep 600");
    ASSERT_TRUE(pane.started()) << pane.error();
    ASSERT_TRUE(pane.WaitFor("48 planets")) << pane.Last();
    Screen screen(pane);

    // 200 columns: the grid window spans 196 of them (the names twelve
    // wide, then 20 columns of nine instead of 7); the title is centred on
    // the 200, 60 columns to the right of where it is at 80, and the key
    // lines, which carry the added keys there, are centred too.
    const std::string title = "--Korvane Save File Editor--";
    const std::string keys = "<F1>-Help  <F2>-Load  <F3>-Save  <Esc>-Exit  <Arrows>-Move  <Enter>-Edit";
    ASSERT_TRUE(screen.ResizeTo(80, 25)) << screen.Dump();
    const size_t title80 = ColumnOf(screen.Plain()[0], title);
    const size_t keys80 = ColumnOf(screen.Plain()[23], keys);
    ASSERT_NE(title80, std::string::npos) << screen.Dump();
    ASSERT_NE(keys80, std::string::npos) << screen.Dump();
    EXPECT_EQ(ColumnOf(screen.Plain()[4], "\u2557"), 77u) << screen.Dump();
    ASSERT_TRUE(screen.ResizeTo(200, 60)) << screen.Dump();
    const std::vector<std::string>& wide = screen.Plain();
    EXPECT_EQ(ColumnOf(wide[4], "\u2557"), 197u) << screen.Dump();
    EXPECT_EQ(ColumnOf(wide[0], title), title80 + 60) << screen.Dump();
    EXPECT_EQ(ColumnOf(wide[58], keys + "  <Alt-G>-Map  <Ctl-U>-Undo"), (200 - 133) / 2u) << screen.Dump();
    EXPECT_NE(wide[5].find(" Sol "), std::string::npos);

    // Far down and to the right, then smaller and larger: the active cell
    // stays in view and the key lines on the last rows.
    pane.SendKeys(Times("Down", 40) + Times("Right", 24));
    ASSERT_TRUE(screen.ResizeTo(200, 60, "Nunki")) << screen.Dump();
    for (auto size : {std::pair<int, int>{120, 40}, {60, 20}, {80, 24}, {120, 40}, {60, 16}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        EXPECT_TRUE(screen.ResizeTo(size.first, size.second, "Nunki")) << screen.Dump();
    }
    // Still working: a move after the resizes shows at once.
    pane.SendKeys("Up");
    EXPECT_TRUE(screen.ResizeTo(60, 16, "Ankaa")) << screen.Dump();
    EXPECT_FALSE(screen.ActiveOn("Nunki")) << screen.Dump();
}

}  // namespace
