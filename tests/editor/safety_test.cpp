// A player's file is never lost: each way a save or a load could damage or
// lose a game is a row of the table below, run on the whole program; then
// every step of a save failed in turn through the file-operation seam, and a
// save under a real file-size limit.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "savegame/versions.h"
#include "tests/editor/editor_util.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t StatusRow = 22;
constexpr int ColOwner = 1, ColFactory = 2, ColShield = 4;

std::vector<uint16_t> SaveKeys() { return {KeyF3, 'Y'}; }
std::vector<uint16_t> Right(int n) { return std::vector<uint16_t>(size_t(n), KeyRight); }

// A layout-2 galaxy written the way the game writes it.
FixtureDesc Genuine() { return FixtureGenuineNew(); }

// What a row of the table sees after its run.
struct Seen {
    std::string path;                 // the save as the program was given it
    std::vector<uint8_t> before;      // its bytes before the run
    ScenarioResult r;
    EditorState st;
    std::vector<uint8_t> Now() const { return FixtureReadFile(path); }
};

struct FaultCase {
    const char* what;
    std::function<FixtureDesc()> desc;
    std::vector<uint16_t> keys;
    std::function<void(Seen&)> check;
    std::function<void(const std::string&)> prepare = nullptr;   // in the parent, before the run
    std::function<void()> setup = nullptr;                     // in the child
    bool old = false;                                          // run with /old
};

// The hot key F7 runs this in the child: something changes the file
// between the load and the save.
std::function<void()> g_meddle;
KeyCode Meddle(KeyCode) {
    if (g_meddle) g_meddle();
    return 0;
}

std::string g_path;   // the file of the current row, for the meddlers

void Truncate() { EXPECT_EQ(truncate(g_path.c_str(), 0), 0); }

Seen RunFault(const FaultCase& c) {
    Seen seen;
    seen.path = WriteSave(c.desc(), "save1.gam");
    g_path = seen.path;
    if (c.prepare) c.prepare(seen.path);
    seen.before = FixtureReadFile(seen.path);
    Scenario s;
    s.args = c.old ? OldFile(seen.path) : std::vector<std::string>{seen.path};
    s.keys = c.keys;
    s.probe = ProbeState;
    std::function<void()> setup = c.setup;
    s.setup = [setup] {
        KeyAddHot(KeyF7, Meddle);
        if (setup) setup();
    };
    seen.r = RunScenario(s);
    seen.st = ParseState(seen.r.probe);
    return seen;
}

std::string Bak(const std::string& path) { return fs::path(path).replace_extension(".bak").string(); }
std::string Base(const std::string& path) { return fs::path(path).filename().string(); }

// Seams of the rows below, switched on in the child.
bool g_failReads = false;   // the change check's read of the file fails
int OpenReadsFail(const char* p, int f, mode_t m) {
    if (g_failReads && !(f & (O_WRONLY | O_RDWR | O_DIRECTORY))) {
        errno = EIO;
        return -1;
    }
    return ::open(p, f, m);
}
int SysOpen(const char* p, int f, mode_t m) { return ::open(p, f, m); }
int DirSyncFails(int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
const SaveIo kReadsFailIo = {OpenReadsFail, ::read, ::write, ::fsync, ::close, ::rename, ::unlink,
                             ::fstat, ::stat, ::lstat, ::fchmod, ::fchown, ::link};
const SaveIo kDirSyncFailsIo = {SysOpen, ::read, ::write, DirSyncFails, ::close, ::rename, ::unlink,
                                ::fstat, ::stat, ::lstat, ::fchmod, ::fchown, ::link};
// The store under a regular file: no version can be kept, for root too.
void NoStore() { setenv("XDG_STATE_HOME", (fs::absolute(g_path).string() + "/state").c_str(), 1); }
void Link(const std::string& path) { ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0); }
std::vector<uint16_t> EditKeys() { return Keys({KeyDown}) + Right(2) + Keys("7\r"); }   // row 1's factories := 7
uint16_t Factories(const std::vector<uint8_t>& b) { return FixtureWordAt(b, PlanetBytes + size_t(PlFactories)); }
std::vector<std::vector<uint8_t>> Kept(const std::string& path) {
    std::vector<std::vector<uint8_t>> out;
    for (const VersionInfo& v : ListVersions(VersionStoreRoot(), path)) {
        std::vector<uint8_t> b;
        ReadVersion(v, &b);
        out.push_back(b);
    }
    return out;
}

