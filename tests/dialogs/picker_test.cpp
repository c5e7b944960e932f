// The file picker in a temporary directory tree: what it lists and in which
// order, the file line, browsing, the returned path, disk errors, and the
// fixed limits (entry array, deep paths, long and odd names).
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/Mem1/mem1.h"
#include "lib/Scr6/scr6.h"
#include "platform/dos.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "tests/dialogs/tree_fixture.h"

namespace {

// On 80 x 25 the picker is 21 x 55 at row 2, column 12; its list is 15 rows
// by 51 columns from row 6, column 14.
constexpr uint16_t kListRow = 6, kListCol = 14, kListRows = 15, kListWidth = 51;
constexpr uint16_t kDirRow = 4, kErrorRow = 5;

const char kPatterns[] = "*.gam;*.bak";

char* g_entries[2560];

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> ListRows() {
    std::vector<std::string> rows;
    for (uint16_t r = 0; r < kListRows; ++r) {
        std::string s = Trim(RowText(uint16_t(kListRow + r), kListCol, kListWidth));
        if (s.empty()) break;
        rows.push_back(s);
    }
    return rows;
}

// The screen row of the list that has the bar, or -1.
int BarRow() {
    for (uint16_t r = 0; r < kListRows; ++r)
        if (MemScrAttr(uint16_t(kListRow + r), kListCol) == ScrAttr(nullptr, AttrSelect)) return r;
    return -1;
}

// The text inside the window on a row, without the blanks around it.
std::string Centred(uint16_t row) {
    std::string s = Trim(MemScrRowText(row).substr(13, 53));
    return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
}

struct Pick {
    bool open = false;   // the keys ran out with the picker still open
    uint16_t rc = 0;
    std::string result;
};

Pick RunPicker(const std::vector<uint16_t>& keys, char** entries = g_entries,
               uint32_t max = 2560) {
    Pick p;
    MemScrQueueKeys(keys);
    try {
        p.rc = ScrPickFile(p.result, kPatterns, "Load File", entries, max);
    } catch (KeysRanOut&) {
        p.open = true;
    }
    return p;
}

std::vector<uint16_t> Downs(int n, std::vector<uint16_t> then) {
    std::vector<uint16_t> k(size_t(n), KeyDown);
    k.insert(k.end(), then.begin(), then.end());
    return k;
}

// Counts the live blocks of the allocation table (entries are released
// through MemFreeData, which names its own module).
long g_live = 0;
void* CountAlloc(size_t n, const char*, unsigned) {
    ++g_live;
    return std::malloc(n);
}
void* CountRealloc(void* b, size_t n, const char*, unsigned) {
    if (!b) ++g_live;
    return std::realloc(b, n);
}
char* CountStrDup(const char* s, const char*, unsigned) {
    ++g_live;
    return strdup(s);
}
void CountFree(void* b, const char*, unsigned) {
    if (b) --g_live;
    std::free(b);
}

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        t.File("SAVE1.GAM", 512, 1994, 1, 6, 14, 3);
        t.File("save2.gam", 1234567, 2003, 11, 30, 0, 15);
        t.File("GAME.BAK", 0, 1999, 12, 31, 12, 0);
        t.File("notes.txt");
        t.File(".hidden.gam");
        t.Dir("KRV");
        t.File("KRV/inner.gam");
        t.Dir(".secret");
        t.Dir("empty");
    }
    void Start() {
        StartScreen();
        DosSetStartDir(t.Root().c_str());
    }
    TempTree t;
};

