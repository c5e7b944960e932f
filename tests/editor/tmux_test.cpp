// The real program in a real terminal (tmux, its own server socket, a fixed
// 80 x 25 pane): the grid's commands on a fixture save, save and quit; then
// the file's bytes and the terminal as it was left.  Every wait polls the
// pane with a generous upper bound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/editor/editor_util.h"
#include "tests/support/tmux.h"

namespace {

std::string Times(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

TEST(EditorInTmux, GridCommandsReachTheFileAndTheTerminalIsRestored) {
    ASSERT_TRUE(TmuxInstalled()) << "tmux is not installed";
    const std::string quib = std::string(QUIB_BINARY_DIR) + "/quib";
    struct stat st;
    ASSERT_EQ(stat(quib.c_str(), &st), 0) << "build the quib target first: " << quib;

    const FixtureDesc desc = OldGalaxy(24);   // factories 0, 10, 20, ...; owned by nobody
    const std::string path = FixtureTempPath("grid.gam");
    const std::vector<uint8_t> before = FixtureBytes(desc);
    ASSERT_TRUE(FixtureWriteFile(path, before));

    const std::filesystem::path file(path);
    TmuxPane pane("editor", "cd " + ShellQuote(file.parent_path().string()) +
                                " && env TERM=tmux-256color " + ShellQuote(quib) + " " +
                                ShellQuote(file.filename().string()) +
                                "; echo QUIB-EXITED $?; exec sleep 600");
    ASSERT_TRUE(pane.started()) << pane.error();
    pane.SetCaptureOptions("-N");
    ASSERT_TRUE(pane.WaitFor("P14")) << pane.Last();

    // Row 2, Factory: type 55.
    pane.SendKeys("Down Down Right Right");
    pane.SendText("55");
    pane.SendKeys("Enter");
    ASSERT_TRUE(pane.WaitFor(" P02      Nobody         55")) << pane.Last();
    // Owner from the list: up to "Player".
    pane.SendKeys("Left Enter");
    ASSERT_TRUE(pane.WaitFor("Race#6")) << pane.Last();
    pane.SendKeys(Times("Up", 7) + "Enter");
    ASSERT_TRUE(pane.WaitFor(" P02      Player         55")) << pane.Last();
    // Sort by owner: the player's planet goes last, the rest keep their order.
    pane.SendKeys("M-s");
    ASSERT_TRUE(pane.WaitFor(" P03      Nobody         30")) << pane.Last();
    // Propagate row 2's factories (P03: 30) down; maximum funding for P03.
    pane.SendKeys("Right M-Enter");
    ASSERT_TRUE(pane.WaitFor(" P04      Nobody         30")) << pane.Last();
    pane.SendKeys("M-m");
    ASSERT_TRUE(pane.WaitFor("[Max Funding]")) << pane.Last();
    pane.SendKeys("y");
    ASSERT_TRUE(pane.WaitFor("[Max Funding]", true)) << pane.Last();
    // Save, then quit.
    pane.SendKeys("F3");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to save?")) << pane.Last();
    pane.SendKeys("y");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to save?", true)) << pane.Last();
    pane.SendKeys("Escape");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Last();
    pane.SendKeys("y");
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

// Ctrl-R repairs a terminal that something else wrote over: the screen
// comes back exactly as it was, colours included.
TEST(EditorInTmux, CtrlRRepairsAGarbledTerminal) {
    ASSERT_TRUE(TmuxInstalled()) << "tmux is not installed";
    const std::string quib = std::string(QUIB_BINARY_DIR) + "/quib";
    const std::string path = FixtureTempPath("redraw.gam");
    ASSERT_TRUE(FixtureWriteFile(path, FixtureBytes(OldGalaxy(24))));
    const std::filesystem::path file(path);
    TmuxPane pane("redraw", "cd " + ShellQuote(file.parent_path().string()) +
                                " && env TERM=tmux-256color " + ShellQuote(quib) + " " +
                                ShellQuote(file.filename().string()) + "; exec sleep 600");
    ASSERT_TRUE(pane.started()) << pane.error();
    pane.SetCaptureOptions("-e -N");
    ASSERT_TRUE(pane.WaitFor("P14")) << pane.Last();
    // A first key takes the start's hint away from the status row.
    pane.SendKeys("Down");
    ASSERT_TRUE(pane.WaitFor("Ctrl-U Undo", true)) << pane.Last();
    const std::string before = pane.Capture();

    // Another program writes over the screen (as wall or a background job would).
    std::string tty = pane.Format("#{pane_tty}");
    tty.erase(tty.find_last_not_of('\n') + 1);
    RunShell("printf '\\033[0m\\033[2J\\033[5;9HGARBLED\\033[41m here' > " + ShellQuote(tty));
    ASSERT_TRUE(pane.WaitFor("GARBLED")) << pane.Last();
    ASSERT_NE(ShownCells(pane.Capture()), ShownCells(before));   // the comparison sees the damage

    pane.SendKeys("C-r");
    EXPECT_TRUE(PollUntil([&] { return ShownCells(pane.Capture()) == ShownCells(before); }, std::chrono::seconds(10)))
        << pane.Capture();
}

}  // namespace
