// Start-up, the main screen without a file, exit and shutdown, the main
// loop's key table.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

TEST(StartUp, EmptyEditorShowsTitleBarsAndFrame) {
    EditorRun run = RunEditor({}, {});
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.completed) << r.signal;
    EXPECT_TRUE(r.keysRanOut);
    EXPECT_EQ(r.Text(0, 26, 28), "--Korvane Save File Editor--");
    EXPECT_EQ(r.Text(21, 0, 8), "  File: ");
    EXPECT_EQ(r.Text(21, 8, 20), std::string(20, ' '));
    // The reduced status lines: only F1 and F2 highlighted.
    EXPECT_NE(r.Row(23).find("<F1>-Help  <F2>-Load  <F3>-Save  <Esc>-Exit"), std::string::npos)
        << r.Screen();
    EXPECT_NE(r.Row(24).find("<+>-Inc  <->-Dec  <Alt-S>-Sort"), std::string::npos);
    const size_t f1 = r.Row(23).find("<F1>"), f3 = r.Row(23).find("<F3>");
    EXPECT_NE(r.Attr(23, uint16_t(f1)), r.Attr(23, uint16_t(f3)));
    // The grid frame: rows 4 and 20, columns 2 and 77; the cursor is hidden.
    EXPECT_NE(r.Char(4, 2), ' ');
    EXPECT_NE(r.Char(20, 77), ' ');
    EXPECT_EQ(r.Char(5, 4), ' ');
    EXPECT_FALSE(r.cursorVisible);
    EXPECT_EQ(run.st.columns, 18);
    EXPECT_FALSE(run.st.open);
}

TEST(StartUp, LinesOptionSetsTheModeWhenInRange) {
    struct Case {
        const char* arg;
        uint16_t maxRows;     // what the display can show
        uint16_t expectRows;  // the screen after start-up
    } cases[] = {
        {"/lines=28", 50, 28}, {"/lines=50", 50, 50}, {"/lines=43", 50, 43},
        {"/lines=61", 61, 25}, {"/lines=0", 50, 25}, {"/lines=x", 50, 25},
        {"/lines=50", 25, 25},   // refused by the display: the mode stays
    };
    for (const Case& c : cases) {
        Scenario s;
        s.args = {c.arg};
        s.setup = [&c] { MemScrSetMaxRows(c.maxRows); };
        s.probe = [] { return std::to_string(ScrGetVideo()->uRows); };
        ScenarioResult r = RunScenario(s);
        ASSERT_TRUE(r.completed) << c.arg;
        EXPECT_EQ(r.probe, std::to_string(c.expectRows)) << c.arg;
    }
}

TEST(Exit, WithoutFileEndsAtOnceAndRestoresTheScreen) {
    for (uint16_t key : {uint16_t(KeyEsc), uint16_t(KeyCtrlX), uint16_t(KeyCtrlQ), uint16_t(KeyAltX)}) {
        EditorRun run = RunEditor({}, {key});
        const ScenarioResult& r = run.r;
        ASSERT_TRUE(r.completed);
        EXPECT_FALSE(r.keysRanOut) << key;
        EXPECT_EQ(r.status, 0);
        for (uint16_t row = 0; row < 25; ++row) EXPECT_EQ(r.Row(row), std::string(80, ' ')) << row;
        EXPECT_EQ(r.cursorRow, 0);
        EXPECT_EQ(r.cursorCol, 0);
        EXPECT_TRUE(r.cursorVisible);
    }
}

TEST(Exit, WithFileAsksAndOnlyYQuits) {
    const std::string path = WriteSave(OldGalaxy(24));
    for (uint16_t no : {uint16_t('N'), uint16_t(KeyEnter), uint16_t(KeyEsc)}) {
        EditorRun run = RunEditor({path}, {KeyEsc, no});
        ASSERT_TRUE(run.r.completed);
        EXPECT_TRUE(run.r.keysRanOut) << no;   // still running
        EXPECT_FALSE(run.r.Shows("Are you sure you want to quit?"));
    }
    EditorRun asked = RunEditor({path}, {KeyEsc});
    EXPECT_TRUE(asked.r.Shows("Are you sure you want to quit?")) << asked.r.Screen();
    EXPECT_TRUE(asked.r.Shows("[Exit]"));
    EditorRun quit = RunEditor({path}, {KeyEsc, 'y'});
    EXPECT_FALSE(quit.r.keysRanOut);
    EXPECT_EQ(quit.r.status, 0);
}