TEST_F(Picker, OpensOnTheDrivesWithDirectoriesThenFilesPatternByPattern) {
    InChild([&] {
        Start();
        Pick p = RunPicker({});
        ASSERT_TRUE(p.open);
        std::vector<std::string> expect = {
            "[/]",
            "../",
            "empty/",
            "KRV/",
            "SAVE1.GAM          512  01-06-94   2:03pm",
            "save2.gam      1234567  11-30-03  12:15am",
            "GAME.BAK             0  12-31-99  12:00pm",
        };
        EXPECT_EQ(ListRows(), expect);
        EXPECT_EQ(BarRow(), 0);
        EXPECT_EQ(MemScrAttr(kListRow + 1, kListCol), ScrAttr(nullptr, AttrHigh));
        EXPECT_EQ(MemScrAttr(kListRow + 4, kListCol), ScrAttr(nullptr, AttrNormal));
        std::string viewing = "Viewing: /" + t.Relative();
        EXPECT_EQ(RowText(kDirRow, uint16_t(40 - viewing.size() / 2), uint16_t(viewing.size())),
                  viewing);
        EXPECT_EQ(MemScrAttr(kDirRow, 40), ScrAttr(nullptr, AttrHigh));
        Box b = FindBox();
        EXPECT_EQ(b.row, 2);
        EXPECT_EQ(b.col, 12);
        EXPECT_EQ(b.height, 21);
        EXPECT_EQ(b.width, 55);
        EXPECT_NE(MemScrRowText(2).find("Load File"), std::string::npos);
        EXPECT_NE(MemScrRowText(22).find("[select file or <ESC> to abort]"), std::string::npos);
        uint16_t r, c;
        bool visible = true;
        MemScrCursor(&r, &c, &visible);
        EXPECT_FALSE(visible);
    });
}

TEST_F(Picker, ReturnsTheChosenPathOrNothing) {
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t rc;
        std::string rel;
    };
    const Case cases[] = {
        {Downs(4, {'\r'}), 1, "SAVE1.GAM"},
        {Downs(6, {'\r'}), 1, "GAME.BAK"},
        {{KeyEnd, '\r'}, 1, "GAME.BAK"},
        {Downs(4, {27}), 0, ""},
        {Downs(3, {'\r', KeyEnd, '\r'}), 1, "KRV/inner.gam"},
        {Downs(3, {'\r', KeyUp, '\r', KeyEnd, '\r'}), 1, "GAME.BAK"},   // in and out again
        {{'x', KeyLeft, 27}, 0, ""},
    };
    for (const Case& c : cases) {
        InChild([&] {
            Start();
            FillPattern();
            std::vector<uint8_t> before = ScreenBytes();
            g_live = 0;
            MemOps.pfnAlloc = CountAlloc;
            MemOps.pfnRealloc = CountRealloc;
            MemOps.pfnStrDup = CountStrDup;
            MemOps.pfnFree = CountFree;
            Pick p = RunPicker(c.keys);
            ASSERT_FALSE(p.open);
            EXPECT_EQ(p.rc, c.rc);
            EXPECT_EQ(p.result, c.rc ? t.Path(c.rel) : "");
            EXPECT_EQ(ScreenBytes(), before) << "the picker did not restore the screen";
            // Only the remembered directory is still allocated.
            EXPECT_LE(g_live, 1);
            EXPECT_EQ(TonesOf(123), c.keys[0] == 'x' ? 2u : 0u);
        });
    }
}

TEST_F(Picker, ParentLeadsBackAndTheSelectionKeepsItsIndex) {
    InChild([&] {
        Start();
        // Into KRV (index 3), which lists [/], ../, inner.gam: the bar stays
        // on index 3's place, cut to the last entry.
        Pick p = RunPicker(Downs(3, {'\r'}));
        ASSERT_TRUE(p.open);
        EXPECT_EQ(Centred(kDirRow), "Viewing: /" + t.Relative() + "KRV/");
        EXPECT_EQ(ListRows().size(), 3u);
        EXPECT_EQ(BarRow(), 2);
        // Back up; the next call starts where this one ended.
        MemScrQueueKeys({KeyDown, '\r'});
        try {
            std::string ignored;
            ScrPickFile(ignored, kPatterns, "Load File", g_entries, 2560);
        } catch (KeysRanOut&) {
        }
        EXPECT_EQ(Centred(kDirRow), "Viewing: /" + t.Relative());
        EXPECT_EQ(BarRow(), 1);
    });
}

TEST_F(Picker, ParentStepsUpOneDirectoryAtATimeToTheRoot) {
    InChild([&] {
        Start();
        std::string rel = t.Relative();   // e.g. "tmp/quib-dialogs-x/"
        // "../" is entry 1 while not at the root.
        std::vector<uint16_t> keys = {KeyDown, '\r'};
        Pick p = RunPicker(keys);
        ASSERT_TRUE(p.open);
        EXPECT_EQ(Centred(kDirRow), "Viewing: /" + rel.substr(0, rel.find('/') + 1));
        MemScrQueueKeys({KeyDown, '\r'});
        try {
            std::string ignored;
            ScrPickFile(ignored, kPatterns, "Load File", g_entries, 2560);
        } catch (KeysRanOut&) {
        }
        EXPECT_EQ(Centred(kDirRow), "Viewing: /");
        std::vector<std::string> rows = ListRows();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0], "[/]");
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_NE(rows[i][0], '.') << rows[i];
    });
}