const FaultCase kFaults[] = {
    // 1. A save with no edits changes nothing, in files of both layouts
    //    written the way the game writes them; the backup is the file.
    {"no edits, newer layout", Genuine, SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(FixtureDiffText(s.before, s.Now()), "");
         EXPECT_EQ(FixtureReadFile(Bak(s.path)), s.before);
     }},
    {"no edits after a sort, release 1.0", [] { return FixtureGenuineOld(); },
     Keys({KeyRight, KeyAltS}) + SaveKeys(), [](Seen& s) { EXPECT_EQ(FixtureDiffText(s.before, s.Now()), ""); }},
    // 2. Eleven characters fit; an edit that ends without a change keeps
    //    all twelve bytes (here the bytes behind the terminator).
    {"11-character name typed", [] {
         FixtureDesc d = FixtureGenuineOld();
         d.planets[0].name = "New";
         return d;
     },
     Keys({KeyEnter, KeyEnd}) + Keys(" Teivexa\r") + SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(s.st.Name(0), "New Teivexa");
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Now().data())), "New Teivexa");
     },
     nullptr, nullptr, true},
    {"Enter, Enter on a name", [] {
         FixtureDesc d = FixtureGenuineOld();
         d.planets[0].name = "New Teivexa";
         d.planets[1].name = "Sol";
         d.pokes = {{PlanetBytes + 6, 0x4A4B}};   // behind Sol's terminator
         return d;
     },
     Keys("\r\r") + Keys({KeyDown}) + Keys("\r\r") + Keys({KeyDown}) + Keys("\r") + Keys({KeyEsc}) + SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(s.st.Name(0), "New Teivexa");
         EXPECT_EQ(FixtureDiffText(s.before, s.Now()), "");
     },
     nullptr, nullptr, true},
    // 3. Esc in a choice list leaves the field exactly as it was.
    {"Esc in the shield and owner lists", [] {
         FixtureDesc d = FixtureGenuineOld();
         d.planets[0].words.push_back({PlShield, 12});
         d.planets[0].owner = 9;
         return d;
     },
     Right(ColShield) + Keys({KeyEnter, KeyDown, KeyEsc, KeyEnter, KeyEnter}) +
         std::vector<uint16_t>(ColShield - ColOwner, KeyLeft) + Keys({KeyEnter, KeyDown, KeyEsc}) + SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(s.st.Word(0, PlShield), 12);   // Enter on the choice shown changes nothing either
         EXPECT_EQ(s.st.Word(0, PlOwner), 9);
         EXPECT_EQ(FixtureDiffText(s.before, s.Now()), "");
     },
     nullptr, nullptr, true},
    // 4. Typed numbers out of range are clamped with the error tone; the
    //    steps keep wrapping.
    {"70000 typed", [] { return FixtureGenuineOld(); }, Right(ColFactory) + Keys("70000\r"),
     [](Seen& s) {
         EXPECT_EQ(s.st.Word(0, PlFactories), 65535);
         EXPECT_EQ(s.r.ErrorTones(), 1u);
     },
     nullptr, nullptr, true},
    {"-1 typed", [] { return FixtureGenuineOld(); }, Right(ColFactory) + Keys({KeyEnter, KeyDel, KeyDel}) + Keys("-1\r"),
     [](Seen& s) {
         EXPECT_EQ(s.st.Word(0, PlFactories), 0);
         EXPECT_EQ(s.r.ErrorTones(), 1u);
     },
     nullptr, nullptr, true},
    {"+ and - keep wrapping", [] { return FixtureGenuineOld(); },
     Right(ColFactory) + Keys("65535\r+") + Keys({KeyDown}) + Keys("0\r-"),
     [](Seen& s) {
         EXPECT_EQ(s.st.Word(0, PlFactories), 0);
         EXPECT_EQ(s.st.Word(1, PlFactories), 65535);
         EXPECT_EQ(s.r.ErrorTones(), 0u);
     },
     nullptr, nullptr, true},
    // 5. Text from the file is drawn as it stands.
    {"markup in names", [] {
         FixtureDesc d = Genuine();
         d.planets[0].name = "\\@4FAB\\@01C";
         d.races[0].designs[0].name = "\\@4FXY";
         return d;
     },
     {},
     [](Seen& s) {
         EXPECT_EQ(s.r.Text(GridTopRow, CellCol(0), 9), "\\@4FAB\\@0");
         EXPECT_TRUE(s.r.Shows(s.path + " (ver 1.0x"));
         for (uint16_t col = 0; col < 80; ++col) EXPECT_NE(s.r.Attr(GridTopRow, col), 0x4F) << col;
     }},
    // 6. No signal kills a save under a file-size limit (SIGXFSZ as it comes).
    {"file-size limit", Genuine, Keys("+") + SaveKeys() + Keys("Y"),   // saved anyway: no version fits either
     [](Seen& s) {
         ASSERT_TRUE(s.r.completed) << "signal " << s.r.signal;
         EXPECT_TRUE(s.r.Shows("Write Error")) << s.r.Screen();
         EXPECT_EQ(s.Now(), s.before);
         EXPECT_TRUE(s.r.keysRanOut);
     },
     nullptr,
     [] {
         std::signal(SIGXFSZ, SIG_DFL);
         rlimit lim{4096, 4096};
         setrlimit(RLIMIT_FSIZE, &lim);
     }},
    // 7. A file changed after the load is not overwritten unasked.
    {"truncated after the load, not confirmed", Genuine, Keys("+") + Keys({KeyF7}) + SaveKeys() + Keys("N"),
     [](Seen& s) {
         EXPECT_TRUE(s.Now().empty());
         EXPECT_FALSE(s.r.Shows("Write Error"));
     },
     nullptr, [] { g_meddle = Truncate; }},
    {"replaced by another save, confirmed", Genuine, Keys({KeyF7}) + SaveKeys() + Keys("Y"),
     [](Seen& s) { EXPECT_EQ(FixtureDiffText(s.before, s.Now()), ""); }, nullptr,
     [] { g_meddle = [] { FixtureWrite(g_path, FixtureSampleNew()); }; }},
    {"replaced by a link to another file", Genuine, Keys({KeyF7}) + SaveKeys() + Keys({KeyEnter}),
     [](Seen& s) {
         EXPECT_EQ(FixtureReadFile(s.path + ".other"), FixtureBytes(FixtureSampleNew()));
         EXPECT_TRUE(s.r.keysRanOut);
     },
     [](const std::string& path) { FixtureWrite(path + ".other", FixtureSampleNew()); },
     [] {
         g_meddle = [] {
             unlink(g_path.c_str());
             EXPECT_EQ(symlink(fs::absolute(g_path + ".other").c_str(), g_path.c_str()), 0);
         };
     }},
    {"the mode is kept and a link stays a link", Genuine, Keys("+") + Keys({KeyDown}) + Right(2) + Keys("7\r") + SaveKeys(),
     [](Seen& s) {
         const std::string target = s.path + ".target";
         EXPECT_TRUE(fs::is_symlink(s.path));
         struct stat st;
         ASSERT_EQ(stat(target.c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         EXPECT_EQ(FixtureWordAt(FixtureReadFile(target), PlanetBytes + size_t(PlFactories)), 7);
         EXPECT_EQ(FixtureReadFile(Bak(s.path)), s.before);
         EXPECT_NE(s.r.Row(StatusRow).find("; the original is "), std::string::npos) << s.r.Row(StatusRow);
     },
     [](const std::string& path) {
         fs::rename(path, path + ".target");
         chmod((path + ".target").c_str(), 0640);
         fs::create_symlink(fs::absolute(path + ".target"), path);
     }},
    {"a read-only file is not replaced", Genuine, Keys({KeyDown}) + Right(2) + Keys("7\r") + SaveKeys(),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("The file is read-only; nothing was written")) << s.r.Screen();
         EXPECT_EQ(s.Now(), s.before);
         EXPECT_FALSE(fs::exists(Bak(s.path)));
     },
     [](const std::string& path) { chmod(path.c_str(), 0444); }},
    // 9. Unsaved edits are known.
    {"quit with unsaved edits", Genuine, Keys({KeyDown}) + Right(2) + Keys("7\r") + Keys({KeyEsc}),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Unsaved changes will be lost. Quit")) << s.r.Screen();
         EXPECT_TRUE(s.r.Shows(" anyway? "));
         EXPECT_NE(s.r.Row(StatusRow).find("Modified"), std::string::npos);
     }},
    {"an edit undone by hand is no unsaved edit", Genuine, Keys({KeyDown}) + Right(2) + Keys("+-") + Keys({KeyEsc}),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Are you sure you want to quit?")) << s.r.Screen();
         EXPECT_EQ(s.r.Row(StatusRow).find("Modified"), std::string::npos);
     }},
    {"load with unsaved edits", Genuine, Keys({KeyDown}) + Right(2) + Keys("7\r") + Keys({KeyF2}),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Unsaved changes will be lost. Load")) << s.r.Screen();
         EXPECT_TRUE(s.r.Shows(" another file? "));
         EXPECT_FALSE(s.r.Shows("Load File"));
     }},
    {"after a save nothing is unsaved", Genuine, Keys({KeyDown}) + Right(2) + Keys("7\r") + SaveKeys() + Keys({KeyEsc}),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Are you sure you want to quit?")) << s.r.Screen();
         EXPECT_EQ(s.r.Row(StatusRow).find("Modified"), std::string::npos);
     }},
    {"an undo past a save is unsaved again", Genuine,
     Keys({KeyDown}) + Right(2) + Keys("7\r") + SaveKeys() + Keys({KeyCtrlU}) + Keys({KeyEsc}),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Unsaved changes will be lost. Quit")) << s.r.Screen();
         EXPECT_NE(s.r.Row(StatusRow).find("Modified"), std::string::npos);
     }},
    {"a redo back to the saved state is no unsaved edit", Genuine,
     Keys({KeyDown}) + Right(2) + Keys("7\r") + SaveKeys() + Keys({KeyCtrlU, KeyCtrlY}) + Keys({KeyEsc}),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Are you sure you want to quit?")) << s.r.Screen();
         EXPECT_EQ(s.r.Row(StatusRow).find("Modified"), std::string::npos);
     }},
    // 10. Nothing but the save itself is ever replaced: a NAME.BAK that is
    //     there stays as it is, and the status row points at the versions.
    {"an existing NAME.BAK is never replaced", Genuine, EditKeys() + SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(FixtureReadFile(Bak(s.path)), (std::vector<uint8_t>{1, 2, 3}));
         EXPECT_EQ(Factories(s.Now()), 7);
         EXPECT_NE(s.r.Row(StatusRow).find("Saved " + Base(s.path) + "; earlier versions: Alt-V"), std::string::npos)
             << s.r.Row(StatusRow);
         EXPECT_EQ(Kept(s.path), (std::vector<std::vector<uint8_t>>{s.before}));
     },
     [](const std::string& path) { FixtureWriteFile(Bak(path), {1, 2, 3}); }},
    // 11. A file with another hard link keeps it: written in place, both
    //     names see the new contents, and the old ones are a version.
    {"a hard-linked file is written in place", Genuine, EditKeys() + SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(Factories(s.Now()), 7);
         EXPECT_EQ(FixtureReadFile(s.path + ".link"), s.Now());
         EXPECT_NE(s.r.Row(StatusRow).find("written in place"), std::string::npos) << s.r.Row(StatusRow);
         EXPECT_EQ(Kept(s.path), (std::vector<std::vector<uint8_t>>{s.before}));
     },
     Link},
    {"a hard-linked file with no version kept is not written", Genuine, EditKeys() + SaveKeys(),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("No copy could be kept to write in place; nothing was written")) << s.r.Screen();
         EXPECT_FALSE(s.r.Shows("Save anyway?"));
         EXPECT_EQ(s.Now(), s.before);
         EXPECT_EQ(FixtureReadFile(s.path + ".link"), s.before);
     },
     Link, NoStore},
    // 12. No version can be kept: the save asks, and only Y writes.
    {"no version kept: asked", Genuine, EditKeys() + SaveKeys(),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("No copy of the current")) << s.r.Screen();
         EXPECT_TRUE(s.r.Shows("Save anyway?"));
         EXPECT_EQ(s.Now(), s.before);
     },
     nullptr, NoStore},
    {"no version kept: N writes nothing", Genuine, EditKeys() + SaveKeys() + Keys("N"),
     [](Seen& s) {
         EXPECT_EQ(s.Now(), s.before);
         EXPECT_FALSE(fs::exists(Bak(s.path)));
         EXPECT_TRUE(s.r.keysRanOut);
     },
     nullptr, NoStore},
    {"no version kept: Y saves", Genuine, EditKeys() + SaveKeys() + Keys("Y"),
     [](Seen& s) {
         EXPECT_EQ(Factories(s.Now()), 7);
         EXPECT_EQ(FixtureReadFile(Bak(s.path)), s.before);
     },
     nullptr, NoStore},
    // 13. A refused Star Index names the planets that hold it.
    {"a shared Star Index names its planets", [] { return OldGalaxy(24); },
     Keys({KeyCtrlRight}) + Keys("5\r") + SaveKeys(),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Star Index values must be 0 to 23, each once; nothing was written")) << s.r.Screen();
         EXPECT_TRUE(s.r.Shows("P00, P05 share 5"));
         EXPECT_EQ(s.Now(), s.before);
     },
     nullptr, nullptr, true},
    // A Star Index typed past the file's slots stops at the last one, with
    // the tone; the file cannot hold two records in it.
    {"a Star Index typed out of range stops at the last slot", [] { return OldGalaxy(24); },
     Keys({KeyCtrlRight}) + Keys("30\r") + SaveKeys(),
     [](Seen& s) {
         EXPECT_EQ(s.r.ErrorTones(), 1u);
         EXPECT_TRUE(s.r.Shows("P00, P23 share 23")) << s.r.Screen();
         EXPECT_EQ(s.Now(), s.before);
     },
     nullptr, nullptr, true},
    // 14. A check that cannot read the file says so and writes nothing; it
    //     never passes for a change the user may overwrite.
    {"the change check cannot read the file", Genuine, EditKeys() + Keys({KeyF7}) + SaveKeys(),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Unable to read the file to check it; nothing was written")) << s.r.Screen();
         EXPECT_TRUE(s.r.Shows(s.path + ": Input/output error"));
         EXPECT_FALSE(s.r.Shows("Overwrite it?"));
         EXPECT_EQ(s.Now(), s.before);
         EXPECT_FALSE(fs::exists(Bak(s.path)));
     },
     nullptr,
     [] {
         ScenarioUseSaveIo(&kReadsFailIo);
         g_meddle = [] { g_failReads = true; };
     }},
    // 15. A save whose directory could not be synced is a save: no unsaved
    //     edits remain.
    {"saved but the directory not synced", Genuine, EditKeys() + SaveKeys(),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Saved, but its directory could not be synced")) << s.r.Screen();
         EXPECT_EQ(Factories(s.Now()), 7);
         EXPECT_NE(s.r.Row(StatusRow).find("Saved " + Base(s.path)), std::string::npos) << s.r.Row(StatusRow);
         EXPECT_EQ(s.r.Row(StatusRow).find("Modified"), std::string::npos) << s.r.Row(StatusRow);
     },
     [](const std::string& path) { FixtureWriteFile(Bak(path), {1}); },   // the backup's own sync is not reached
     [] { ScenarioUseSaveIo(&kDirSyncFailsIo); }},
    {"replaced by a directory, confirmed", Genuine, EditKeys() + Keys({KeyF7}) + SaveKeys() + Keys("Y"),
     [](Seen& s) {
         EXPECT_TRUE(s.r.Shows("Unable to replace the file; nothing was changed")) << s.r.Screen();
         EXPECT_TRUE(fs::is_directory(s.path));
         EXPECT_FALSE(fs::exists(Bak(s.path)));
     },
     nullptr,
     [] {
         g_meddle = [] {
             unlink(g_path.c_str());
             mkdir(g_path.c_str(), 0700);
         };
     }},
    // 16. The file changing on disk is told while keys arrive.
    {"the file changed on disk is told", Genuine, Keys({KeyF7, KeyDown}),
     [](Seen& s) {
         EXPECT_NE(s.r.Row(StatusRow).find(Base(s.path) + " has changed on disk"), std::string::npos)
             << s.r.Row(StatusRow);
     },
     nullptr, [] { g_meddle = [] { FixtureWrite(g_path, FixtureSampleNew()); }; }},
    {"an unchanged file is not told", Genuine, EditKeys() + SaveKeys() + Keys({KeyDown}),
     [](Seen& s) { EXPECT_EQ(s.r.Row(StatusRow).find("has changed on disk"), std::string::npos) << s.r.Row(StatusRow); }},
    {"a save says where the original is", Genuine, Keys({KeyDown}) + Right(2) + Keys("7\r") + SaveKeys(),
     [](Seen& s) {
         const std::string base = fs::path(s.path).stem().string();
         EXPECT_NE(s.r.Row(StatusRow).find("Saved " + base + ".gam; the original is " + base + ".bak"),
                   std::string::npos)
             << s.r.Row(StatusRow);
         EXPECT_EQ(s.r.Row(StatusRow).find("Modified"), std::string::npos);
     }},
};

