// The game image: layout detection, the race count, loading and saving both
// layouts byte for byte, technologies written back consistently, short files,
// claims beyond the model and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/savegame/image_support.h"

namespace {

class ImageTest : public ::testing::Test {
protected:
    // Writes the description to a fresh file and returns its path.
    std::string Make(const FixtureDesc& s, const std::string& name = "save.gam") {
        std::string path = FixtureTempPath(name);
        EXPECT_TRUE(FixtureWrite(path, s));
        return path;
    }
};

FixtureDesc Planets(uint16_t layout, std::vector<uint16_t> owners) {
    FixtureDesc s;
    s.layout = layout;
    for (size_t i = 0; i < owners.size(); ++i)
        s.planets.push_back({"P" + std::to_string(i), owners[i], {{PlFactories, uint16_t(10 + i)}}});
    return s;
}

// ---------------------------------------------------------------- detection

TEST_F(ImageTest, DetectsTheLayoutFromTheCountWordsAndTheLength) {
    struct Case {
        const char* what;
        uint16_t option;
        uint16_t atOld, atNew;
        size_t length;
        uint16_t layout, count;
    } cases[] = {
        {"galaxy size at 58048", 0, 48, 500, NewFileLength, LayoutOld, 48},
        {"galaxy size, other word odd, short", 0, 24, 7, 58100, LayoutOld, 24},
        {"no galaxy size at 58048", 0, 49, 30, NewFileLength, LayoutNew, 30},
        {"both sizes, 1.2 length", 0, 48, 24, NewFileLength, LayoutNew, 24},
        {"both sizes, 108 and 70", 0, 108, 70, NewFileLength, LayoutNew, 70},
        {"both sizes, other length", 0, 48, 24, NewFileLength + 1, LayoutOld, 48},
        {"both sizes, 1.0 length", 0, 70, 24, FixtureOldLength, LayoutOld, 70},
        {"forced old, odd word", 1, 49, 24, NewFileLength, LayoutOld, 49},
        {"forced new, size at 58048", 2, 48, 70, NewFileLength, LayoutNew, 70},
        {"new count above 108 is cut", 0, 3, 300, NewFileLength, LayoutNew, 108},
        {"forced old count above 108 is cut", 1, 4000, 24, NewFileLength, LayoutOld, 108},
    };
    for (const Case& c : cases) {
        FixtureDesc s;
        s.countOld = c.atOld;
        s.countNew = c.atNew;
        s.length = c.length;
        uint16_t layout = 77, count = 77;
        EXPECT_TRUE(DetectLayout(FixtureBytes(s), c.option, &layout, &count)) << c.what;
        EXPECT_EQ(layout, c.layout) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
}

TEST_F(ImageTest, AFileTooShortForTheCountWordIsRefused) {
    struct Case {
        uint16_t option;
        size_t length;
    } cases[] = {{0, 0}, {0, 100}, {0, FileCountOld + 1}, {1, FileCountOld + 1},
                 {2, FileCountNew + 1}, {0, FileCountNew}};
    for (const Case& c : cases) {
        FixtureDesc s;
        s.countOld = 49;   // not a size: automatic detection goes on to 58070
        s.length = c.length;
        uint16_t layout = 0, count = 48;
        EXPECT_FALSE(DetectLayout(FixtureBytes(s), c.option, &layout, &count)) << c.length;
        EXPECT_EQ(count, 0) << c.length;
        SaveGame g;
        EXPECT_EQ(ReadImage(g, FixtureBytes(s), c.option), ReadTooShort) << c.length;
        EXPECT_TRUE(g.planets.empty());
        EXPECT_EQ(g.uPlanetCount, 0);
    }
}

// ---------------------------------------------------------------- race count

TEST_F(ImageTest, RaceCountIsOnePastTheHighestOwnerAndAtMostSix) {
    struct Case {
        std::vector<uint16_t> owners;
        uint16_t races;
    } cases[] = {
        {{0, 3, OwnerNobody, 0}, 4},
        {{OwnerNobody, OwnerNobody}, 1},
        {{}, 1},
        {{2, 8, 300}, 3},   // 8 and above do not count
        {{6}, 6},           // a seventh race has no block
        {{1, 7}, 6},
    };
    for (const Case& c : cases) {
        std::vector<PlanetRecord> p(c.owners.size());
        for (size_t i = 0; i < p.size(); ++i) SetPlanetWord(p[i], PlOwner, c.owners[i]);
        EXPECT_EQ(RaceCount(p), c.races);
    }
}

// ---------------------------------------------------------------- round trips

TEST_F(ImageTest, LoadAndSaveWithoutEditsLeavesEveryByte) {
    for (const FixtureDesc& s : {FixtureDemo(), FixtureSampleNew(), FixtureSampleOld()}) {
        std::string path = Make(s);
        std::vector<uint8_t> before = FixtureReadFile(path);
        Image im = LoadImage(path);
        ASSERT_EQ(im.layout, s.layout);
        ASSERT_EQ(im.g.planets.size(), s.planets.size());
        ASSERT_TRUE(SaveImage(path, im));
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");

        // In any order of the array every record goes back to its own slot.
        std::reverse(im.g.planets.begin(), im.g.planets.end());
        std::rotate(im.g.planets.begin(), im.g.planets.begin() + 5, im.g.planets.end());
        ASSERT_TRUE(SaveImage(path, im));
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
    }
}

TEST_F(ImageTest, TheDemoLoadsAsABelievableGalaxy) {
    std::string path = FixtureTempPath("demo.gam");
    ASSERT_TRUE(FixtureWrite(path, FixtureDemo()));
    EXPECT_EQ(FixtureReadFile(path).size(), size_t{NewFileLength});
    Image im = LoadImage(path);
    EXPECT_EQ(im.layout, LayoutNew);
    EXPECT_EQ(im.g.planets.size(), 48u);
    EXPECT_EQ(im.races, 6);
    std::vector<int> colonies(6), nobody(1);
    for (const PlanetRecord& p : im.g.planets) {
        uint16_t owner = PlanetWord(p, PlOwner);
        if (owner == OwnerNobody) ++nobody[0];
        else if (owner < 6) ++colonies[owner];
        EXPECT_GT(std::strlen(reinterpret_cast<const char*>(p.bytes)), 2u);
        EXPECT_LT(std::strlen(reinterpret_cast<const char*>(p.bytes)), 10u);
    }
    for (int r = 0; r < 6; ++r) {
        EXPECT_GE(colonies[r], 3) << r;
        EXPECT_GE(im.g.races[r].uDesignCount, 3) << r;
        uint16_t ships = 0, known = 0;
        for (uint16_t slot = 0; slot < 48; ++slot)
            for (uint16_t d = 0; d < im.g.races[r].uDesignCount; ++d) ships += *FleetWord(im.g, r, slot, d);
        for (uint16_t k = 0; k < TechFieldCount; ++k) known += uint16_t(KnownIds(im.g, r, k).size());
        EXPECT_GT(ships, 0) << r;
        EXPECT_GT(known, 30) << r;
        EXPECT_GT(DesignWord(im.g.races[r].designs[0], SdCost), 0) << r;
    }
    EXPECT_GT(nobody[0], 10);
}

TEST_F(ImageTest, EditsReachExactlyTheirBytes) {
    FixtureDesc s = FixtureSampleNew();
    std::string path = Make(s);
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    std::sort(im.g.planets.begin(), im.g.planets.end(),
              [](const PlanetRecord& a, const PlanetRecord& b) { return PlanetWord(a, PlStar) < PlanetWord(b, PlStar); });
    PlanetRecord* p3 = nullptr;
    for (PlanetRecord& p : im.g.planets)
        if (p.uSlot == 3) p3 = &p;
    SetPlanetWord(*p3, PlFactories, 0x1234);
    *FleetWord(im.g, 1, 3, 0) = 0x0777;
    SetDesignWord(im.g.races[0].designs[1], SdArmor, 0x0009);
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    std::vector<size_t> want = {3 * PlanetBytes + PlFactories, 3 * PlanetBytes + PlFactories + 1,
                                FileFleet + RaceStride + 3 * 24 + 0, FileFleet + RaceStride + 3 * 24 + 1,
                                FileDesigns + DesignBytes + SdArmor};
    EXPECT_EQ(FixtureDiff(before, after), want) << FixtureDiffText(before, after);
}

// ---------------------------------------------------------------- technologies

// Checks that counts, levels and lists of every race agree with the flags:
// the count is the number known, the level word follows the game's rule,
// and the list holds exactly the known ids.
void ExpectFieldAgrees(const SaveGame& g, const std::vector<uint8_t>& b, uint16_t r, uint16_t k) {
        {
            std::vector<uint8_t> want = KnownIds(g, r, k);
            uint16_t n = FixtureWordAt(b, FileTechCount + r * RaceStride + 2 * k);
            uint16_t level = FixtureWordAt(b, FileHighestTech + r * RaceStride + 2 * k);
            size_t list = FileTechList + r * DesignStride + k * TechListBytes;
            ASSERT_EQ(n, want.size()) << "race " << r << " field " << k;
            EXPECT_EQ(level, TechLevel(n, want.empty() ? 0 : want.back())) << "race " << r << " field " << k;
            std::vector<uint8_t> got(b.begin() + list, b.begin() + list + n);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << "race " << r << " field " << k;
        }
}

TEST_F(ImageTest, TheLevelWordFollowsTheGamesRule) {
    struct Case {
        uint16_t known, highest, level;
    } cases[] = {
        {0, 0, 0}, {1, 27, 27}, {1, 1, 1}, {12, 27, 32}, {2, 2, 2}, {2, 1, 1},   // 1 + 2 - 2
        {3, 50, 42}, {40, 50, 79}, {60, 50, 99}, {2, 6, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(TechLevel(c.known, c.highest), c.level) << c.known << " " << c.highest;
}

TEST_F(ImageTest, AFieldAsLoadedIsLeftAsItIsAndAChangedOneKeepsTheFileOrder) {
    FixtureDesc s = FixtureSampleNew();
    s.races[0].tech[5] = {4, 1, 3, 2};   // the game's order; 3 is no weapon
    s.races[0].techHighest[5] = 7;       // a level word, not an id
    s.races[1].tech[0] = {4, 200, 1};    // 200 is negative as a signed byte
    s.races[1].techHighest[0] = 9;
    std::string path = Make(s);
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    EXPECT_TRUE(IdKnown(im.g, 0, 5, 2));
    EXPECT_TRUE(IdKnown(im.g, 1, 0, 4));
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");

    // Race 0 learns weapon 5 and forgets 1: the ids known before keep their
    // places, the unknown byte goes, the new id follows.
    SetIdKnown(im.g, 0, 5, 5, true);
    SetIdKnown(im.g, 0, 5, 1, false);
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    ExpectFieldAgrees(im.g, after, 0, 5);
    const size_t weapons = FileTechList + 5 * TechListBytes;
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + weapons, after.begin() + weapons + 3),
              (std::vector<uint8_t>{4, 2, 5}));
    EXPECT_EQ(FixtureWordAt(after, FileTechCount + 2 * 5), 3);
    EXPECT_EQ(FixtureWordAt(after, FileHighestTech + 2 * 5), 6);   // 5 + 3 - (0 + 2)
    // Only the list's used bytes and its two words changed; race 1 kept its
    // stale words and its unknown id.
    for (size_t off : FixtureDiff(before, after)) {
        bool list = off >= weapons && off < weapons + 3;
        bool word = off == FileTechCount + 10 || off == FileTechCount + 11 || off == FileHighestTech + 10 ||
                    off == FileHighestTech + 11;
        EXPECT_TRUE(list || word) << off;
    }
}

TEST_F(ImageTest, ChangedFlagsAreWrittenAsConsistentListsWithinTheirSixtyBytes) {
    FixtureDesc s = FixtureDemo();
    // A count past the field's 60 bytes reads on into the next list.
    s.races[2].techCount[0] = 62;
    s.races[2].tech[1] = {1, 3};
    std::string path = Make(s);
    Image im = LoadImage(path);
    EXPECT_TRUE(IdKnown(im.g, 2, 0, 1));
    // Every weapon for race 0, nothing at all for race 4; race 2 forgets
    // construction 3.
    for (uint16_t e = 0; TechCatalogue[5].pEntries[e].pszName; ++e) SetTechKnown(im.g, 0, 5, e, true);
    for (uint16_t k = 0; k < TechFieldCount; ++k)
        for (uint16_t e = 0; TechCatalogue[k].pEntries[e].pszName; ++e) SetTechKnown(im.g, 4, k, e, false);
    SetIdKnown(im.g, 2, 1, 3, false);
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    ExpectFieldAgrees(im.g, after, 0, 5);
    for (uint16_t k = 0; k < TechFieldCount; ++k) ExpectFieldAgrees(im.g, after, 4, k);
    ExpectFieldAgrees(im.g, after, 2, 1);
    EXPECT_EQ(FixtureWordAt(after, FileTechCount + 10), 48);
    // Race 2's construction list is its own again.
    size_t list = FileTechList + 2 * DesignStride + TechListBytes;
    EXPECT_EQ(FixtureWordAt(after, FileTechCount + 2 * RaceStride + 2), 1);
    EXPECT_EQ(after[list], 1);
    // After the list of 48 weapons the field's remaining bytes are untouched.
    std::vector<uint8_t> before = FixtureBytes(s);
    size_t weapons = FileTechList + 5 * TechListBytes;
    for (size_t i = 48; i < TechListBytes; ++i) EXPECT_EQ(after[weapons + i], before[weapons + i]) << i;
}

TEST_F(ImageTest, ACountOfThousandsReadsTheListOnToTheEndOfTheFile) {
    std::vector<uint8_t> b = FixtureBytes(FixtureDemo());
    // Race 0's computers claim 65535 ids: the read goes on to the file's end.
    // Computer 49 is only in the last byte, computer 45 nowhere.
    b[FileTechCount] = 0xFF;
    b[FileTechCount + 1] = 0xFF;
    for (size_t i = FileTechList; i < b.size(); ++i)
        if (b[i] == 49 || b[i] == 45) b[i] = 0;
    b.back() = 49;
    SaveGame g;
    ASSERT_EQ(ReadImage(g, b, 0), ReadOk);
    ASSERT_EQ(g.uLayout, LayoutNew);
    EXPECT_TRUE(IdKnown(g, 0, 0, 49));
    EXPECT_FALSE(IdKnown(g, 0, 0, 45));
    std::vector<uint8_t> saved;
    ASSERT_EQ(ImageBytes(g, &saved), WriteOk);
    EXPECT_EQ(saved, b);

    // Learning 45 writes the known ids in the file's order, 45 last.
    SetIdKnown(g, 0, 0, 45, true);
    ASSERT_EQ(ImageBytes(g, &saved), WriteOk);
    const std::vector<uint8_t> want = KnownIds(g, 0, 0);
    const uint16_t n = FixtureWordAt(saved, FileTechCount);
    ASSERT_EQ(n, want.size());
    std::vector<uint8_t> got(saved.begin() + FileTechList, saved.begin() + FileTechList + n);
    EXPECT_EQ(got.back(), 45);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------- stale data and short files

TEST_F(ImageTest, AShortFileIsRefusedAndItsBytesStayAsTheyAre) {
    // Cuts inside race 0's technology counts, inside its fleet table, inside
    // race 1's designs, and just before race 3's technology lists end: each
    // file lacks its count word, so it is no save.
    const size_t cuts[] = {FileTechCount + 5, FileFleet + 1106, FileDesigns + DesignStride + 100,
                           FileTechList + 3 * DesignStride + 300};
    for (size_t cut : cuts) {
        Image full = LoadImage(Make(FixtureDemo(), "full.gam"));
        ASSERT_EQ(full.result, ReadOk);
        FixtureDesc s = FixtureSampleNew();
        s.length = cut;
        std::string path = Make(s, "short.gam");
        std::vector<uint8_t> before = FixtureReadFile(path);
        Image im = LoadImage(path, 2);
        EXPECT_EQ(im.result, ReadTooShort);
        ASSERT_EQ(im.g.planets.size(), 0u);
        ASSERT_EQ(im.races, 1);
        for (const RaceBlock& b : im.g.races) EXPECT_EQ(b.uDesignBytesRead + b.uFleetBytesRead, 0);
        EXPECT_EQ(FleetWord(im.g, 0, 0, 0), nullptr);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageBytes(im.g, &bytes), WriteOk);
        EXPECT_EQ(FixtureDiffText(before, bytes), "") << "cut at " << cut;
    }
}

TEST_F(ImageTest, ALayoutZeroLoadAfterALayoutTwoLoadLeavesNoDesigns) {
    Image demo = LoadImage(Make(FixtureDemo(), "demo.gam"));
    ASSERT_GT(demo.g.races[0].uDesignCount, 0);
    FixtureDesc s = FixtureSampleOld();
    std::string path = Make(s, "old.gam");
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    EXPECT_EQ(im.layout, LayoutOld);
    for (const RaceBlock& b : im.g.races) EXPECT_EQ(b.uDesignCount, 0);
    EXPECT_EQ(FleetWord(im.g, 0, 0, 0), nullptr);
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
}

// ---------------------------------------------------------------- bounds

TEST_F(ImageTest, ClaimsBeyondTheModelStayInsideTheTables) {
    FixtureDesc s = Planets(LayoutNew, {0, 7, 6, OwnerNobody});
    s.races.resize(6);
    s.races[0].designs = {{"A", {}}, {"B", {}}};
    s.races[0].designCount = 200;
    s.races[1].designCount = 7;
    std::string path = Make(s);
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    EXPECT_EQ(im.races, 6);
    EXPECT_EQ(im.g.races[0].uDesignCount, 6);
    EXPECT_EQ(im.g.races[1].uDesignCount, 6);
    EXPECT_EQ(FleetWord(im.g, 0, MaxPlanetSlots, 0), nullptr);
    EXPECT_EQ(FleetWord(im.g, 0, 0, DesignMax), nullptr);
    EXPECT_EQ(FleetWord(im.g, RaceMax, 0, 0), nullptr);
    EXPECT_NE(FleetWord(im.g, 5, MaxPlanetSlots - 1, DesignMax - 1), nullptr);
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");

    // A count past 108 never reads records over the race area.
    FixtureDesc big = Planets(LayoutNew, std::vector<uint16_t>(110, 0));
    big.countNew = 200;
    Image bi = LoadImage(Make(big, "big.gam"));
    EXPECT_EQ(bi.g.planets.size(), 108u);
    EXPECT_EQ(bi.count, 108);

    // Words outside a record read as 0 and are not written.
    PlanetRecord p{};
    SetPlanetWord(p, PlanetBytes - 1, 0xFFFF);
    SetPlanetWord(p, 400, 0xFFFF);
    EXPECT_EQ(PlanetWord(p, PlanetBytes - 1), 0);
    EXPECT_EQ(p.bytes[PlanetBytes - 1], 0);
    SetPlanetWord(p, PlSlot, 42);
    EXPECT_EQ(p.uSlot, 42);
    ShipDesign d{};
    SetDesignWord(d, DesignBytes - 1, 0xFFFF);
    EXPECT_EQ(d.bytes[DesignBytes - 1], 0);
    EXPECT_EQ(DesignWord(d, 500), 0);
}

TEST_F(ImageTest, SlotIndicesThatAreNotExactlyTheRowsWriteNothing) {
    FixtureDesc s = Planets(LayoutOld, {0, 1, OwnerNobody, 2});
    std::string path = Make(s);
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path, 1);
    ASSERT_EQ(im.g.planets.size(), 4u);
    for (PlanetRecord& p : im.g.planets) SetPlanetWord(p, PlFactories, 999);
    const std::vector<std::vector<uint16_t>> bad = {{0, 1, 2, 2}, {0, 1, 2, 4}, {3, 2, 1, 108}, {1, 2, 3, 65535}};
    for (const std::vector<uint16_t>& slots : bad) {
        for (size_t i = 0; i < 4; ++i) im.g.planets[i].uSlot = slots[i];
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ImageBytes(im.g, &bytes), WriteBadSlots);
        EXPECT_FALSE(SaveImage(path, im));
        EXPECT_TRUE(ImageDiffers(im.g));
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
    }
    // Reassigned but complete slots are written where they now point.
    for (size_t i = 0; i < 4; ++i) im.g.planets[i].uSlot = static_cast<uint16_t>(3 - i);
    EXPECT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[3 * PlanetBytes])), "P0");
    EXPECT_EQ(FixtureWordAt(after, PlFactories), 999);
}