TEST_F(Picker, EmptyDirectoryListsDrivesAndParent) {
    InChild([&] {
        Start();
        Pick p = RunPicker(Downs(2, {'\r'}));
        ASSERT_TRUE(p.open);
        EXPECT_EQ(ListRows(), (std::vector<std::string>{"[/]", "../"}));
        EXPECT_EQ(BarRow(), 1);
    });
}

// The fault hook's answer for searches of one directory.
std::string g_faultDir;
int g_faultErr = 0;
int FindFault(const char* op, const char* path) {
    return std::strcmp(op, "find") == 0 && g_faultDir == path ? g_faultErr : 0;
}
int CurDirFault(const char* op, const char*) {
    return std::strcmp(op, "curdir") == 0 ? g_faultErr : 0;
}

TEST_F(Picker, UnreadableDirectoryShowsTheErrorAndOnlyTheDrives) {
    struct Case {
        int err;
        const char* text;
    };
    const Case cases[] = {
        {EIO, "General Disk Failure"},
        {ENXIO, "Drive Not Ready"},
        {EACCES, "Unknown Disk Error"},
        {ENOENT, "Unknown Disk Error"},
    };
    for (const Case& c : cases) {
        InChild([&] {
            Start();
            g_faultDir = t.Path("KRV/");
            g_faultErr = c.err;
            DosSetFaultHook(FindFault);
            Pick p = RunPicker(Downs(3, {'\r'}));
            ASSERT_TRUE(p.open);
            EXPECT_EQ(Centred(kErrorRow), c.text);
            EXPECT_EQ(ListRows(), std::vector<std::string>{"[/]"});
            EXPECT_EQ(BarRow(), 0);

            // The error outlives the call: the next picker shows only the
            // drives until one is chosen; choosing the drive clears it.
            MemScrQueueKeys({27});
            std::string out;
            EXPECT_EQ(ScrPickFile(out, kPatterns, "Load File", g_entries, 2560), 0);
            DosSetFaultHook(nullptr);
            MemScrQueueKeys({});
            try {
                ScrPickFile(out, kPatterns, "Load File", g_entries, 2560);
            } catch (KeysRanOut&) {
            }
            EXPECT_EQ(ListRows(), std::vector<std::string>{"[/]"});
            EXPECT_EQ(Centred(kErrorRow), c.text);
            MemScrQueueKeys({'\r'});
            try {
                ScrPickFile(out, kPatterns, "Load File", g_entries, 2560);
            } catch (KeysRanOut&) {
            }
            EXPECT_EQ(Centred(kErrorRow), "");
            EXPECT_EQ(ListRows().size(), 7u);
            EXPECT_EQ(Centred(kDirRow), "Viewing: /" + t.Relative());
            EXPECT_EQ(BarRow(), 1);   // the first item after the drives
        });
    }
}

TEST_F(Picker, DriveWhoseDirectoryCannotBeReadFallsBackToTheRoot) {
    InChild([&] {
        Start();
        g_faultErr = ENXIO;
        DosSetFaultHook(CurDirFault);
        // The opening asked already; now the drive is chosen again.
        Pick p = RunPicker({'\r'});
        ASSERT_TRUE(p.open);
        EXPECT_EQ(TonesOf(700), 1u);
        EXPECT_EQ(Centred(kErrorRow), "Drive Not Ready");
        EXPECT_EQ(Centred(kDirRow), "Viewing: /");
        EXPECT_EQ(ListRows(), std::vector<std::string>{"[/]"});
    });
}

