// The directory services: the one drive '/', the start directory, searches
// with wildcards and attributes, packed dates, and the error codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "tests/dialogs/tree_fixture.h"

namespace {

// Every name a search finds, or the error code of its start.
struct Found {
    // Zero means the search started, and names and info are then filled in step: info[i] describes
    // names[i]. After a failed start both stay empty.
    uint16_t rc = 0;
    std::vector<std::string> names;
    std::vector<FILEFINDBUF> info;
};

// Runs a search from start to end, one entry per call, and checks on the way that it ends with
// ERROR_NO_MORE_FILES and that its handle closes. Callers compare rc themselves, so a search that
// is meant to fail can use this helper too.
Found Search(const std::string& pattern, uint16_t attr) {
    Found f;
    FILEFINDBUF buf;
    uint16_t handle = 1, count = 1;
    f.rc = DosFindFirst(pattern.c_str(), &handle, attr, &buf, sizeof buf, &count, 0);
    // A failed start leaves nothing to step through or close, so the handle is not touched.
    if (f.rc != 0) return f;
    uint16_t rc = 0;
    while (rc == 0) {
        EXPECT_EQ(count, 1);
        f.names.push_back(buf.achName);
        f.info.push_back(buf);
        // count goes in as the number of entries wanted and comes back as the number delivered, so
        // it is set again before each call.
        count = 1;
        rc = DosFindNext(handle, &buf, sizeof buf, &count);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(handle), 0);
    return f;
}

std::set<std::string> AsSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// A small tree that mixes upper and lower case, a name without an extension, dot names, and a
// directory whose name looks like a saved game. GoogleTest builds a new fixture object for each
// test, so changes one test makes to the tree do not reach the next.
class DirTree : public ::testing::Test {
protected:
    void SetUp() override {
        t.File("SAVE1.GAM", 512, 1994, 1, 6, 14, 3);
        t.File("save2.gam");
        t.File("GAME.BAK");
        t.File("README");
        t.File(".hidden.gam");
        t.Dir("KRV");
        t.Dir(".secret");
        t.Dir("maps.gam");
    }
    TempTree t;
};

// The attribute widens a search: with 0 just plain files are found, with FILE_DIRECTORY the
// directories come in addition to them. "*.*" also matches README, which has no dot, while
// ".hidden.gam" and ".secret" appear in no result. ".." is listed for "*.*" but not for "*.gam",
// so it has to match the pattern like other names.
TEST_F(DirTree, PatternsMatchIgnoringCase) {
    struct Case {
        const char* pattern;
        uint16_t attr;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"*.gam", 0, {"SAVE1.GAM", "save2.gam"}},
        {"*.GAM", 0, {"SAVE1.GAM", "save2.gam"}},
        {"save?.gam", 0, {"SAVE1.GAM", "save2.gam"}},
        {"*.gam", FILE_DIRECTORY, {"SAVE1.GAM", "save2.gam", "maps.gam"}},
        {"*.*", 0, {"SAVE1.GAM", "save2.gam", "GAME.BAK", "README"}},
        {"*.*", FILE_DIRECTORY,
         {"..", "SAVE1.GAM", "save2.gam", "GAME.BAK", "README", "KRV", "maps.gam"}},
        {"readme.*", 0, {"README"}},
        {"*", 0, {"SAVE1.GAM", "save2.gam", "GAME.BAK", "README"}},
    };
    for (const Case& c : cases) {
        Found f = Search(t.Root() + "/" + c.pattern, c.attr);
        EXPECT_EQ(f.rc, 0) << c.pattern;
        EXPECT_EQ(AsSet(f.names), c.names) << c.pattern << " attr " << c.attr;
        // The set comparison above would hide a name delivered twice; the plain count does not.
        EXPECT_EQ(f.names.size(), c.names.size()) << "found twice: " << c.pattern;
        for (size_t i = 0; i < f.names.size(); ++i) {
            bool isDir = f.names[i] == ".." || f.names[i] == "KRV" || f.names[i] == "maps.gam";
            EXPECT_EQ((f.info[i].attrFile & FILE_DIRECTORY) != 0, isDir) << f.names[i];
            EXPECT_EQ(f.info[i].cchName, f.names[i].size());
        }
    }
}