// ---------------------------------------------------------------- what differs

TEST_F(ImageTest, TheImageDiffersExactlyWhileASaveWouldChangeTheFile) {
    Image im = LoadImage(Make(FixtureDemo()));
    EXPECT_FALSE(ImageDiffers(im.g));
    // A sort alone moves no record to another slot.
    std::reverse(im.g.planets.begin(), im.g.planets.end());
    EXPECT_FALSE(ImageDiffers(im.g));
    // An edit and its reversal.
    const uint16_t was = PlanetWord(im.g.planets[3], PlFactories);
    SetPlanetWord(im.g.planets[3], PlFactories, uint16_t(was + 1));
    EXPECT_TRUE(ImageDiffers(im.g));
    SetPlanetWord(im.g.planets[3], PlFactories, was);
    EXPECT_FALSE(ImageDiffers(im.g));
    // A technology learnt and forgotten again leaves its field as loaded.
    const bool knew = IdKnown(im.g, 2, 3, 1);
    SetIdKnown(im.g, 2, 3, 1, !knew);
    EXPECT_TRUE(ImageDiffers(im.g));
    SetIdKnown(im.g, 2, 3, 1, knew);
    EXPECT_FALSE(ImageDiffers(im.g));
    // A byte of the race area the image knows (a treasury kept there, say).
    im.g.races[1].fleet[0][0] ^= 1;
    EXPECT_TRUE(ImageDiffers(im.g));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ImageBytes(im.g, &bytes), WriteOk);
    ImageSaved(im.g, bytes);
    EXPECT_FALSE(ImageDiffers(im.g));
}

