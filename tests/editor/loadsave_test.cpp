// The load and save commands: the file's bytes after a save, and every
// failure the user must be told of.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/dos.h"
#include "tests/editor/editor_util.h"

namespace {

constexpr int ColFactory = 2;

std::vector<uint16_t> SaveKeys() { return {KeyF3, 'Y'}; }

TEST(Save, RightAfterLoadKeepsEveryByte) {
    FixtureDesc s = FixtureSampleNew();
    const std::string path = WriteSave(s);
    const std::vector<uint8_t> before = FixtureReadFile(path);
    for (auto keys : {SaveKeys(), Keys({KeyAltS}) + SaveKeys(), Keys({KeyRight, KeyAltS}) + SaveKeys()}) {
        FixtureWriteFile(path, before);
        EditorRun run = RunEditor({path}, keys);
        ASSERT_TRUE(run.r.completed);
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
        EXPECT_FALSE(run.r.Shows("Error"));
    }
}

TEST(Save, OnlyTheEditedFieldChanges) {
    FixtureDesc s = OldGalaxy(24);
    const std::string path = WriteSave(s);
    const std::vector<uint8_t> before = FixtureReadFile(path);
    // Sort by factories descending is not possible; sort by name after the
    // edit so that the record is written back through its slot.
    const auto keys = Keys({KeyRight, KeyRight, KeyDown, KeyDown, KeyDown}) + Keys("4321\r") +
                      Keys({KeyLeft, KeyLeft, KeyAltS}) + SaveKeys();
    EditorRun run = RunEditor({path}, keys);
    std::vector<uint8_t> want = before;
    FixtureSetWord(want, 3 * PlanetBytes + PlFactories, 4321);
    EXPECT_EQ(FixtureDiffText(want, FixtureReadFile(path)), "");
    // The progress window is gone and the grid shows what it showed.
    // Only the status row tells the two apart.
    FixtureWriteFile(path, before);
    EditorRun unsaved = RunEditor({path}, Keys({KeyRight, KeyRight, KeyDown, KeyDown, KeyDown}) +
                                              Keys("4321\r") + Keys({KeyLeft, KeyLeft, KeyAltS}));
    for (uint16_t row = 0; row < 25; ++row) {
        if (row == 22) continue;
        EXPECT_EQ(run.r.Row(row), unsaved.r.Row(row)) << row;
        for (uint16_t col = 0; col < 80; ++col) ASSERT_EQ(run.r.Attr(row, col), unsaved.r.Attr(row, col)) << row;
    }
    const std::string base = std::filesystem::path(path).stem().string();
    EXPECT_NE(run.r.Row(22).find("Saved " + base + ".gam; the original is " + base + ".bak"), std::string::npos)
        << run.r.Row(22);
    EXPECT_EQ(run.r.Row(22).find("Modified"), std::string::npos);
    EXPECT_NE(unsaved.r.Row(22).find("Modified"), std::string::npos) << unsaved.r.Row(22);
}

TEST(Save, NotConfirmedWritesNothing) {
    const std::string path = WriteSave(OldGalaxy(24));
    const std::vector<uint8_t> before = FixtureReadFile(path);
    for (uint16_t no : {uint16_t('N'), uint16_t(KeyEnter), uint16_t(KeyEsc)}) {
        RunEditor({path}, Keys("+") + Keys({KeyF3, no}));
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "") << no;
    }
    EditorRun asked = RunEditor({path}, {'s'});
    EXPECT_TRUE(asked.r.Shows("Are you sure you want to save?")) << asked.r.Screen();
    EXPECT_TRUE(asked.r.Shows("[Save]"));
}

TEST(Save, BadStarIndexWritesNothing) {
    const std::string path = WriteSave(OldGalaxy(24));
    const std::vector<uint8_t> before = FixtureReadFile(path);
    // Planet 0's Star Index := 5, which planet 5 already has; then save.
    EditorRun run = RunEditor({path}, Keys({KeyCtrlRight}) + Keys("5\r") + SaveKeys());
    EXPECT_TRUE(run.r.Shows("Write Error")) << run.r.Screen();
    EXPECT_TRUE(run.r.Shows("Star Index values must be 0 to 23"));
    EXPECT_TRUE(run.r.keysRanOut);
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
}

// The hot key that removes the open file, so that the save cannot open it.
std::string g_victim;
KeyCode RemoveVictim(KeyCode) {
    unlink(g_victim.c_str());
    return 0;
}

