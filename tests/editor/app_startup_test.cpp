// Start-up order and shutdown: the hot keys are live before the start-up
// load, and the exit gives back the screen size found at start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vio.h"
#include "tests/editor/editor_util.h"

namespace {

// The start-up load's failure box already answers F1 (and Ctrl-V under
// /debug): the hot keys are registered before the load.
TEST(StartUpOrder, HotKeysServeTheStartUpLoadBox) {
    const std::string missing = RelativePath(FixtureTempPath("absent.gam"));
    EditorRun help = RunEditor({missing}, {KeyF1});
    EXPECT_TRUE(help.r.Shows("[Help]")) << help.r.Screen();
    EditorRun back = RunEditor({missing}, {KeyF1, KeyEsc});
    EXPECT_FALSE(back.r.Shows("[Help]")) << back.r.Screen();
    EXPECT_TRUE(back.r.Shows("Unable to open input file"));
    EXPECT_TRUE(back.r.keysRanOut);   // the box still waits for its Esc
    EditorRun debug = RunEditor({"/debug", missing}, {KeyCtrlV});
    EXPECT_EQ(debug.r.ErrorTones(), 0u);
    EXPECT_TRUE(debug.r.Shows("Unable to open input file"));
}

// A /lines mode is undone at exit: the screen has its first size again, all
// of it blank, the cursor visible at the top left.
TEST(Shutdown, RestoresTheRowsFoundAtStart) {
    const std::string path = WriteSave(OldGalaxy(24));
    for (const char* lines : {"/lines=28", "/lines=25", "/lines=0"}) {
        Scenario s;
        s.rows = 50;
        s.args = {lines, path};
        s.keys = {KeyEsc, 'Y'};
        s.probe = [] {
            VIOMODEINFO mode{};
            mode.cb = 34;
            VioGetMode(&mode, 0);
            return std::to_string(mode.row);
        };
        ScenarioResult r = RunScenario(s);
        ASSERT_TRUE(r.completed) << lines;
        EXPECT_EQ(r.status, 0) << lines;
        EXPECT_EQ(r.probe, "50") << lines;
        for (uint16_t row = 0; row < 50; ++row)
            EXPECT_EQ(r.Row(row), std::string(80, ' ')) << lines << " row " << row;
        EXPECT_EQ(r.cursorRow, 0);
        EXPECT_EQ(r.cursorCol, 0);
        EXPECT_TRUE(r.cursorVisible);
    }
}

// Without a terminal to draw on, the program says so on standard error, names
// itself, and ends with status 1 before touching anything.
TEST(StartUp, NoTerminalIsRefusedWithAMessage) {
    const std::string err = FixtureTempPath("no-terminal.err");
    const std::string cmd = std::string("setsid -w ") + QUIB_BINARY_DIR +
                            "/quib save1.gam </dev/null >/dev/null 2>" + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::vector<uint8_t> text = FixtureReadFile(err);
    const std::string message(text.begin(), text.end());
    EXPECT_EQ(message.rfind("quib: no terminal to draw on", 0), 0u) << message;
}

}  // namespace