// One edit of the marker's mix: bytes of records changed and put back (the
// common case, weighed by the records alone), slots exchanged or given
// twice, rows reordered, race bytes and technologies changed.  True when a
// save would then change the file.
template <typename Next>
bool RandomEdit(SaveGame& g, Next& next) {
    const uint32_t what = next(100);
    PlanetRecord& p = g.planets[next(uint32_t(g.planets.size()))];
    if (what < 80) {   // a byte of a record: the file's, or another
        const size_t k = next(PlanetBytes);
        const size_t at = size_t{p.uSlot} * PlanetBytes + k;
        p.bytes[k] = next(2) && at < DiskBytes(g).size() ? DiskBytes(g)[at] : uint8_t(next(256));
    } else if (what < 85) {   // two records exchange their slots
        std::swap(p.uSlot, g.planets[next(uint32_t(g.planets.size()))].uSlot);
    } else if (what < 87) {   // a slot given twice: nothing can be written
        p.uSlot = g.planets[next(uint32_t(g.planets.size()))].uSlot;
    } else if (what < 92) {   // a sort
        std::reverse(g.planets.begin(), g.planets.end());
    } else if (what < 97) {   // a fleet byte
        g.races[next(6)].fleet[0][next(4)] ^= 1;
    } else {
        SetIdKnown(g, 1, 2, 1, !IdKnown(g, 1, 2, 1));
    }
    std::vector<uint8_t> bytes;
    return ImageBytes(g, &bytes) != WriteOk || bytes != DiskBytes(g);
}