TEST(Save, FileGoneAsksBeforeWritingIt) {
    const std::string path = WriteSave(OldGalaxy(24));
    const std::vector<uint8_t> before = FixtureReadFile(path);
    g_victim = path;
    Scenario s;
    s.args = {path};
    s.keys = {KeyF7, KeyF3, 'Y'};
    s.setup = [] { KeyAddHot(KeyF7, RemoveVictim); };
    ScenarioResult r = RunScenario(s);
    EXPECT_TRUE(r.Shows("The file has changed since it was")) << r.Screen();
    EXPECT_TRUE(r.Shows("loaded. Overwrite it?"));
    EXPECT_TRUE(r.keysRanOut);
    s.keys = {KeyF7, KeyF3, 'Y', KeyEnter};   // the default is no
    r = RunScenario(s);
    EXPECT_TRUE(FixtureReadFile(path).empty());   // nothing was created
    EXPECT_FALSE(r.Shows("Overwrite it?"));
    FixtureWriteFile(path, before);
    s.keys = {KeyF7, KeyF3, 'Y', 'Y'};
    r = RunScenario(s);
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "") << r.Screen();   // written again as asked
}

// Writes that the disk refuses (a file size limit of one byte) must be
// reported, whether they fail while the planets are written or only when
// the buffered data is flushed at the end.
TEST(Save, RefusedWritesAreReported) {
    struct Case {
        const char* what;
        FixtureDesc desc;
        bool old;
    } cases[] = {
        {"buffered, fails at the end", OldGalaxy(3), true},
        {"fails among the planets", OldGalaxy(24), false},
        {"newer layout", FixtureSampleNew(), false},
    };
    for (Case& c : cases) {
        const std::string path = WriteSave(c.desc);
        const std::vector<uint8_t> before = FixtureReadFile(path);
        Scenario s;
        s.args = c.old ? OldFile(path) : std::vector<std::string>{path};
        // The limit keeps the store from holding a version too: saved anyway.
        s.keys = SaveKeys() + Keys("Y");
        s.setup = [] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{1, 1};
            setrlimit(RLIMIT_FSIZE, &lim);
        };
        ScenarioResult r = RunScenario(s);
        ASSERT_TRUE(r.completed) << c.what;
        EXPECT_TRUE(r.Shows("Write Error")) << c.what << "\n" << r.Screen();
        EXPECT_TRUE(r.keysRanOut) << c.what;   // the box waits for Esc
        EXPECT_EQ(FixtureReadFile(path), before) << c.what;
    }
}

TEST(Load, MissingFileLeavesNoFileOpen) {
    const std::string path = RelativePath(FixtureTempPath("nothere.gam"));
    EditorRun run = RunEditor({path}, {});
    EXPECT_TRUE(run.r.Shows("File Error")) << run.r.Screen();
    EXPECT_TRUE(run.r.Shows("Unable to open input file"));
    EXPECT_TRUE(run.r.Shows(path));
    EXPECT_FALSE(run.r.Shows("No such file")) << "the box is as designed";
    EXPECT_FALSE(run.st.open);
    // After Esc the editor runs with no file: the keys of the grid refuse.
    EditorRun after = RunEditor({path}, {KeyEsc, KeyDown, KeyF3});
    EXPECT_EQ(after.r.ErrorTones(), 2u);
    EXPECT_EQ(after.r.Text(21, 0, 9), "  File:  ");
    EXPECT_TRUE(after.r.keysRanOut);
    // The system's reason stands on the status row.
    const std::string reason = "  Unable to open " + std::filesystem::path(path).filename().string() +
                               ": No such file or directory";
    EXPECT_EQ(after.r.Row(22).find(reason), 0u) << after.r.Screen();
}

TEST(Load, DirectoryIsNoSaveFile) {
    const std::string dir = RelativePath(FixtureTempPath("adir.gam"));
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    EditorRun run = RunEditor({dir}, {});
    EXPECT_TRUE(run.r.Shows("This is a directory, not a save file")) << run.r.Screen();
    EXPECT_FALSE(run.st.open);
}

TEST(Load, TooShortFileIsRefused) {
    FixtureDesc s = OldGalaxy(24);
    s.length = 100;
    const std::string path = WriteSave(s);
    EditorRun run = RunEditor({path}, {});
    ASSERT_TRUE(run.r.completed);
    EXPECT_TRUE(run.r.Shows("This file is too short to be a save file")) << run.r.Screen();
    EXPECT_FALSE(run.st.open);
    EditorRun after = RunEditor({path}, {KeyEsc, KeyDown, KeyF3});
    EXPECT_EQ(after.st.rows, 0);
    EXPECT_EQ(after.r.ErrorTones(), 2u);
}

TEST(Load, LongFileNameIsKept) {
    std::string dir = FixtureTempPath("d");
    for (int i = 0; i < 6; ++i) dir += "/" + std::string(40, char('a' + i));
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    const std::string path = RelativePath(dir + "/save1.gam");
    ASSERT_TRUE(FixtureWrite(path, OldGalaxy(24)));
    ASSERT_GT(path.size(), 200u);
    const std::vector<uint8_t> before = FixtureReadFile(path);
    EditorRun run = RunEditor({path}, Keys("+") + SaveKeys());
    ASSERT_TRUE(run.r.completed);
    EXPECT_EQ(run.st.rows, 24);
    EXPECT_EQ(run.r.Text(21, 9, 20), path.substr(0, 20));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");   // + on a name does nothing
    EXPECT_FALSE(run.r.Shows("Error"));
}