TEST(Safety, EveryFaultOfTheTable) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        Seen s = RunFault(c);
        ASSERT_TRUE(s.r.completed) << "signal " << s.r.signal;
        c.check(s);
    }
}

// 8. and the files that cannot be saves: a load that fails keeps the open
// game, and nothing blocks on a FIFO.
TEST(Safety, AFailedLoadKeepsTheOpenGame) {
    static std::string good, bad;
    good = WriteSave(FixtureGenuineOld(), "good.gam");
    const std::string dir = RelativePath(FixtureTempPath("d.gam"));
    fs::create_directory(dir);
    const std::string fifo = RelativePath(FixtureTempPath("f.gam"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> noise(1000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
    const std::string random = RelativePath(FixtureTempPath("r.gam"));
    FixtureWriteFile(random, noise);
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {dir, "This is a directory, not a save file"},
        {fifo, "This is a device or pipe, not a save file"},
        {"/dev/null", "This is a device or pipe, not a save file"},
        {random, "This file is too short to be a save file"},
        {RelativePath(FixtureTempPath("none.gam")), "Unable to open input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bad = c.path;
        Scenario s;
        s.body = [] {
            Session session;   // lives while the program runs: the probe looks at it
            ScenarioSetSession(&session);
            StartUp(session, Settings{});
            LoadCommand(session, good.c_str());
            LoadCommand(session, bad.c_str());
            MainLoop(session);
        };
        s.probe = ProbeState;
        s.keys = {KeyDown};
        ScenarioResult r = RunScenario(s);
        ASSERT_TRUE(r.completed);
        EXPECT_TRUE(r.Shows(c.says)) << r.Screen();
        EXPECT_TRUE(r.Shows(bad));
        s.keys = {KeyEsc, KeyDown};
        r = RunScenario(s);
        EditorState st = ParseState(r.probe);
        EXPECT_TRUE(st.open);
        EXPECT_EQ(st.rows, 24);
        EXPECT_EQ(st.selected, 1);
        EXPECT_NE(r.Row(21).find(good), std::string::npos) << r.Row(21);
    }
}

// ---------------------------------------------------------------- fault injection

// The operations of a save, each failed in turn at its k-th call.
enum Op { OpOpen, OpWrite, OpSync, OpRename, OpClose, OpCount };
const char* const kOpNames[] = {"open", "write", "fsync", "rename", "close"};
int g_failOp = -1;
int g_failAt = 0;
int g_calls[OpCount];
bool g_writing[1024];   // descriptors a save opened

bool Fails(Op op) {
    if (++g_calls[op] != g_failAt || op != g_failOp) return false;
    errno = EIO;
    return true;
}
int FOpen(const char* p, int f, mode_t m) {
    // Only the opens of a save count: the load is not under test here.
    const bool save = f & (O_WRONLY | O_RDWR | O_DIRECTORY);
    if (save && Fails(OpOpen)) return -1;
    const int fd = ::open(p, f, m);
    if (fd >= 0 && fd < 1024) g_writing[fd] = save;
    return fd;
}
ssize_t FWrite(int fd, const void* b, size_t n) { return Fails(OpWrite) ? -1 : ::write(fd, b, n); }
int FSync(int fd) { return Fails(OpSync) ? -1 : ::fsync(fd); }
int FRename(const char* a, const char* b) { return Fails(OpRename) ? -1 : ::rename(a, b); }
int FClose(int fd) {
    if (fd >= 0 && fd < 1024 && g_writing[fd] && Fails(OpClose)) {
        ::close(fd);
        return -1;
    }
    return ::close(fd);
}
const SaveIo kFaultyIo = {FOpen, ::read, FWrite, FSync, FClose, FRename, ::unlink, ::fstat, ::stat, ::lstat, ::fchmod,
                           ::fchown, ::link};

TEST(Safety, EveryStepOfASaveFailedInTurnLeavesTheOldOrTheNewFile) {
    const FixtureDesc desc = Genuine();
    const std::vector<uint8_t> old = FixtureBytes(desc);
    std::vector<uint8_t> edited = old;
    FixtureSetWord(edited, PlanetBytes + size_t(PlFactories), 7);
    static int op, at;
    for (op = 0; op < OpCount; ++op) {
        for (at = 1;; ++at) {
            SCOPED_TRACE(std::string(kOpNames[op]) + " #" + std::to_string(at));
            const std::string path = WriteSave(desc, "save1.gam");
            Scenario s;
            s.args = {path};
            s.keys = Keys({KeyDown}) + Right(ColFactory) + Keys("7\r") + SaveKeys();
            s.setup = [] {
                g_failOp = op;
                g_failAt = at;
                ScenarioUseSaveIo(&kFaultyIo);
            };
            s.probe = [] { return std::to_string(g_calls[op]); };
            ScenarioResult r = RunScenario(s);
            ASSERT_TRUE(r.completed);
            const std::vector<uint8_t> now = FixtureReadFile(path);
            const bool isOld = now == old, isNew = now == edited;
            EXPECT_TRUE(isOld || isNew) << FixtureDiffText(old, now);
            const bool failed = std::stoi(r.probe) >= at;
            const bool box = r.Shows("Write Error");
            EXPECT_EQ(box, failed) << r.Screen();
            if (!failed) {
                EXPECT_TRUE(isNew);
                EXPECT_TRUE(r.Shows("; the original is "));
                break;   // the save no longer reaches a k-th call
            }
            // Only a failed sync of the directory comes after the rename.
            if (isNew) {
                EXPECT_TRUE(r.Shows("Saved, but its directory could not be synced")) << r.Screen();
            }
            // No temporary file is left behind.
            for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
                EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
    }
}

// A signal that would end the program in the middle of a save waits until
// the save is done: the file is the new one, no temporary file is left, and
// the signal then ends the program as it would have.
int g_termSig = SIGTERM;
ssize_t SignalOnWrite(int fd, const void* b, size_t n) {
    raise(g_termSig);
    return ::write(fd, b, n);
}
const SaveIo kSignalIo = {SysOpen, ::read, SignalOnWrite, ::fsync, ::close, ::rename, ::unlink,
                          ::fstat, ::stat, ::lstat, ::fchmod, ::fchown, ::link};

TEST(Safety, ASignalDuringASaveWaitsUntilTheSaveIsDone) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const std::string path = WriteSave(Genuine(), "save1.gam");
        g_termSig = sig;
        Scenario s;
        s.args = {path};
        s.keys = EditKeys() + SaveKeys();
        s.setup = [] { ScenarioUseSaveIo(&kSignalIo); };
        ScenarioResult r = RunScenario(s);
        EXPECT_FALSE(r.completed);
        EXPECT_EQ(r.signal, sig);
        EXPECT_EQ(Factories(FixtureReadFile(path)), 7);
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
[[gnu::noinline]] void LoseBlocks() {
    for (int i = 0; i < 100; ++i) {
        char* volatile p = new char[1000 + i];
        p[0] = 1;
    }
}

// The leak check reaches the program, which ends through _exit: a block
// lost in the child ends the run before it reports.
TEST(LeakCheck, ALeakInTheProgramIsCaught) {
    Scenario s;
    s.body = [] {
        Session session;
        StartUp(session, Settings{});
        LoseBlocks();
        MainLoop(session);
    };
    ScenarioResult r = RunScenario(s);
    EXPECT_FALSE(r.completed);
    s.body = [] {
        Session session;
        StartUp(session, Settings{});
        MainLoop(session);
    };
    EXPECT_TRUE(RunScenario(s).completed);
}
#endif

}  // namespace