// The pattern is in lower case and the file is SAVE1.GAM, so a name without wildcards is matched
// ignoring case as well.
TEST_F(DirTree, EntriesCarrySizeAndPackedLocalTime) {
    Found f = Search(t.Root() + "/save1.gam", 0);
    ASSERT_EQ(f.rc, 0);
    ASSERT_EQ(f.names.size(), 1u);
    EXPECT_EQ(f.info[0].cbFile, 512u);
    // The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0: 14 << 9 | 1 <<
    // 5 | 6 is 7206.
    EXPECT_EQ(f.info[0].fdateLastWrite.packed, (1994 - 1980) << 9 | 1 << 5 | 6);
    // The hour starts at bit 11 and the minute at bit 5, with the seconds below in steps of two:
    // 14:03:00 gives 28672 + 96 = 28768.
    EXPECT_EQ(f.info[0].ftimeLastWrite.packed, 14 << 11 | 3 << 5);
}

// The packed date and time of a file are its modification time in local
// time, as the time-zone rules give it for that second: in zones with and
// without summer time (one of half an hour), on both sides of every change
// of offset over four years, and across the whole range the packed form
// holds.  The zone changes between directories, as TZ may for a test.
TEST(DosDirTimes, PackedTimesAreTheLocalTimeOfEverySecond) {
    // Computes the expected pair of date and time from the C library's own local time. Years
    // outside 1980 to 2107 do not fit the seven bits of the year, so they are held at the first or
    // the last moment the form can express, 1980-01-01 00:00:00 or 2107-12-31 23:59:58.
    auto packed = [](time_t t) {
        struct tm tm {};
        EXPECT_NE(localtime_r(&t, &tm), nullptr);
        const int year = tm.tm_year + 1900;
        if (year < 1980) return std::pair<uint16_t, uint16_t>(1 | 1 << 5, 0);
        if (year > 2107) return std::pair<uint16_t, uint16_t>(31 | 12 << 5 | 127 << 9, 29 | 59 << 5 | 23 << 11);
        // Seconds are halved, so an odd second is stored as the even one before it: 59 becomes 29,
        // which reads back as 58.
        return std::pair<uint16_t, uint16_t>(uint16_t(tm.tm_mday | (tm.tm_mon + 1) << 5 | (year - 1980) << 9),
                                             uint16_t(tm.tm_sec / 2 | tm.tm_min << 5 | tm.tm_hour << 11));
    };
    const char* saved = getenv("TZ");
    // The text is copied because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string keep = saved ? saved : "";
    for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu", "UTC"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // localtime_r is not required to look at TZ by itself, so the new zone is made current
        // here.
        tzset();
        // The times: every change of offset from 2025 to 2028 with the
        // seconds beside it, and times spread from 1975 to 2110.
        std::vector<time_t> times;
        const time_t from = 1735689600;   // 2025-01-01 UTC
        long last = 0;
        // The span is 1464 days, three more than the four years have, so the last hours of 2028
        // are covered in every zone.
        for (time_t t = from; t < from + 4 * 366 * 86400L; t += 3600) {
            struct tm tm {};
            localtime_r(&t, &tm);
            // On the first pass last holds no real offset yet, hence the test against from.
            if (t != from && tm.tm_gmtoff != last) {
                time_t in = t - 3600, out = t;   // the change lies in (in, out]
                // Halves the hour until one second is left. in keeps the old offset and out the
                // new one throughout, so out ends as the first second after the change.
                while (out - in > 1) {
                    const time_t mid = in + (out - in) / 2;
                    struct tm m {};
                    localtime_r(&mid, &m);
                    (m.tm_gmtoff == last ? in : out) = mid;
                }
                // Two seconds to each side give odd and even seconds under both offsets.
                for (time_t d : {-2, -1, 0, 1, 2}) times.push_back(out + d);
            }
            last = tm.tm_gmtoff;
        }
        // A fixed seed gives the same times on each run, so a failure can be repeated.
        uint64_t seed = 7;
        for (int i = 0; i < 150; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            times.push_back(time_t(157766400 + long(seed >> 33) % (4260000000L - 157766400)));
        }
        TempTree tree;
        for (size_t i = 0; i < times.size(); ++i) {
            // The index into times is part of the name because the search returns names in sorted
            // order, where F10 comes before F2.
            const std::string path = tree.Path("F" + std::to_string(i) + ".GAM");
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            // The first entry is the access time, the second the modification time that the search
            // reports.
            const struct timespec ts[2] = {{times[i], 0}, {times[i], 0}};
            ASSERT_EQ(futimens(fd, ts), 0);
            close(fd);
        }
        const Found f = Search(tree.Root() + "/*.gam", 0);
        ASSERT_EQ(f.names.size(), times.size());
        for (size_t i = 0; i < f.names.size(); ++i) {
            // Drops the leading F; stoul stops at the dot, so "F12.GAM" leads back to times[12].
            const time_t t = times[size_t(std::stoul(f.names[i].substr(1)))];
            const auto want = packed(t);
            EXPECT_EQ(f.info[i].fdateLastWrite.packed, want.first) << f.names[i] << " at " << t;
            EXPECT_EQ(f.info[i].ftimeLastWrite.packed, want.second) << f.names[i] << " at " << t;
        }
    }
    // An unset TZ and an empty one mean different zones, so a variable that was not there is
    // removed and not set to "".
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A search lists ".." first, then the names ignoring case, and names equal
// but for case by their bytes: names that share their first eight folded
// characters, that are prefixes of one another, or differ only in case,
// among many that do not.
TEST(DosDirOrder, NamesComeInFoldedOrderThenByBytes) {
    TempTree tree;
    tree.Dir("sub");
    std::vector<std::string> names = {"SAVEGAME1.GAM", "savegame1.gam", "SaveGame10.gam", "savegame2.GAM",
                                      "savegam.gam",   "SAVEGAM",       "s",              "S.GAM",
                                      "a~b.gam",       "A_B.GAM",       "zzzzzzzzz",      "ZZZZZZZZ",
                                      // the bytes beside the capitals, and bytes above ASCII
                                      "@AZ[`az{.GAM",  "@az[`AZ{.gam",  "\xC3\x89" "COLE.GAM", "\xC3\xA9" "cole.gam"};
    // 7919 shares no factor with 1000, so the 300 numbers are all different: N0.GAM, N919.gam,
    // N838.GAM and so on, created out of order.
    for (int i = 0; i < 300; ++i) names.push_back("N" + std::to_string((i * 7919) % 1000) + (i % 2 ? ".gam" : ".GAM"));
    // Pairs such as SAVEGAME1.GAM and savegame1.gam must exist side by side, so the test needs a
    // file system that tells case apart.
    for (const std::string& n : names) tree.File("sub/" + n);
    const Found f = Search(tree.Root() + "/sub/*.*", FILE_DIRECTORY);
    ASSERT_EQ(f.rc, 0);
    std::vector<std::string> want = names;
    auto fold = [](std::string s) {
        // tolower is defined for unsigned char values and EOF, so a byte above ASCII must not
        // arrive as a negative char.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Folded names decide first, and a prefix sorts before the longer name, so ZZZZZZZZ precedes
    // zzzzzzzzz. If they are equal the raw bytes decide: SAVEGAME1.GAM precedes savegame1.gam, as
    // 'S' is the smaller byte.
    std::sort(want.begin(), want.end(), [&](const std::string& a, const std::string& b) {
        const std::string fa = fold(a), fb = fold(b);
        return fa != fb ? fa < fb : a < b;
    });
    want.insert(want.begin(), "..");
    EXPECT_EQ(f.names, want);
}

TEST_F(DirTree, NothingFoundAndMissingDirectoriesAreTold) {
    EXPECT_EQ(Search(t.Root() + "/*.xyz", 0).rc, ERROR_NO_MORE_FILES);
    // KRV exists but is empty, and without FILE_DIRECTORY its ".." does not count as a match; that
    // is a different answer from a directory that is missing.
    EXPECT_EQ(Search(t.Root() + "/KRV/*.*", 0).rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(Search(t.Root() + "/nowhere/*.*", FILE_DIRECTORY).rc, ERROR_PATH_NOT_FOUND);
    // A plain file in the place of a directory is reported like a missing path.
    EXPECT_EQ(Search(t.Root() + "/README/*.*", FILE_DIRECTORY).rc, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Search("relative/*.*", 0).rc, ERROR_PATH_NOT_FOUND);
    FILEFINDBUF buf;
    uint16_t count = 1;
    // None of the searches above started, so 77 belongs to no open search.
    EXPECT_NE(DosFindNext(77, &buf, sizeof buf, &count), 0);
    EXPECT_NE(DosFindClose(77), 0);
}

TEST_F(DirTree, TheRootHasNoParent) {
    Found f = Search("/*.*", FILE_DIRECTORY);
    ASSERT_EQ(f.rc, 0);
    // Rules out ".." and hidden names alike.
    for (const std::string& n : f.names) EXPECT_NE(n[0], '.') << n;
    EXPECT_NE(AsSet(f.names).count("tmp"), 0u);
}

// The hook and the static variables are set in a child process, so they do not carry over into
// other tests.
TEST_F(DirTree, FaultHookFailsTheSearch) {
    InChild([&] {
        // The hook is a plain function pointer, so its lambda cannot capture; what it needs has to
        // be static.
        static std::string target;
        target = t.Root() + "/";
        struct Case {
            int err;
            uint16_t code;
        };
        const Case cases[] = {{EIO, ERROR_GEN_FAILURE}, {ENXIO, ERROR_NOT_READY},
                              {EACCES, ERROR_ACCESS_DENIED}};
        for (const Case& c : cases) {
            static int err;
            err = c.err;
            DosSetFaultHook([](const char* op, const char* path) {
                // The hook answers with an errno value, and 0 lets the operation go ahead. The
                // directory is compared with its trailing slash.
                return std::strcmp(op, "find") == 0 && target == path ? err : 0;
            });
            EXPECT_EQ(Search(t.Root() + "/*.*", FILE_DIRECTORY).rc, c.code);
            // The same hook leaves another directory readable; ".." alone makes this search
            // succeed.
            EXPECT_EQ(Search(t.Root() + "/KRV/*.*", FILE_DIRECTORY).rc, 0);
        }
        DosSetFaultHook(nullptr);
        EXPECT_EQ(Search(t.Root() + "/*.*", FILE_DIRECTORY).rc, 0);
    });
}

TEST_F(DirTree, RemovedStartDirectoryGivesWayToItsNearestAncestor) {
    InChild([&] {
        t.Dir("KRV/deep");
        DosSetStartDir(t.Path("KRV/deep").c_str());
        ASSERT_EQ(rmdir(t.Path("KRV/deep").c_str()), 0);
        char buf[256];
        uint16_t len = sizeof buf;
        ASSERT_EQ(DosQCurDir(1, buf, &len), 0);
        // DosQCurDir gives the path without a slash at either end, while Relative() ends in one,
        // so one is added for the comparison.
        EXPECT_EQ(std::string(buf) + "/", t.Relative() + "KRV/");
        // A plain file where the directory was counts as gone too.
        t.File("KRV/deep");
        // len is both the room offered and the length returned, so it must be restored before the
        // next call.
        len = sizeof buf;
        ASSERT_EQ(DosQCurDir(1, buf, &len), 0);
        EXPECT_EQ(std::string(buf) + "/", t.Relative() + "KRV/");
        ASSERT_EQ(unlink(t.Path("KRV/deep").c_str()), 0);
    });
}

TEST(DosDir, OneDriveWhoseDirectoryIsTheStartDirectory) {
    InChild([] {
        uint16_t drive = 0;
        uint32_t map = 0;
        EXPECT_EQ(DosQCurDisk(&drive, &map), 0);
        EXPECT_EQ(drive, 1);
        EXPECT_EQ(map, 1u);
        EXPECT_EQ(DosDriveLetter(1), '/');
        EXPECT_EQ(DosDriveNumber('/'), 1);

        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        char buf[128];
        uint16_t len = sizeof buf;
        // A working directory too long for buf would be refused, so the comparison is made just
        // when it fits with its terminator.
        if (std::strlen(cwd) < sizeof buf) {
            ASSERT_EQ(DosQCurDir(1, buf, &len), 0);
            EXPECT_EQ(std::string("/") + buf, std::string(cwd) == "/" ? "/" : cwd);
        }

        DosSetStartDir("/usr/share/");
        len = sizeof buf;
        // Drive 0 gets the start directory too, like drive 1; the trailing slash given above is
        // gone from the answer.
        ASSERT_EQ(DosQCurDir(0, buf, &len), 0);
        EXPECT_STREQ(buf, "usr/share");
        EXPECT_EQ(len, 9);

        DosSetStartDir("/");
        len = sizeof buf;
        ASSERT_EQ(DosQCurDir(1, buf, &len), 0);
        EXPECT_STREQ(buf, "");

        // Too small a buffer is refused with the length needed.
        DosSetStartDir("/usr/share");
        char tiny[4];
        len = sizeof tiny;
        EXPECT_EQ(DosQCurDir(1, tiny, &len), ERROR_BUFFER_OVERFLOW);
        // The length needed includes the terminating zero: 9 characters and 1. A successful call,
        // as above, reports 9.
        EXPECT_EQ(len, 10);

        len = sizeof buf;
        EXPECT_EQ(DosQCurDir(3, buf, &len), ERROR_NOT_READY);
        DosSetFaultHook([](const char* op, const char*) {
            return std::strcmp(op, "curdir") == 0 ? EIO : 0;
        });
        EXPECT_EQ(DosQCurDir(1, buf, &len), ERROR_GEN_FAILURE);
    });
}

}  // namespace