struct Lcg {
    uint64_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(seed >> 33) % n;
    }
};

// The marker follows any mix of edits; each time it says exactly whether a
// save would change the file.
TEST_F(ImageTest, TheMarkerFollowsEveryMixOfEdits) {
    Image im = LoadImage(Make(FixtureDemo()));
    SaveGame& g = im.g;
    ASSERT_FALSE(g.planets.empty());
    Lcg next{99};
    int differed = 0;
    const SaveGame loaded = g;
    for (int step = 0; step < 3000; ++step) {
        if (step % 16 == 0) {   // every edit undone at once: the image as loaded
            g.planets = loaded.planets;
            std::memcpy(g.races, loaded.races, sizeof g.races);
            g.known = loaded.known;
        }
        const bool differs = RandomEdit(g, next);
        ASSERT_EQ(ImageDiffers(g), differs) << "step " << step;
        differed += differs;
    }
    EXPECT_GT(differed, 100);
    EXPECT_LT(differed, 2900);
}

// The same from a fresh read each time, of both layouts: a read keeps the
// marker's memo without a copy of the image, and it must tell the same
// through every edit that follows, and the edit of a record put back.
TEST_F(ImageTest, TheMarkerFollowsEveryMixOfEditsFromARead) {
    FixtureDesc old = FixtureDemo();
    old.layout = LayoutOld;
    for (const FixtureDesc& desc : {FixtureDemo(), old}) {
        const std::vector<uint8_t> file = FixtureReadFile(Make(desc));
        Lcg next{7};
        int differed = 0, steps = 0;
        for (int round = 0; round < 200; ++round) {
            SaveGame g;
            ASSERT_EQ(ReadImage(g, file, 0), ReadOk);
            ASSERT_EQ(g.uLayout, desc.layout);
            ASSERT_FALSE(ImageDiffers(g));
            const SaveGame loaded = g;
            for (int step = 0; step < 12; ++step, ++steps) {
                if (next(4) == 0) {   // a record put back as read
                    const size_t row = next(uint32_t(g.planets.size()));
                    g.planets[row] = loaded.planets[row];
                }
                const bool differs = RandomEdit(g, next);
                ASSERT_EQ(ImageDiffers(g), differs) << "round " << round << " step " << step;
                differed += differs;
            }
        }
        EXPECT_GT(differed, steps / 10);
        EXPECT_GT(steps - differed, 100);   // and edits that left the file as it was
    }
}