TEST(Load, PickerLeftWithEscKeepsTheFile) {
    const std::string path = WriteSave(OldGalaxy(24));
    for (uint16_t key : {uint16_t(KeyF2), uint16_t('l'), uint16_t(KeyAltL)}) {
        EditorRun run = RunEditor({path}, Keys({KeyRight, KeyDown, key, KeyEsc}));
        ASSERT_TRUE(run.r.completed);
        EXPECT_TRUE(run.st.open) << key;
        EXPECT_EQ(run.st.rows, 24);
        EXPECT_EQ(run.st.column, 1);
        EXPECT_EQ(run.st.selected, 1);
        EXPECT_FALSE(run.r.Shows("Load File"));
    }
    EditorRun open = RunEditor({path}, {KeyF2});
    EXPECT_TRUE(open.r.Shows("Load File")) << open.r.Screen();
}

// Loading through the picker, even the same file again, starts the view at
// the first row and the Planet Name column.
TEST(Load, PickerLoadResetsTheView) {
    const std::string own = FixtureTempPath("pickdir");   // a directory of its own
    ASSERT_EQ(system(("mkdir -p " + own).c_str()), 0);
    const std::string path = own + "/pick.gam";
    ASSERT_TRUE(FixtureWrite(path, OldGalaxy(24)));
    static std::string dir;
    dir = std::filesystem::path(path).parent_path().string();
    const std::string name = std::filesystem::path(path).filename().string();
    Scenario s;
    s.args = {name};
    s.setup = [] {
        if (chdir(dir.c_str()) != 0) _exit(3);
        DosSetStartDir(dir.c_str());
    };
    s.probe = ProbeState;
    // The picker lists "[/]", "../", then the directory's files.
    s.keys = std::vector<uint16_t>(9, KeyRight) + std::vector<uint16_t>(17, KeyDown) +
             Keys({KeyF2, KeyDown, KeyDown, KeyEnter});
    ScenarioResult r = RunScenario(s);
    ASSERT_TRUE(r.completed);
    EditorState st = ParseState(r.probe);
    EXPECT_TRUE(st.open);
    EXPECT_EQ(st.rows, 24);
    EXPECT_EQ(st.column, 0);
    EXPECT_EQ(st.scroll, 0);
    EXPECT_EQ(st.selected, 0);
    EXPECT_EQ(st.top, 0);
    EXPECT_NE(r.Row(21).find(name + " (ver 1.00, 24 planets)"), std::string::npos) << r.Screen();
    EXPECT_EQ(r.Text(3, 1, 2), "  ");
    EXPECT_EQ(r.Attr(GridTopRow, CellCol(0)) >> 4, 5);
}

}  // namespace

namespace {

// The screen as it stood when the first box after the save's start
// appeared: the progress window is still up then.
std::string g_progressSnap;
void SnapProgress() {
    if (!g_progressSnap.empty()) return;
    std::string screen;
    for (uint16_t row = 0; row < 25; ++row) screen += MemScrRowText(row);
    if (screen.find("Saving") != std::string::npos) g_progressSnap = screen;
}

// A save whose first planet the disk refuses: the progress window stands on
// the screen when the error box comes, and the box names the planet.
TEST(Save, ShowsTheProgressWindowAndNamesTheRefusedPlanet) {
    const std::string path = WriteSave(OldGalaxy(24));
    Scenario s;
    s.args = OldFile(path);
    s.keys = SaveKeys() + Keys("Y");   // saved anyway without a kept version
    s.setup = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{1, 1};
        setrlimit(RLIMIT_FSIZE, &lim);
        MemScrSetIdlePollHook(SnapProgress);
    };
    s.probe = [] { return g_progressSnap; };
    ScenarioResult r = RunScenario(s);
    ASSERT_TRUE(r.completed);
    ASSERT_EQ(r.probe.size(), 25u * 80u) << r.Screen();
    auto row = [&r](uint16_t n) { return r.probe.substr(n * 80u, 80); };
    // 5 rows by 20 columns, centred: rows 10 to 14, columns 30 to 49.
    EXPECT_EQ(uint8_t(row(10)[30]), 0xC9) << row(10);
    EXPECT_EQ(uint8_t(row(10)[49]), 0xBB);
    EXPECT_EQ(uint8_t(row(14)[30]), 0xC8);
    EXPECT_EQ(uint8_t(row(14)[49]), 0xBC);
    EXPECT_EQ(row(11).substr(31, 18), std::string(18, ' '));
    EXPECT_EQ(row(12).substr(31, 18), "    Saving ...    ");
    EXPECT_EQ(row(13).substr(31, 18), std::string(18, ' '));
    // The box then names the record whose write failed.
    EXPECT_TRUE(r.Shows("Write Error")) << r.Screen();
    EXPECT_TRUE(r.Shows("Unable to write the backup; nothing was written"));
    EXPECT_TRUE(r.Shows("save1.bak: File too large"));
}

}  // namespace