// q and F10, which quit most terminal programs, ask as Esc does.
TEST(MainLoop, QAndF10AskToQuit) {
    const std::string path = WriteSave(OldGalaxy(24));
    for (uint16_t key : {uint16_t('q'), uint16_t(KeyF10)}) {
        EditorRun run = RunEditor({path}, {key});
        EXPECT_TRUE(run.r.Shows("Are you sure you want to quit?")) << key << "\n" << run.r.Screen();
        EditorRun quit = RunEditor({path}, {key, 'Y'});
        EXPECT_EQ(quit.r.status, 0) << key;
    }
}

TEST(MainLoop, KeysWithoutCommandSoundTheErrorTone) {
    const std::string path = WriteSave(OldGalaxy(24));
    for (uint16_t key : {uint16_t(KeyAltN), uint16_t(KeyAltB), uint16_t('Z'), uint16_t(KeyCtrlV)}) {
        EditorRun run = RunEditor({path}, {key});
        EXPECT_EQ(run.r.ErrorTones(), 1u) << key;
    }
}

TEST(MainLoop, CtrlVUnderDebugIsConsumed) {
    const std::string path = WriteSave(OldGalaxy(24));
    EditorRun run = RunEditor({"/debug", path}, {KeyCtrlV});
    EXPECT_EQ(run.r.ErrorTones(), 0u);
}

TEST(MainLoop, NavigationWithoutFileSoundsTheTone) {
    for (uint16_t key : {uint16_t(KeyUp), uint16_t(KeyDown), uint16_t(KeyLeft), uint16_t(KeyRight),
                         uint16_t(KeyEnter), uint16_t('+'), uint16_t('5'), uint16_t(KeyAltS),
                         uint16_t(KeyAltEnter), uint16_t(KeyAltM), uint16_t(KeyF3), uint16_t(KeyAltT)}) {
        EditorRun run = RunEditor({}, {key});
        EXPECT_EQ(run.r.ErrorTones(), 1u) << key;
    }
    for (uint16_t key : {uint16_t(KeyCtrlLeft), uint16_t(KeyCtrlRight)}) {
        EditorRun run = RunEditor({}, {key});
        EXPECT_EQ(run.r.ErrorTones(), 0u) << key;
    }
}

// The detail editors and the bulk commands with no file open return to the
// loop, which still answers keys.
TEST(MainLoop, EveryCommandWithoutFileReturnsToTheLoop) {
    for (uint16_t key : {uint16_t(KeyAltE), uint16_t(KeyAltH), uint16_t(KeyAltT), uint16_t(KeyAltS),
                         uint16_t(KeyAltEnter), uint16_t(KeyAltM), uint16_t(KeyCtrlR), uint16_t(KeyDel),
                         uint16_t(KeyAltMinus), uint16_t('-'), uint16_t('S')}) {
        EditorRun run = RunEditor({}, {key, KeyEsc, KeyEsc});
        ASSERT_TRUE(run.r.completed) << key << " signal " << run.r.signal;
        EXPECT_EQ(run.r.status, 0) << key;   // the last Esc ended the program
    }
}

TEST(MainLoop, TechnologyCommandRefusals) {
    // A release 1.0 file: the patch message.
    EditorRun old = RunEditor({WriteSave(OldGalaxy(24))}, {KeyAltT});
    EXPECT_TRUE(old.r.Shows("You need be patched to v1.02 or 1.03 of KRV")) << old.r.Screen();
    EXPECT_TRUE(old.r.Shows("[Error]"));
    // A planet without owner.
    FixtureDesc s;
    s.planets = {{"Sol", OwnerNobody}, {"Vega", 0}};
    s.races.resize(1);
    EditorRun none = RunEditor({WriteSave(s)}, {KeyAltT});
    EXPECT_TRUE(none.r.Shows("You need to be on a planet")) << none.r.Screen();
    EXPECT_TRUE(none.r.Shows("that has an owner"));
}

}  // namespace