// A version made the open game: a save gives its bytes exactly, every
// byte the image does not know included; undo gives back the game as it was
// and redo the version, both byte for byte; one of another shape is refused.
TEST_F(ImageTest, AVersionBecomesTheWholeGameAndOneStepUndoesIt) {
    FixtureDesc before = FixtureDemo();
    FixtureDesc later = before;
    later.planets[2].words.push_back({PlFactories, 777});
    later.races[1].treasury = 999;
    later.races[0].tech[5] = {1, 2};
    later.pokes = {{30000, 0xBEEF}, {58100, 0x1234}};   // bytes the image does not know
    Image im = LoadImage(Make(before));
    std::reverse(im.g.planets.begin(), im.g.planets.end());   // sorted rows
    SetPlanetWord(im.g.planets[0], PlFactories, 5);             // and an edit
    std::vector<uint8_t> edited;
    ASSERT_EQ(ImageBytes(im.g, &edited), WriteOk);

    UndoBegin(&im.g, "version", 0, 0);
    ASSERT_EQ(RestoreVersion(im.g, FixtureBytes(later)), RestoreOk);
    UndoEnd(&im.g);
    std::vector<uint8_t> out;
    ASSERT_EQ(ImageBytes(im.g, &out), WriteOk);
    EXPECT_EQ(FixtureDiffText(FixtureBytes(later), out), "");
    EXPECT_TRUE(ImageDiffers(im.g));

    ASSERT_NE(UndoUndo(&im.g), nullptr);
    ASSERT_EQ(ImageBytes(im.g, &out), WriteOk);
    EXPECT_EQ(FixtureDiffText(edited, out), "");
    EXPECT_EQ(PlanetWord(im.g.planets[0], PlFactories), 5);
    ASSERT_NE(UndoRedo(&im.g), nullptr);
    ASSERT_EQ(ImageBytes(im.g, &out), WriteOk);
    EXPECT_EQ(FixtureDiffText(FixtureBytes(later), out), "");

    // The file as it is on disk: the marker is clear once it is restored.
    Image fresh = LoadImage(Make(before, "b.gam"));
    ASSERT_EQ(RestoreVersion(fresh.g, FixtureBytes(before)), RestoreOk);
    EXPECT_FALSE(ImageDiffers(fresh.g));

    FixtureDesc fewer = before;
    fewer.planets.resize(24);
    EXPECT_EQ(RestoreVersion(im.g, FixtureBytes(fewer)), RestoreOtherCount);
    FixtureDesc old = before;
    old.layout = LayoutOld;
    old.races.clear();
    EXPECT_EQ(RestoreVersion(im.g, FixtureBytes(old)), RestoreOtherLayout);
    EXPECT_EQ(RestoreVersion(im.g, {1, 2, 3}), RestoreUnreadable);
    ASSERT_EQ(ImageBytes(im.g, &out), WriteOk);
    EXPECT_EQ(FixtureDiffText(FixtureBytes(later), out), "");   // refusals change nothing

    // The file's bytes stay those loaded through the version, its undo and
    // redo; a save makes them the bytes it wrote, and the marker clears.
    EXPECT_EQ(FixtureDiffText(FixtureBytes(before), DiskBytes(im.g)), "");
    EXPECT_TRUE(ImageDiffers(im.g));
    ImageSaved(im.g, out);
    EXPECT_EQ(FixtureDiffText(out, DiskBytes(im.g)), "");
    EXPECT_FALSE(ImageDiffers(im.g));
    ASSERT_NE(UndoUndo(&im.g), nullptr);
    EXPECT_EQ(FixtureDiffText(out, DiskBytes(im.g)), "");
    EXPECT_TRUE(ImageDiffers(im.g));
}

}  // namespace
