// The version store: what a save keeps, where, and what it never removes;
// the save's own file rules that need no screen (hard links, owners, stale
// temporary files, two images of one file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "savegame/savefile.h"
#include "savegame/versions.h"
#include "tools/fixture/fixture.h"

namespace {

namespace fs = std::filesystem;

// Works on its own copy, so the caller's bytes stay as they were. One PlanetBytes past the start
// is the second planet record, the same one the tests edit through planets[1].
std::vector<uint8_t> Edited(std::vector<uint8_t> b, uint16_t value) {
    FixtureSetWord(b, PlanetBytes + size_t(PlFactories), value);
    return b;
}

SaveGame Load(const std::string& path) {
    SaveGame g;
    int err = 0;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns the image.
    EXPECT_EQ(LoadSaveFile(path, 0, SystemSaveIo(), &g, &err), FileOk) << path;
    return g;
}

// A save as the editor makes it: what is on disk kept first, then written.
FileResult SaveAsTheEditorDoes(SaveGame& g, SaveOutcome* outcome = nullptr) {
    int err = 0;
    std::optional<std::vector<uint8_t>> now;
    EXPECT_NE(FileChangedOnDisk(g, SystemSaveIo(), &err, &now), DiskUnreadable);
    // When the check hands back no bytes there is nothing to keep, and the save may go on.
    // Otherwise the bytes must reach the store before SaveSaveFile replaces them, and only
    // VersionFailed counts as not kept.
    bool kept = true;
    if (now) kept = KeepVersion(VersionStoreRoot(), g.fileName, *now, &err) != VersionFailed;
    SaveOutcome o;
    return SaveSaveFile(g, SystemSaveIo(), kept, outcome ? outcome : &o, &err);
}

// Keeps the order of the list it is given, so the expected contents below are written newest
// first.
std::vector<std::vector<uint8_t>> Contents(const std::vector<VersionInfo>& vs) {
    std::vector<std::vector<uint8_t>> out;
    for (const VersionInfo& v : vs) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(ReadVersion(v, &b)) << v.path;
        out.push_back(b);
    }
    return out;
}

std::string NewSave(const std::string& name = "save1.gam") {
    const std::string path = FixtureTempPath(name);
    FixtureWrite(path, FixtureSampleNew());
    return path;
}

// The other tests create and drop versions under this root, so it must not be the home of whoever
// runs them. The slash is added so that a home of /a/b does not match a root under /a/bc.
TEST(Versions, TheStoreLiesInTheTestsOwnHome) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(VersionStoreRoot().rfind(std::string(home) + "/", 0), 0u) << VersionStoreRoot();
    EXPECT_NE(std::string(home).find("quib-home-"), std::string::npos) << home;
}

TEST(Versions, TheRootFollowsXdgStateHomeOnlyWhenAbsolute) {
    // Copied into strings before the loop, because setenv and unsetenv may invalidate what getenv
    // returned. Both variables must be set when the test starts.
    const std::string home = std::getenv("HOME"), state = std::getenv("XDG_STATE_HOME");
    struct Case {
        const char* xdg;   // null: unset
        std::string root;
    } cases[] = {
        {"/srv/state", "/srv/state/quib/versions"},
        {"/srv/state/", "/srv/state/quib/versions"},
        {"relative/state", home + "/.local/state/quib/versions"},
        {"", home + "/.local/state/quib/versions"},
        {nullptr, home + "/.local/state/quib/versions"},
    };
    for (const Case& c : cases) {
        if (c.xdg)
            setenv("XDG_STATE_HOME", c.xdg, 1);
        else
            unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(VersionStoreRoot(), c.root) << (c.xdg ? c.xdg : "(unset)");
    }
    // The environment belongs to the whole process, so later tests in it would use another store
    // root if this were not put back.
    setenv("XDG_STATE_HOME", state.c_str(), 1);
}

