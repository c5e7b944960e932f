// The real program in a real terminal (tmux): through the ship, technology
// and hex editors on a fixture save, save, quit, then the file's bytes.
//
// The run has its own tmux server socket and a fixed 80 x 25 pane, waits for
// each screen by polling the pane (with a generous upper bound), and kills
// its server at the end.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/editors/editors_support.h"
#include "tests/support/tmux.h"

namespace {

std::string Times(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

TEST(EditorsInTmux, ShipTechnologyAndHexEditsReachTheFile) {
    if (!TmuxInstalled()) FAIL() << "tmux is not installed";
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
    TmuxPane tmux("detail", "cd " + ShellQuote(file.parent_path().string()) +
                                " && exec env TERM=tmux-256color " + ShellQuote(quib) + " " +
                                ShellQuote(file.filename().string()));
    ASSERT_TRUE(tmux.started()) << tmux.error();
    const std::string& pane = tmux.Last();   // follows every capture
    ASSERT_TRUE(tmux.WaitFor("Sol")) << pane;

    // Ship editor on the first ship column: rename the design.
    tmux.SendKeys(Times("Right", 17) + "M-e");
    ASSERT_TRUE(tmux.WaitFor("[Edit Ship]")) << pane;
    EXPECT_NE(pane.find("Hit points:"), std::string::npos) << pane;
    tmux.SendKeys(Times("DC", 12) + "Nova Enter");
    ASSERT_TRUE(tmux.WaitFor("[Edit Ship]", true)) << pane;
    EXPECT_NE(pane.find("Nova"), std::string::npos) << pane;

    // Technology editor for the player: mark the first Construction advance.
    tmux.SendKeys("M-t");
    ASSERT_TRUE(tmux.WaitFor("--Korvane Technology Editor--")) << pane;
    EXPECT_NE(pane.find("*Battle Comp Mark 1"), std::string::npos) << pane;
    tmux.SendKeys("Tab + Enter");
    ASSERT_TRUE(tmux.WaitFor("--Korvane Technology Editor--", true)) << pane;

    // Hex editor on the first planet: byte 0 becomes 0x41.
    tmux.SendKeys("M-h");
    ASSERT_TRUE(tmux.WaitFor("[Edit Offset]")) << pane;
    EXPECT_NE(pane.find("00 01 02 03  04 05 06 07"), std::string::npos) << pane;
    tmux.SendKeys("4 1 Enter");
    ASSERT_TRUE(tmux.WaitFor("[Edit Offset]", true)) << pane;

    // Save, then quit.
    tmux.SendKeys("F3");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to save?")) << pane;
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to save?", true)) << pane;
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to quit?")) << pane;
    tmux.SendKeys("y");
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