// More files than the caller's array holds are all listed: none is dropped
// for want of room, and nothing is written past the caller's array.
TEST_F(Picker, ManyFilesAreAllListedBeyondTheCallersArray) {
    InChild([&] {
        Start();
        for (int i = 0; i < 5000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "empty/f%04d.gam", i);
            t.File(name);
        }
        Pick p = RunPicker(Downs(2, {'\r', KeyEnd}));
        ASSERT_TRUE(p.open);
        std::vector<std::string> rows = ListRows();
        ASSERT_EQ(rows.size(), kListRows);
        EXPECT_EQ(rows.back().substr(0, 9), "f4999.gam");
        EXPECT_EQ(BarRow(), kListRows - 1);

        // A small array with guards after it.
        char* small[12];
        small[10] = reinterpret_cast<char*>(0x1111);
        small[11] = reinterpret_cast<char*>(0x2222);
        Pick q = RunPicker({KeyEnd, '\r'}, small, 10);
        EXPECT_FALSE(q.open);
        EXPECT_EQ(q.rc, 1);
        EXPECT_EQ(q.result, t.Path("empty/f4999.gam"));
        EXPECT_EQ(small[10], reinterpret_cast<char*>(0x1111));
        EXPECT_EQ(small[11], reinterpret_cast<char*>(0x2222));
    });
}

// Empty files empty/f00000.gam .. in the tree, made without the fixture's
// dates: quick enough for tens of thousands.
void EmptyFiles(const TempTree& t, int n) {
    for (int i = 0; i < n; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "%s/empty/f%05d.gam", t.Root().c_str(), i);
        int fd = open(name, O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
}

// More entries than a 16-bit index numbers are all listed and all within
// reach: End shows and Enter chooses the last, and the entry PgDn reaches
// past 32767 is the file at that place of the listing.
TEST_F(Picker, EveryEntryOfAHugeDirectoryIsListedAndCanBeChosen) {
    InChild([&] {
        Start();
        EmptyFiles(t, 40000);
        Pick p = RunPicker(Downs(2, {'\r', KeyEnd}));
        ASSERT_TRUE(p.open);
        EXPECT_EQ(ListRows().back().substr(0, 10), "f39999.gam");
        EXPECT_EQ(BarRow(), kListRows - 1);
        EXPECT_EQ(Centred(kErrorRow), "");

        // The picker opens on the directory again, the bar on the drive.
        Pick q = RunPicker({KeyEnd, '\r'});
        EXPECT_FALSE(q.open);
        EXPECT_EQ(q.rc, 1);
        EXPECT_EQ(q.result, t.Path("empty/f39999.gam"));

        // 2200 pages of 15 from the drive: entry 33000, two entries above the files.
        std::vector<uint16_t> pages(2200, KeyPgDn);
        pages.push_back('\r');
        Pick r = RunPicker(pages);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.result, t.Path("empty/f32998.gam"));
    });
}

// Allocation failures while listing: the entries that could be kept are
// listed, and the listing says that it is incomplete; the next listing
// clears the notice.
int g_allocsLeft = 0;
void* FailingAlloc(size_t n, const char* module, unsigned) {
    // The picker's own blocks (its file lines) run out; the screen's do not.
    if (std::strcmp(module, "Scr6") == 0 && g_allocsLeft-- <= 0) return nullptr;
    return std::malloc(n);
}
void* FailingGrowth(void* b, size_t n, const char*, unsigned) {
    return n >= 2048 * sizeof(char*) ? nullptr : std::realloc(b, n);
}

TEST_F(Picker, AListingCutShortByMemorySaysSo) {
    struct Case {
        const char* what;
        bool growth;        // the picker's own array cannot be had, else a file line
        const char* last;   // the last line listed
    };
    const Case cases[] = {
        {"array", true, "f2557.gam"},   // the caller's 2560, two above the files
        {"entry", false, "f0999.gam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InChild([&] {
            Start();
            for (int i = 0; i < 3000; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "empty/f%04d.gam", i);
                t.File(name);
            }
            ASSERT_TRUE(RunPicker(Downs(2, {'\r'})).open);
            // The next call lists the remembered directory straight away.
            const MemTable plain = MemOps;
            if (c.growth) {
                MemOps.pfnRealloc = FailingGrowth;
            } else {
                g_allocsLeft = 1000;
                MemOps.pfnAlloc = FailingAlloc;
            }
            Pick p = RunPicker({KeyEnd});
            MemOps = plain;
            ASSERT_TRUE(p.open);
            EXPECT_EQ(Centred(kErrorRow), "Out of memory: not every entry is listed");
            EXPECT_EQ(ListRows().back().substr(0, 9), c.last);
            Pick q = RunPicker({KeyHome, '\r'});   // back to the drive: the few entries of the top
            ASSERT_TRUE(q.open);
            EXPECT_EQ(Centred(kErrorRow), "");
        });
    }
}

