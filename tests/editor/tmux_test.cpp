// The real program in a real terminal (tmux, its own server socket, a fixed
// 80 x 25 pane): the grid's commands on a fixture save, save and quit; then
// the file's bytes and the terminal as it was left.  Every wait polls the
// pane with a generous upper bound.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/editor/editor_util.h"

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Shell(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = st;
    return out;
}

class Pane {
public:
    Pane(const std::string& name, const std::string& command)
        : tmux_("tmux -L " + Quote(name) + " -f /dev/null") {
        int st = 0;
        error_ = Shell(tmux_ + " new-session -d -x 80 -y 25 " + Quote(command), &st);
        started_ = st == 0;
        if (started_) {
            socket_ = Shell(tmux_ + " display-message -p '#{socket_path}'");
            while (!socket_.empty() && socket_.back() == '\n') socket_.pop_back();
        }
    }
    ~Pane() {
        Shell(tmux_ + " kill-server");
        if (!socket_.empty()) unlink(socket_.c_str());
    }
    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    void Send(const std::string& keys) { Shell(tmux_ + " send-keys -t 0 -- " + keys); }
    void Type(const std::string& text) { Shell(tmux_ + " send-keys -t 0 -l -- " + Quote(text)); }
    std::string Capture() { return Shell(tmux_ + " capture-pane -p -N -t 0"); }
    std::string Format(const std::string& f) { return Shell(tmux_ + " display-message -p -t 0 " + Quote(f)); }

    // Polls until the pane shows the text (or, with gone, no longer does).
    bool WaitFor(const std::string& text, bool gone = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            pane_ = Capture();
            if ((pane_.find(text) != std::string::npos) != gone) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const std::string& Last() const { return pane_; }

private:
    std::string tmux_, socket_, error_, pane_;
    bool started_ = false;
};

std::string Times(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

TEST(EditorInTmux, GridCommandsReachTheFileAndTheTerminalIsRestored) {
    ASSERT_FALSE(Shell("command -v tmux").empty()) << "tmux is not installed";
    const std::string quib = std::string(QUIB_BINARY_DIR) + "/quib";
    struct stat st;
    ASSERT_EQ(stat(quib.c_str(), &st), 0) << "build the quib target first: " << quib;

    const FixtureDesc desc = OldGalaxy(24);   // factories 0, 10, 20, ...; owned by nobody
    const std::string path = FixtureTempPath("grid.gam");
    const std::vector<uint8_t> before = FixtureBytes(desc);
    ASSERT_TRUE(FixtureWriteFile(path, before));

    const std::filesystem::path file(path);
    Pane pane("quib-editor-" + std::to_string(getpid()),
              "cd " + Quote(file.parent_path().string()) + " && env TERM=tmux-256color " + Quote(quib) +
                  " " + Quote(file.filename().string()) + "; echo QUIB-EXITED $?; exec sleep 600");
    ASSERT_TRUE(pane.started()) << pane.error();
    ASSERT_TRUE(pane.WaitFor("P14")) << pane.Last();

    // Row 2, Factory: type 55.
    pane.Send("Down Down Right Right");
    pane.Type("55");
    pane.Send("Enter");
    ASSERT_TRUE(pane.WaitFor(" P02      Nobody         55")) << pane.Last();
    // Owner from the list: up to "Player".
    pane.Send("Left Enter");
    ASSERT_TRUE(pane.WaitFor("Race#6")) << pane.Last();
    pane.Send(Times("Up", 7) + "Enter");
    ASSERT_TRUE(pane.WaitFor(" P02      Player         55")) << pane.Last();
    // Sort by owner: the player's planet goes last, the rest keep their order.
    pane.Send("M-s");
    ASSERT_TRUE(pane.WaitFor(" P03      Nobody         30")) << pane.Last();
    // Propagate row 2's factories (P03: 30) down; maximum funding for P03.
    pane.Send("Right M-Enter");
    ASSERT_TRUE(pane.WaitFor(" P04      Nobody         30")) << pane.Last();
    pane.Send("M-m");
    ASSERT_TRUE(pane.WaitFor("[Max Funding]")) << pane.Last();
    pane.Send("y");
    ASSERT_TRUE(pane.WaitFor("[Max Funding]", true)) << pane.Last();
    // Save, then quit.
    pane.Send("F3");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to save?")) << pane.Last();
    pane.Send("y");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to save?", true)) << pane.Last();
    pane.Send("Escape");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Last();
    pane.Send("y");
    ASSERT_TRUE(pane.WaitFor("QUIB-EXITED 0")) << pane.Last();

    // The normal screen is back and the cursor shows.
    EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
    EXPECT_EQ(pane.Last().find("Korvane Save File Editor"), std::string::npos) << pane.Last();

    std::vector<uint8_t> want = before;
    FixtureSetWord(want, 2 * PlanetBytes + PlOwner, 0);
    for (size_t slot = 2; slot < 24; ++slot) FixtureSetWord(want, slot * PlanetBytes + PlFactories, 30);
    for (size_t i = 0; i < 5; ++i) {
        FixtureSetWord(want, 3 * PlanetBytes + PlFunding + 2 * i, 100);
        FixtureSetWord(want, 3 * PlanetBytes + PlFundFlags + 2 * i, 1);
    }
    EXPECT_EQ(FixtureDiffText(want, FixtureReadFile(path)), "");
}

}  // namespace