// Each save keeps what it is about to overwrite, so the kept contents lag one behind: the saves of
// 1, 2 and 3 keep the original, 1 and 2, and the fourth save, without an edit, keeps 3. That makes
// four versions, listed as 3, 2, 1, original.
TEST(Versions, EachSaveKeepsWhatWasOnDiskAndTheFirstIsTheOriginal) {
    const std::string path = NewSave();
    const std::vector<uint8_t> original = FixtureReadFile(path);
    SaveGame g = Load(path);
    for (uint16_t v = 1; v <= 3; ++v) {
        SetPlanetWord(g.planets[1], PlFactories, v);
        ASSERT_EQ(SaveAsTheEditorDoes(g), FileOk);
    }
    // A save with nothing new keeps nothing twice.
    ASSERT_EQ(SaveAsTheEditorDoes(g), FileOk);
    const std::vector<VersionInfo> vs = ListVersions(VersionStoreRoot(), path);
    ASSERT_EQ(vs.size(), 4u);
    EXPECT_EQ(Contents(vs), (std::vector<std::vector<uint8_t>>{Edited(original, 3), Edited(original, 2),
                                                               Edited(original, 1), original}));
    // Only the last in the list, the oldest, carries the original mark.
    for (size_t i = 0; i < vs.size(); ++i) EXPECT_EQ(vs[i].original, i + 1 == vs.size()) << i;
    // Names fall strictly along the list, so sorting by name gives the order of keeping even for
    // versions made in quick succession.
    for (size_t i = 1; i < vs.size(); ++i) EXPECT_GT(vs[i - 1].name, vs[i].name);
    struct stat st;
    ASSERT_EQ(stat(vs[0].path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(VersionFolder(VersionStoreRoot(), path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The folder's name begins with the save's own file name and a dash, which lets a person find
    // it in the store.
    EXPECT_EQ(fs::path(VersionFolder(VersionStoreRoot(), path)).filename().string().rfind(fs::path(path).filename().string() + "-", 0), 0u);
}

// The original does not count towards the limit. With a limit of L the loop keeps contents 0 to L
// + 2; 0 is the original, and of the other L + 2 the newest L stay, so 1 and 2 are dropped, 3 is
// the oldest left beside the original, and L + 1 versions are listed.
TEST(Versions, TheLimitNeverDropsTheOriginal) {
    const std::string path = NewSave();
    std::vector<uint8_t> b(8, 0);
    int err = 0;
    for (uint16_t i = 0; i < KeptVersionLimit + 3; ++i) {
        // The counter is spread over two bytes so that every round has different contents and none
        // is taken for a repeat of the one before.
        b[0] = uint8_t(i);
        b[1] = uint8_t(i >> 8);
        ASSERT_NE(KeepVersion(VersionStoreRoot(), path, b, &err), VersionFailed) << err;
    }
    const std::vector<VersionInfo> vs = ListVersions(VersionStoreRoot(), path);
    ASSERT_EQ(vs.size(), KeptVersionLimit + 1);
    const auto c = Contents(vs);
    EXPECT_EQ(c.back()[0], 0);            // the original
    EXPECT_TRUE(vs.back().original);
    EXPECT_EQ(c[c.size() - 2][0], 3);     // the oldest others went
    EXPECT_EQ(c.front()[0], uint8_t(KeptVersionLimit + 2));
}

TEST(Versions, TheStoreRemembersWhereAFileWasSavedAfterItIsGone) {
    const std::string path = NewSave("gone.gam");
    SaveGame g = Load(path);
    SetPlanetWord(g.planets[0], PlFactories, 9);
    ASSERT_EQ(SaveAsTheEditorDoes(g), FileOk);
    const std::string folder = VersionFolder(VersionStoreRoot(), path);
    fs::remove(path);
    // The folder is worked out from the path alone here, as the file no longer exists, and must
    // still be the one used while it did.
    EXPECT_EQ(VersionFolder(VersionStoreRoot(), path), folder);
    EXPECT_EQ(ListVersions(VersionStoreRoot(), path).size(), 1u);
    bool found = false;
    for (const StoredSave& s : ListStore(VersionStoreRoot())) {
        // Other tests may have left folders in the same store, so only this save's folder is
        // looked at.
        if (s.folder != folder) continue;
        found = true;
        EXPECT_EQ(s.lastPath, fs::absolute(path).lexically_normal().string());
        EXPECT_EQ(s.versions, 1u);
    }
    EXPECT_TRUE(found);
}

// Two editors on one file: the second save overwrites the first one's, which
// is then a kept version.
TEST(Versions, TwoImagesOfOneFileBothSaveAndTheFirstOnesWorkIsKept) {
    const std::string path = NewSave();
    const std::vector<uint8_t> original = FixtureReadFile(path);
    // Both images are loaded before either is saved, so the first save makes what b knows of the
    // disk out of date.
    SaveGame a = Load(path), b = Load(path);
    SetPlanetWord(a.planets[1], PlFactories, 11);
    ASSERT_EQ(SaveAsTheEditorDoes(a), FileOk);
    SetPlanetWord(b.planets[1], PlFactories, 22);
    int err = 0;
    // DiskChanged is only a report. The save helper stops short of nothing but an unreadable file,
    // so it keeps the 11 now on disk and then writes 22 over it.
    EXPECT_EQ(FileChangedOnDisk(b, SystemSaveIo(), &err), DiskChanged);
    ASSERT_EQ(SaveAsTheEditorDoes(b), FileOk);
    EXPECT_EQ(FixtureReadFile(path), Edited(original, 22));
    EXPECT_EQ(Contents(ListVersions(VersionStoreRoot(), path)),
              (std::vector<std::vector<uint8_t>>{Edited(original, 11), original}));
}

// A file with another hard link is written in place: both names see the new
// contents, and the old ones are a version.
TEST(SaveFile, AHardLinkedFileIsWrittenInPlaceAfterItsContentsAreKept) {
    const std::string path = NewSave(), other = path + ".link";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const std::vector<uint8_t> old = FixtureReadFile(path);
    SaveGame g = Load(path);
    SetPlanetWord(g.planets[1], PlFactories, 7);
    // The answer is known before the save, from the second link alone.
    EXPECT_TRUE(SaveWritesInPlace(g, SystemSaveIo()));
    int err = 0;
    SaveOutcome o;
    // Without a kept version nothing is written.
    EXPECT_EQ(SaveSaveFile(g, SystemSaveIo(), false, &o, &err), FileInPlaceRefused);
    EXPECT_EQ(FixtureReadFile(path), old);
    ASSERT_EQ(SaveAsTheEditorDoes(g, &o), FileOk);
    EXPECT_TRUE(o.inPlace);
    EXPECT_EQ(FixtureReadFile(path), Edited(old, 7));
    EXPECT_EQ(FixtureReadFile(other), Edited(old, 7));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Still two links: a new file renamed over the path would have left it with one, and the other
    // name with the old contents.
    EXPECT_EQ(st.st_nlink, 2u);
    // One version only, since the refused save was called directly and did not go through
    // KeepVersion.
    EXPECT_EQ(Contents(ListVersions(VersionStoreRoot(), path)), (std::vector<std::vector<uint8_t>>{old}));
}

// An owner this process cannot give (the seam refuses fchown) is kept by
// writing in place, never lost through a new file.
int RefuseChown(int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
}
// Shifts the owner of regular files only, so that directories still show their true owner to the
// code under test.
int FakeStat(const char* p, struct stat* st) {
    const int r = ::stat(p, st);
    if (r == 0 && S_ISREG(st->st_mode)) st->st_uid = st->st_uid + 1;   // someone else's file
    return r;
}

TEST(SaveFile, AnOwnerThatCannotBeGivenIsKeptByWritingInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to pass the owner check";
    const std::string path = NewSave();
    const std::vector<uint8_t> old = FixtureReadFile(path);
    SaveIo io = SystemSaveIo();
    io.fchown = RefuseChown;
    io.stat = FakeStat;
    // Loaded through the real calls; only the saves below go through the replaced ones.
    SaveGame g = Load(path);
    SetPlanetWord(g.planets[1], PlFactories, 5);
    int err = 0;
    SaveOutcome o;
    // The kept flag is passed by hand and no version is stored. The same save is refused with
    // false and goes through in place with true, so the flag alone decides.
    EXPECT_EQ(SaveSaveFile(g, io, false, &o, &err), FileInPlaceRefused);
    EXPECT_EQ(FixtureReadFile(path), old);
    EXPECT_EQ(SaveSaveFile(g, io, true, &o, &err), FileOk);
    EXPECT_TRUE(o.inPlace);
    EXPECT_EQ(FixtureReadFile(path), Edited(old, 5));
}

// Run as root (as CI is): a player's file saved by root stays the player's.
TEST(SaveFile, RootsSaveKeepsThePlayersOwnerGroupAndMode) {
    // Giving a file to another user and group needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string path = NewSave();
    ASSERT_EQ(chown(path.c_str(), 12345, 12345), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    SaveGame g = Load(path);
    SetPlanetWord(g.planets[1], PlFactories, 3);
    SaveOutcome o;
    ASSERT_EQ(SaveAsTheEditorDoes(g, &o), FileOk);
    // Root can hand the new file to its old owner, so there is no need to write in place as in the
    // test before.
    EXPECT_FALSE(o.inPlace);
    // The backup must belong to the player as well, not just the save itself.
    for (const std::string& p : {path, BackupName(path)}) {
        struct stat st;
        ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_uid, 12345u) << p;
        EXPECT_EQ(st.st_gid, 12345u) << p;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << p;
    }
}

// A pid that no longer runs: a child that has ended and been reaped.
pid_t DeadPid() {
    // The child leaves by _exit so that it neither flushes the parent's copied output buffers nor
    // runs its exit handlers. Without waitpid it would stay a zombie, whose pid still counts as
    // existing.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A name goes only if it is a dot, the save's or its backup's file name, a dot, the pid of an
// ended process, a dash, a number and .tmp. Each case that stays breaks one part of this.
TEST(SaveFile, TemporaryFilesOfEndedProcessesGoAtTheNextLoadAndOnlyThey) {
    const std::string path = NewSave("stale.gam");
    const std::string dir = fs::path(path).parent_path().string(), base = fs::path(path).filename().string();
    const std::string dead = std::to_string(DeadPid()), live = std::to_string(getpid());
    struct Case {
        std::string name;
        bool goes;
    } cases[] = {
        {"." + base + "." + dead + "-0.tmp", true},
        {"." + base + "." + dead + "-17.tmp", true},
        {"." + fs::path(BackupName(path)).filename().string() + "." + dead + "-0.tmp", true},
        {"." + base + "." + live + "-0.tmp", false},      // a running process's
        {"." + base + "." + dead + "-0.tmpx", false},     // not the pattern
        {"." + base + "." + dead + ".tmp", false},
        {base + "." + dead + "-0.tmp", false},
        {".other.gam." + dead + "-0.tmp", false},         // another file's
    };
    for (const Case& c : cases) FixtureWriteFile(dir + "/" + c.name, {1, 2, 3});
    // The name fits the pattern in full, so only its being a directory keeps it.
    const std::string asDir = dir + "/." + base + "." + dead + "-5.tmp";   // not a regular file
    fs::create_directory(asDir);
    // The load itself does the clearing, so the files have to be in place before it.
    SaveGame g = Load(path);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir + "/" + c.name), !c.goes) << c.name;
    EXPECT_TRUE(fs::is_directory(asDir));
}

TEST(Versions, TheStoresTemporaryFilesOfEndedProcessesGoAtTheNextKeep) {
    const std::string path = NewSave("store.gam");
    int err = 0;
    // The first keep creates the folder, which the temporary files below are then put into.
    ASSERT_EQ(KeepVersion(VersionStoreRoot(), path, {1}, &err), VersionKept);
    const std::string folder = VersionFolder(VersionStoreRoot(), path);
    const std::string dead = folder + "/.tmp-" + std::to_string(DeadPid()) + "-0";
    const std::string live = folder + "/.tmp-" + std::to_string(getpid()) + "-3";
    FixtureWriteFile(dead, {2});
    FixtureWriteFile(live, {3});
    // Different contents from the first keep, so that it counts as a new version and the result is
    // VersionKept again.
    ASSERT_EQ(KeepVersion(VersionStoreRoot(), path, {4}, &err), VersionKept);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    // The temporary file that stays is not listed as a version: only the two kept contents are.
    EXPECT_EQ(ListVersions(VersionStoreRoot(), path).size(), 2u);
}

}  // namespace