TEST_F(Picker, DeepPathWorksAndItsLineStaysInTheWindow) {
    InChild([&] {
        StartScreen();
        std::string rel;
        for (int i = 0; i < 6; ++i) {
            rel += std::string(55, char('a' + i)) + "/";
            t.Dir(rel);
        }
        t.File(rel + "deep.gam");
        ASSERT_GT(t.Path(rel).size(), 300u);
        DosSetStartDir(t.Path(rel).c_str());
        FillPattern();
        std::vector<uint8_t> before = ScreenBytes();
        Pick p = RunPicker({});
        ASSERT_TRUE(p.open);
        std::string line = MemScrRowText(kDirRow);
        // Outside the window nothing changed; the frame is whole.
        for (uint16_t c = 0; c < 12; ++c) EXPECT_EQ(uint8_t(line[c]), before[(kDirRow * 80 + c) * 2]);
        for (uint16_t c = 67; c < 80; ++c) EXPECT_EQ(uint8_t(line[c]), before[(kDirRow * 80 + c) * 2]);
        EXPECT_EQ(uint8_t(line[12]), 0xBA);
        EXPECT_EQ(uint8_t(line[66]), 0xBA);
        std::string shown = Trim(line.substr(13, 53));
        EXPECT_EQ(shown, "Viewing: ..." + std::string(40, 'f') + "/");
        EXPECT_EQ(ListRows()[2].substr(0, 8), "deep.gam");

        MemScrQueueKeys({KeyDown, KeyDown, '\r'});
        std::string result;
        EXPECT_EQ(ScrPickFile(result, kPatterns, "Load File", g_entries, 2560), 1);
        EXPECT_EQ(result, t.Path(rel + "deep.gam"));
    });
}

TEST_F(Picker, NamesComeBackWholeAndAreShownAsTheyAre) {
    InChild([&] {
        Start();
        const std::string longName = "a_savegame_name_much_longer_than_twelve.gam";
        t.File("KRV/" + longName, 99);
        t.File("KRV/esc\x1b[31m.gam");
        t.File("KRV/at\\@1Fsign.gam");
        t.File("KRV/two  blanks .gam");
        Pick p = RunPicker(Downs(3, {'\r'}));
        ASSERT_TRUE(p.open);
        std::vector<std::string> rows = ListRows();
        ASSERT_EQ(rows.size(), 7u);
        // Sorted as the directory search gives them: ignoring case.
        // The line is longer than the list is wide: it is cut there.
        EXPECT_EQ(rows[2], longName);
        // Names longer than 12 are not cut; the tail follows them.
        EXPECT_EQ(rows[6], "two  blanks .gam         0  02-03-01   4:05am");
        EXPECT_EQ(rows[3].substr(0, 14), "at\\@1Fsign.gam");
        EXPECT_EQ(rows[4].substr(0, 12), "esc\x1b[31m.gam");
        // The bar (the index chosen before) runs the whole row: the escape
        // in the name switched nothing.
        uint8_t bar = ScrAttr(nullptr, AttrSelect);
        for (uint16_t c = 0; c < kListWidth; ++c)
            EXPECT_EQ(MemScrAttr(kListRow + 3, uint16_t(kListCol + c)), bar) << "column " << c;

        struct Case {
            int downs;
            std::string name;
        };
        const Case cases[] = {{2, longName}, {4, "esc\x1b[31m.gam"}, {6, "two  blanks .gam"}};
        for (const Case& c : cases) {
            MemScrQueueKeys(Downs(c.downs, {'\r'}));
            std::string result;
            // The picker remembers KRV; its list starts at the drive.
            EXPECT_EQ(ScrPickFile(result, kPatterns, "Load File", g_entries, 2560), 1);
            EXPECT_EQ(result, t.Path("KRV/" + c.name));
        }
    });
}

}  // namespace
