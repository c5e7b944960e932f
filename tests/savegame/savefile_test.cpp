// The load's read of a file: the whole file, however the system hands it
// over (short reads, interrupted reads, a size that is out of date), and
// nothing past the largest file a load takes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "savegame/savefile.h"
#include "tools/fixture/fixture.h"

namespace {

// How the faked calls behave: reads of at most this many bytes (0: as
// asked), an EINTR before every read, and the size fstat tells (-1: the
// true one).
size_t g_readMost = 0;
bool g_interrupt = false;
off_t g_statSize = -1;

ssize_t FakeRead(int fd, void* buf, size_t size) {
    static bool interrupted = false;
    if (g_interrupt && !interrupted) {
        interrupted = true;
        errno = EINTR;
        return -1;
    }
    interrupted = false;
    return ::read(fd, buf, g_readMost && size > g_readMost ? g_readMost : size);
}

int FakeFstat(int fd, struct stat* st) {
    const int r = ::fstat(fd, st);
    if (r == 0 && g_statSize >= 0) st->st_size = g_statSize;
    return r;
}

int SysOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const SaveIo kFakeIo = {SysOpen, FakeRead, ::write, ::fsync, ::close, ::rename, ::unlink,
                        FakeFstat, ::stat, ::lstat, ::fchmod, ::fchown, ::link};

struct Way {
    const char* what;
    size_t readMost;
    bool interrupt;
    off_t statSize;
};
const Way kWays[] = {
    {"as the system reads", 0, false, -1},
    {"reads of a byte", 1, false, -1},
    {"reads of 1000 bytes, each interrupted first", 1000, true, -1},
    {"a size of nothing", 0, false, 0},
    {"a size of ten bytes, reads of 4096", 4096, false, 10},
    {"a size of a byte too many, interrupted", 0, true, 59037},
};

void Use(const Way& w) {
    g_readMost = w.readMost;
    g_interrupt = w.interrupt;
    g_statSize = w.statSize;
}

TEST(SaveFile, ALoadReadsTheWholeFileHoweverItIsHandedOver) {
    const std::string path = FixtureTempPath("whole.gam");
    const std::vector<uint8_t> bytes = FixtureBytes(FixtureSampleNew());
    ASSERT_TRUE(FixtureWriteFile(path, bytes));
    for (const Way& w : kWays) {
        Use(w);
        SaveGame g;
        int err = 0;
        ASSERT_EQ(LoadSaveFile(path, 0, kFakeIo, &g, &err), FileOk) << w.what;
        EXPECT_TRUE(g.bytes == bytes) << w.what << ": " << g.bytes.size() << " bytes";
        EXPECT_EQ(g.planets.size(), FixtureSampleNew().planets.size()) << w.what;
        // The change check reads it the same way and finds it unchanged.
        EXPECT_EQ(FileChangedOnDisk(g, kFakeIo, &err), DiskUnchanged) << w.what;
    }
    Use(kWays[0]);
}

// The load into an image it makes itself gives the image the load into a
// given one gives, of either layout, and makes none for a file that fails.
TEST(SaveFile, ALoadIntoAnImageItMakesGivesTheSameImage) {
    const std::string path = FixtureTempPath("made.gam");
    for (const FixtureDesc& desc : {FixtureSampleNew(), FixtureSampleOld(), FixtureDemo()}) {
        ASSERT_TRUE(FixtureWriteFile(path, FixtureBytes(desc)));
        SaveGame given;
        given.planets.resize(3);   // something of an earlier game to make anew
        given.races[0].uTreasury = 7;
        std::unique_ptr<SaveGame> made;
        int err = 0;
        ASSERT_EQ(LoadSaveFile(path, 0, kFakeIo, &given, &err), FileOk);
        ASSERT_EQ(LoadSaveFile(path, 0, kFakeIo, &made, &err), FileOk);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->fileName, given.fileName);
        EXPECT_TRUE(made->bytes == given.bytes);
        EXPECT_EQ(made->uLayout, given.uLayout);
        EXPECT_EQ(made->uPlanetCount, given.uPlanetCount);
        EXPECT_EQ(made->uRaceCount, given.uRaceCount);
        ASSERT_EQ(made->planets.size(), given.planets.size());
        EXPECT_EQ(std::memcmp(made->planets.data(), given.planets.data(), given.planets.size() * sizeof(PlanetRecord)), 0);
        EXPECT_EQ(std::memcmp(made->races, given.races, sizeof given.races), 0);
        EXPECT_TRUE(made->known == given.known);
        EXPECT_TRUE(made->knownAsLoaded == given.knownAsLoaded);
        EXPECT_EQ(std::memcmp(made->techAreaRead, given.techAreaRead, sizeof given.techAreaRead), 0);
        EXPECT_FALSE(ImageDiffers(*made));
    }
    ASSERT_TRUE(FixtureWriteFile(path, std::vector<uint8_t>(10, 0)));
    std::unique_ptr<SaveGame> none;
    int err = 0;
    EXPECT_EQ(LoadSaveFile(path, 0, kFakeIo, &none, &err), FileTooShort);
    EXPECT_EQ(none, nullptr);
}

TEST(SaveFile, NoMoreThanTheLargestFileIsTakenWhateverItsSizeSays) {
    const std::string path = FixtureTempPath("large.gam");
    for (const size_t size : {MaxSaveFileBytes, MaxSaveFileBytes + 1}) {
        const bool tooLong = size > MaxSaveFileBytes;
        ASSERT_TRUE(FixtureWriteFile(path, std::vector<uint8_t>(size, 0)));
        for (const Way& w : {kWays[0], kWays[3], kWays[4]}) {
            Use(w);
            SaveGame g;
            g.fileName = "open";
            int err = 0;
            const FileResult r = LoadSaveFile(path, 0, kFakeIo, &g, &err);
            EXPECT_EQ(r == FileTooLong, tooLong) << size << " bytes, " << w.what << ": " << r;
            if (tooLong) {
                EXPECT_EQ(g.fileName, "open") << "a failed load keeps the game";
            } else {
                EXPECT_EQ(r, FileOk) << w.what;
                EXPECT_EQ(g.bytes.size(), size) << w.what;
            }
        }
    }
    Use(kWays[0]);
}

}  // namespace