namespace {

// /lines refuses screens without a planet row (see the command-line tests),
// but a display may still be that small; the editor must not crash on it.
TEST(StartUp, TinyScreensDoNotCrash) {
    const std::string path = WriteSave(OldGalaxy(24));
    for (uint16_t rows : {1, 5, 9, 10}) {
        EditorRun run = RunEditor({path},
                                  Keys({KeyDown, KeyRight, KeyCtrlRight, KeyLeft, KeyEnd, KeyF1, KeyEsc}) +
                                      Keys("+\r5\r") + Keys({KeyAltS, KeyAltEnter, KeyCtrlR, KeyEsc, 'Y'}),
                                  rows);
        ASSERT_TRUE(run.r.completed) << rows << " signal " << run.r.signal;
        EXPECT_EQ(run.r.status, 0) << rows;
    }
    EditorRun mono = RunEditor({path}, Keys({KeyRight, KeyEnter}), 25, false);
    ASSERT_TRUE(mono.r.completed);
    EXPECT_TRUE(mono.r.Shows("Race#6"));
}

// The file named at start is read before anything is drawn, and the empty
// screen is drawn only where it shows.  Whatever the file and the height,
// the first screen is the one the empty start and then the load command
// leave: a game that loads (either layout, more planets than rows and
// fewer), and a file that fails under its box.
TEST(StartUp, ALoadAtStartShowsWhatTheEmptyStartAndALoadShow) {
    FixtureDesc ships;
    ships.planets = {{"Sol", 0}, {"Vega", 1}, {"Rigel", 7}};
    ships.races.resize(2);
    ships.races[0].designs = {{"Scout"}, {"Destroyer"}};
    ships.races[1].fleets = {{1, 0, 42}};
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"old layout", OldFile(WriteSave(OldGalaxy(40), "old.gam"))},
        {"few rows", OldFile(WriteSave(OldGalaxy(3), "few.gam"))},
        {"ship columns", {WriteSave(ships, "ships.gam")}},
        {"missing", {RelativePath(FixtureTempPath("missing.gam"))}},
        {"too short", {WriteSave(OldGalaxy(0), "short.gam")}},
    };
    for (const Case& c : cases) {
        for (uint16_t rows : {uint16_t(25), uint16_t(9), uint16_t(8), uint16_t(50)}) {
            const std::string what = std::string(c.what) + ", " + std::to_string(rows) + " rows";
            Scenario direct;
            direct.rows = rows;
            direct.args = c.args;
            const ScenarioResult d = RunScenario(direct);
            Scenario stepwise;
            stepwise.rows = rows;
            stepwise.args = c.args;
            stepwise.body = [&c] {
                std::vector<std::string> words = {"quib"};
                words.insert(words.end(), c.args.begin(), c.args.end());
                std::vector<char*> argv;
                for (std::string& w : words) argv.push_back(w.data());
                Settings settings = ParseCommandLine(int(argv.size()), argv.data());
                const std::string file = settings.startupFile;
                settings.haveFile = false;
                Session session;
                StartUp(session, settings);
                LoadCommand(session, file.c_str());
                MainLoop(session);
            };
            const ScenarioResult w = RunScenario(stepwise);
            ASSERT_TRUE(d.completed && w.completed) << what;
            EXPECT_TRUE(d.keysRanOut && w.keysRanOut) << what;
            EXPECT_EQ(d.chars, w.chars) << what << "\n" << d.Screen() << "\n" << w.Screen();
            EXPECT_EQ(d.attrs, w.attrs) << what;
            EXPECT_EQ(d.cursorVisible, w.cursorVisible) << what;
        }
    }
}

}  // namespace
