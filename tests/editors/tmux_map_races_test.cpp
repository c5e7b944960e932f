// The real program in a real terminal (tmux) on the 108-planet galaxy: the
// map's Enter lands on the planet's row, the player gets a treasury of
// 1,000,000 in the races window, and after a save and a fresh start the
// window shows it; the file differs in those four bytes only.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/editors/editors_support.h"
#include "tests/support/tmux.h"

namespace {

// Line n of a capture (from 0), or "".
std::string Line(const std::string& pane, int n) {
    size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = pane.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    return pane.substr(at, pane.find('\n', at) - at);
}

// The text of the pane's line that starts with the prefix, or "".
std::string LineWith(const std::string& pane, const std::string& prefix) {
    size_t at = pane.find(prefix);
    if (at == std::string::npos) return "";
    size_t end = pane.find('\n', at);
    return pane.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(MapAndRacesInTmux, EnterLandsOnTheRowAndATreasurySurvivesASave) {
    if (!TmuxInstalled()) FAIL() << "tmux is not installed";
    const std::string quib = std::string(QUIB_BINARY_DIR) + "/quib";
    struct stat st;
    ASSERT_EQ(stat(quib.c_str(), &st), 0) << "build the quib target first: " << quib;
    const std::string path = FixtureTempPath("large.gam");
    const std::vector<uint8_t> before = FixtureBytes(FixtureLarge());
    ASSERT_TRUE(FixtureWriteFile(path, before));
    const std::filesystem::path file(path);
    const std::string command = "cd " + ShellQuote(file.parent_path().string()) +
                                " && exec env TERM=tmux-256color " + ShellQuote(quib) + " " +
                                ShellQuote(file.filename().string());
    {
        TmuxPane tmux("map", command);
        ASSERT_TRUE(tmux.started()) << tmux.error();
        const std::string& pane = tmux.Last();
        ASSERT_TRUE(tmux.WaitFor("Sol")) << pane;

        // The map: the player's planets as P, the legend; Tab to the next
        // name, Enter, and the map opened again starts on that planet.
        tmux.SendKeys("M-g");
        ASSERT_TRUE(tmux.WaitFor("[Galaxy Map]")) << pane;
        EXPECT_TRUE(tmux.WaitFor("Player 9")) << pane;
        EXPECT_NE(pane.find("P"), std::string::npos);
        // The info line (row 22 of 25) starts on row 0's planet.
        EXPECT_EQ(Line(pane, 22).rfind("\xE2\x95\x91 Sol ", 0), 0u) << pane;
        tmux.SendKeys("Tab Tab Tab");
        ASSERT_TRUE(PollUntil([&] { return Line(tmux.Capture(), 22).rfind("\xE2\x95\x91 Sol ", 0) != 0; }));
        const std::string chosen = Line(tmux.Capture(), 22);
        ASSERT_EQ(chosen.rfind("\xE2\x95\x91 ", 0), 0u) << chosen;
        tmux.SendKeys("Enter");
        ASSERT_TRUE(tmux.WaitFor("[Galaxy Map]", true)) << pane;
        tmux.SendKeys("M-g");
        ASSERT_TRUE(tmux.WaitFor("[Galaxy Map]")) << pane;
        EXPECT_TRUE(PollUntil([&] { return Line(tmux.Capture(), 22) == chosen; }))
            << chosen << "\n" << tmux.Capture();
        tmux.SendKeys("Escape");
        ASSERT_TRUE(tmux.WaitFor("[Galaxy Map]", true)) << pane;

        // The races window: the player's treasury becomes 1000000.
        tmux.SendKeys("M-r");
        ASSERT_TRUE(tmux.WaitFor("[Races - ")) << pane;
        EXPECT_NE(pane.find("123456"), std::string::npos) << pane;
        tmux.SendKeys("Home");
        tmux.SendText("1000000");
        tmux.SendKeys("Enter");
        ASSERT_TRUE(tmux.WaitFor("1000000")) << pane;
        tmux.SendKeys("Escape");
        ASSERT_TRUE(tmux.WaitFor("[Races - ", true)) << pane;
        tmux.SendKeys("F3");
        ASSERT_TRUE(tmux.WaitFor("Are you sure you want to save?")) << pane;
        tmux.SendKeys("y");
        ASSERT_TRUE(tmux.WaitFor("Are you sure you want to save?", true)) << pane;
        tmux.SendKeys("Escape");
        ASSERT_TRUE(tmux.WaitFor("Are you sure you want to quit?")) << pane;
        tmux.SendKeys("y");
        ASSERT_TRUE(tmux.WaitForEnd()) << tmux.Capture();
    }
    std::vector<uint8_t> expected = before;
    FixtureSetWord(expected, 29716, uint16_t(1000000 & 0xFFFF));
    FixtureSetWord(expected, 29718, uint16_t(1000000 >> 16));
    EXPECT_EQ(FixtureDiffText(expected, FixtureReadFile(path)), "");

    TmuxPane again("races", command);
    ASSERT_TRUE(again.started()) << again.error();
    ASSERT_TRUE(again.WaitFor("Sol")) << again.Last();
    again.SendKeys("M-r");
    ASSERT_TRUE(again.WaitFor("[Races - ")) << again.Last();
    EXPECT_NE(LineWith(again.Last(), "Player  Aurel Vance").find("1000000"), std::string::npos) << again.Last();
}

}  // namespace
