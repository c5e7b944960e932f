// The real program in a real terminal (tmux): through the ship, technology
// and hex editors on a fixture save, save, quit, then the file's bytes.
//
// The run has its own tmux server socket and a fixed 80 x 25 pane, waits for
// each screen by polling the pane (with a generous upper bound), and kills
// its server at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/editors/editors_support.h"

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string Shell(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = st;
    return out;
}

class Tmux {
public:
    Tmux(const std::string& name, const std::string& command)
        : base_("tmux -L " + Quote(name) + " -f /dev/null") {
        int st = 0;
        std::string out = Shell(base_ + " new-session -d -x 80 -y 25 " + Quote(command), &st);
        started_ = st == 0;
        if (!started_) error_ = out;
        if (started_) {
            socket_ = Shell(base_ + " display-message -p '#{socket_path}'");
            while (!socket_.empty() && socket_.back() == '\n') socket_.pop_back();
        }
    }
    ~Tmux() {
        Shell(base_ + " kill-server");
        if (!socket_.empty()) unlink(socket_.c_str());
    }
    bool started() const { return started_; }
    const std::string& error() const { return error_; }

    void Send(const std::string& keys) { Shell(base_ + " send-keys -t 0 -- " + keys); }
    std::string Capture() { return Shell(base_ + " capture-pane -p -t 0"); }
    bool Alive() {
        int st = 0;
        Shell(base_ + " has-session", &st);
        return st == 0;
    }

    // Polls until the pane shows (or, with gone set, no longer shows) the
    // text; up to 20 s.
    bool WaitFor(const std::string& text, std::string* pane, bool gone = false) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            *pane = Capture();
            if ((pane->find(text) != std::string::npos) != gone) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool WaitForEnd() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Alive()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::string base_;
    std::string socket_;
    bool started_ = false;
    std::string error_;
};

std::string Times(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

TEST(EditorsInTmux, ShipTechnologyAndHexEditsReachTheFile) {
    if (Shell("command -v tmux").empty()) FAIL() << "tmux is not installed";
    const std::string quib = std::string(QUIB_BINARY_DIR) + "/quib";
    struct stat st;
    ASSERT_EQ(stat(quib.c_str(), &st), 0) << "build the quib target first: " << quib;

    FixtureDesc desc;
    desc.planets = {{"Sol", 0, {}}, {"Vega", 1, {}}};
    desc.races.resize(2);
    desc.races[0].designs = {{"Scout", {{SdHitPoints, 100}, {SdCost, 50}, {SdSize, 1}}}};
    desc.races[0].tech[0] = {1, 2};
    const std::string path = FixtureTempPath("tmux.gam");
    const std::vector<uint8_t> before = FixtureBytes(desc);
    ASSERT_TRUE(FixtureWriteFile(path, before));

    // From the file's directory: on the command line a leading '/' starts an option.
    const std::filesystem::path file(path);
    Tmux tmux("quib-detail-" + std::to_string(getpid()),
              "cd " + Quote(file.parent_path().string()) + " && exec env TERM=tmux-256color " +
                  Quote(quib) + " " + Quote(file.filename().string()));
    ASSERT_TRUE(tmux.started()) << tmux.error();
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor("Sol", &pane)) << pane;

    // Ship editor on the first ship column: rename the design.
    tmux.Send(Times("Right", 17) + "M-e");
    ASSERT_TRUE(tmux.WaitFor("[Edit Ship]", &pane)) << pane;
    EXPECT_NE(pane.find("Hit points:"), std::string::npos) << pane;
    tmux.Send(Times("DC", 12) + "Nova Enter");
    ASSERT_TRUE(tmux.WaitFor("[Edit Ship]", &pane, true)) << pane;
    EXPECT_NE(pane.find("Nova"), std::string::npos) << pane;

    // Technology editor for the player: mark the first Construction advance.
    tmux.Send("M-t");
    ASSERT_TRUE(tmux.WaitFor("--Korvane Technology Editor--", &pane)) << pane;
    EXPECT_NE(pane.find("*Battle Comp Mark 1"), std::string::npos) << pane;
    tmux.Send("Tab + Enter");
    ASSERT_TRUE(tmux.WaitFor("--Korvane Technology Editor--", &pane, true)) << pane;

    // Hex editor on the first planet: byte 0 becomes 0x41.
    tmux.Send("M-h");
    ASSERT_TRUE(tmux.WaitFor("[Edit Offset]", &pane)) << pane;
    EXPECT_NE(pane.find("00 01 02 03  04 05 06 07"), std::string::npos) << pane;
    tmux.Send("4 1 Enter");
    ASSERT_TRUE(tmux.WaitFor("[Edit Offset]", &pane, true)) << pane;

    // Save, then quit.
    tmux.Send("F3");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to save?", &pane)) << pane;
    tmux.Send("y");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to save?", &pane, true)) << pane;
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to quit?", &pane)) << pane;
    tmux.Send("y");
    ASSERT_TRUE(tmux.WaitForEnd()) << tmux.Capture();

    std::vector<uint8_t> expected = before;
    std::memcpy(&expected[DesignAt(0, 0)], "Nova", 5);
    FixtureSetWord(expected, TechCountAt(0, 1), 1);
    FixtureSetWord(expected, TechHighestAt(0, 1), 1);
    expected[TechListAt(0, 1)] = 1;
    expected[PlanetAt(0)] = 0x41;
    EXPECT_EQ(FixtureDiffText(expected, FixtureReadFile(path)), "");
}

}  // namespace
