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
    void SetUp() override { ResetImageState(); }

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
        std::string path = Make(s);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint16_t layout = 77, count = 77;
        EXPECT_TRUE(DetectLayout(f, c.option, &layout, &count)) << c.what;
        EXPECT_EQ(layout, c.layout) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(PlanetCountInFile, c.count) << c.what;
        std::fclose(f);
    }
}

TEST_F(ImageTest, AFileTooShortForTheCountWordHoldsNoPlanets) {
    struct Case {
        uint16_t option;
        size_t length;
    } cases[] = {{0, 0}, {0, 100}, {0, FileCountOld + 1}, {1, FileCountOld + 1},
                 {2, FileCountNew + 1}, {0, FileCountNew}};
    for (const Case& c : cases) {
        FixtureDesc s;
        s.countOld = 49;   // not a size: automatic detection goes on to 58070
        s.length = c.length;
        std::string path = Make(s);
        // An earlier file's count must not survive.
        PlanetCountInFile = 48;
        FILE* f = std::fopen(path.c_str(), "rb");
        uint16_t layout = 0, count = 48;
        EXPECT_FALSE(DetectLayout(f, c.option, &layout, &count)) << c.length;
        EXPECT_EQ(count, 0) << c.length;
        EXPECT_EQ(PlanetCountInFile, 0) << c.length;
        PlanetRecord none[1];
        EXPECT_EQ(ReadPlanets(f, count, none), 0);
        EXPECT_EQ(PlanetRecordsRead, 0);
        std::fclose(f);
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
        EXPECT_EQ(RaceCount(p.data(), static_cast<uint16_t>(p.size())), c.races);
    }
}

// ---------------------------------------------------------------- round trips

TEST_F(ImageTest, LoadAndSaveWithoutEditsLeavesEveryByte) {
    for (const FixtureDesc& s : {FixtureDemo(), FixtureSampleNew(), FixtureSampleOld()}) {
        std::string path = Make(s);
        std::vector<uint8_t> before = FixtureReadFile(path);
        Image im = LoadImage(path);
        ASSERT_EQ(im.layout, s.layout);
        ASSERT_EQ(im.planets.size(), s.planets.size());
        ASSERT_TRUE(SaveImage(path, im));
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");

        // In any order of the array every record goes back to its own slot.
        std::reverse(im.planets.begin(), im.planets.end());
        std::rotate(im.planets.begin(), im.planets.begin() + 5, im.planets.end());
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
    EXPECT_EQ(im.planets.size(), 48u);
    EXPECT_EQ(im.races, 6);
    std::vector<int> colonies(6), nobody(1);
    for (const PlanetRecord& p : im.planets) {
        uint16_t owner = PlanetWord(p, PlOwner);
        if (owner == OwnerNobody) ++nobody[0];
        else if (owner < 6) ++colonies[owner];
        EXPECT_GT(std::strlen(reinterpret_cast<const char*>(p.bytes)), 2u);
        EXPECT_LT(std::strlen(reinterpret_cast<const char*>(p.bytes)), 10u);
    }
    for (int r = 0; r < 6; ++r) {
        EXPECT_GE(colonies[r], 3) << r;
        EXPECT_GE(RaceArea[r].uDesignCount, 3) << r;
        uint16_t ships = 0, known = 0;
        for (uint16_t slot = 0; slot < 48; ++slot)
            for (uint16_t d = 0; d < RaceArea[r].uDesignCount; ++d) ships += *FleetWord(r, slot, d);
        for (const TechField& f : TechCatalogue)
            for (const TechEntry* e = f.pEntries; e->pszName; ++e) known += e->known[r];
        EXPECT_GT(ships, 0) << r;
        EXPECT_GT(known, 30) << r;
        EXPECT_GT(DesignWord(RaceArea[r].designs[0], SdCost), 0) << r;
    }
    EXPECT_GT(nobody[0], 10);
}

TEST_F(ImageTest, EditsReachExactlyTheirBytes) {
    FixtureDesc s = FixtureSampleNew();
    std::string path = Make(s);
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    std::sort(im.planets.begin(), im.planets.end(),
              [](const PlanetRecord& a, const PlanetRecord& b) { return PlanetWord(a, PlStar) < PlanetWord(b, PlStar); });
    PlanetRecord* p3 = nullptr;
    for (PlanetRecord& p : im.planets)
        if (p.uSlot == 3) p3 = &p;
    SetPlanetWord(*p3, PlFactories, 0x1234);
    *FleetWord(1, 3, 0) = 0x0777;
    SetDesignWord(RaceArea[0].designs[1], SdArmor, 0x0009);
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    std::vector<size_t> want = {3 * PlanetBytes + PlFactories, 3 * PlanetBytes + PlFactories + 1,
                                FileFleet + RaceStride + 3 * 24 + 0, FileFleet + RaceStride + 3 * 24 + 1,
                                FileDesigns + DesignBytes + SdArmor};
    EXPECT_EQ(FixtureDiff(before, after), want) << FixtureDiffText(before, after);
}

// ---------------------------------------------------------------- technologies

// Checks that counts, highest ids and lists of every race agree with the flags.
void ExpectTechAgrees(const std::vector<uint8_t>& b, uint16_t races) {
    for (uint16_t r = 0; r < races; ++r)
        for (uint16_t k = 0; k < 6; ++k) {
            std::vector<uint8_t> want;
            for (const TechEntry* e = TechCatalogue[k].pEntries; e->pszName; ++e)
                if (e->known[r]) want.push_back(static_cast<uint8_t>(e->uId));
            uint16_t n = FixtureWordAt(b, FileTechCount + r * RaceStride + 2 * k);
            uint16_t top = FixtureWordAt(b, FileHighestTech + r * RaceStride + 2 * k);
            size_t list = FileTechList + r * DesignStride + k * TechListBytes;
            ASSERT_EQ(n, want.size()) << "race " << r << " field " << k;
            EXPECT_EQ(top, want.empty() ? 0 : want.back()) << "race " << r << " field " << k;
            EXPECT_EQ(std::vector<uint8_t>(b.begin() + list, b.begin() + list + n), want)
                << "race " << r << " field " << k;
        }
}

TEST_F(ImageTest, AnUnknownTechnologyIdIsDroppedAndTheCountIsOneLower) {
    FixtureDesc s = FixtureSampleNew();
    s.races[0].tech[5] = {1, 3, 2};      // 3 is no weapon
    s.races[1].tech[0] = {4, 200, 1};    // 200 is negative as a signed byte
    s.races[1].techHighest[0] = 9;       // stale highest id
    std::string path = Make(s);
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    EXPECT_EQ(FindTech(5, 2)->known[0], 1);
    EXPECT_EQ(FindTech(0, 4)->known[1], 1);
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    ExpectTechAgrees(after, 2);
    EXPECT_EQ(FixtureWordAt(after, FileTechCount + 2 * 5), 2);
    EXPECT_EQ(FixtureWordAt(after, FileTechCount + RaceStride), 2);
    // Only the lists' used bytes and the two words changed; the rest of
    // each 60-byte list kept its bytes.
    for (size_t off : FixtureDiff(before, after)) {
        bool list = (off >= FileTechList + 5 * TechListBytes && off < FileTechList + 5 * TechListBytes + 3) ||
                    (off >= FileTechList + DesignStride && off < FileTechList + DesignStride + 3);
        // The count and highest id of race 0's weapons, race 1's computers.
        bool word = false;
        for (size_t w : {FileTechCount + 10, FileHighestTech + 10, FileTechCount + RaceStride,
                         FileHighestTech + RaceStride})
            word = word || off == w || off == w + 1;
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
    EXPECT_EQ(FindTech(0, 1)->known[2], 1);
    // Every weapon for race 0, nothing at all for race 4.
    for (TechEntry* e = TechCatalogue[5].pEntries; e->pszName; ++e) e->known[0] = 1;
    for (TechField& f : TechCatalogue)
        for (TechEntry* e = f.pEntries; e->pszName; ++e) e->known[4] = 0;
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> after = FixtureReadFile(path);
    ExpectTechAgrees(after, 6);
    EXPECT_EQ(FixtureWordAt(after, FileTechCount + 10), 48);
    // Race 2's construction list is its own again.
    size_t list = FileTechList + 2 * DesignStride + TechListBytes;
    EXPECT_EQ(after[list], 1);
    EXPECT_EQ(after[list + 1], 3);
    // After the list of 48 weapons the field's remaining bytes are untouched.
    std::vector<uint8_t> before = FixtureBytes(s);
    size_t weapons = FileTechList + 5 * TechListBytes;
    for (size_t i = 48; i < TechListBytes; ++i) EXPECT_EQ(after[weapons + i], before[weapons + i]) << i;
}

// ---------------------------------------------------------------- stale data and short files

TEST_F(ImageTest, AShortFileNeverReceivesDataOfAnEarlierFile) {
    // Cuts inside race 0's technology counts, inside its fleet table, inside
    // race 1's designs, and just before race 3's technology lists end.
    const size_t cuts[] = {FileTechCount + 5, FileFleet + 1106, FileDesigns + DesignStride + 100,
                           FileTechList + 3 * DesignStride + 300};
    for (size_t cut : cuts) {
        ResetImageState();
        std::string full = Make(FixtureDemo(), "full.gam");
        LoadImage(full);   // fills every race block and flag
        FixtureDesc s = FixtureSampleNew();
        s.length = cut;
        std::string path = Make(s, "short.gam");
        std::vector<uint8_t> before = FixtureReadFile(path);
        // Without its count word the file holds no planets; forced to the
        // newer layout its first race block is still read.
        Image im = LoadImage(path, 2);
        EXPECT_FALSE(im.detected);
        ASSERT_EQ(im.planets.size(), 0u);
        ASSERT_EQ(im.races, 1);
        ASSERT_TRUE(SaveImage(path, im)) << cut;
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "") << "cut at " << cut;
        // Nothing of the demo is left in the image either.
        for (uint16_t r = 0; r < 6; ++r) {
            const RaceBlock& b = RaceArea[r];
            size_t start = FileDesigns + r * DesignStride;
            size_t supplied = r >= im.races || cut <= start ? 0 : std::min<size_t>(cut - start, DesignAreaBytes);
            EXPECT_EQ(b.uDesignBytesRead, supplied) << r;
            EXPECT_LE(b.uDesignCount * DesignBytes, b.uDesignBytesRead) << r;
            for (size_t i = b.uDesignBytesRead; i < DesignAreaBytes; ++i)
                ASSERT_EQ(reinterpret_cast<const uint8_t*>(b.designs)[i], 0) << r << " " << i;
        }
    }
}

TEST_F(ImageTest, FleetWordsTheFileDidNotSupplyAreNotOffered) {
    FixtureDesc s = FixtureSampleNew();
    s.length = FileFleet + 24 * 10 + 4;   // rows 0..9 whole, two words of row 10
    std::string path = Make(s);
    LoadImage(path, 2);
    EXPECT_NE(FleetWord(0, 9, 5), nullptr);
    EXPECT_NE(FleetWord(0, 10, 1), nullptr);
    EXPECT_EQ(FleetWord(0, 10, 2), nullptr);
    EXPECT_EQ(FleetWord(1, 0, 0), nullptr);
    EXPECT_EQ(RaceArea[0].uDesignCount, 0);   // the designs lie past the end
}

TEST_F(ImageTest, ALayoutZeroLoadAfterALayoutTwoLoadLeavesNoDesigns) {
    LoadImage(Make(FixtureDemo(), "demo.gam"));
    ASSERT_GT(RaceArea[0].uDesignCount, 0);
    FixtureDesc s = FixtureSampleOld();
    std::string path = Make(s, "old.gam");
    std::vector<uint8_t> before = FixtureReadFile(path);
    Image im = LoadImage(path);
    EXPECT_EQ(im.layout, LayoutOld);
    for (const RaceBlock& b : RaceArea) EXPECT_EQ(b.uDesignCount, 0);
    EXPECT_EQ(FleetWord(0, 0, 0), nullptr);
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
    EXPECT_EQ(RaceArea[0].uDesignCount, 6);
    EXPECT_EQ(RaceArea[1].uDesignCount, 6);
    EXPECT_EQ(FleetWord(0, MaxPlanetSlots, 0), nullptr);
    EXPECT_EQ(FleetWord(0, 0, DesignMax), nullptr);
    EXPECT_EQ(FleetWord(RaceMax, 0, 0), nullptr);
    EXPECT_NE(FleetWord(5, MaxPlanetSlots - 1, DesignMax - 1), nullptr);
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");

    // A count past 108 never reads records over the race area.
    FixtureDesc big = Planets(LayoutNew, std::vector<uint16_t>(110, 0));
    big.countNew = 200;
    Image bi = LoadImage(Make(big, "big.gam"));
    EXPECT_EQ(bi.planets.size(), 108u);
    EXPECT_EQ(PlanetRecordsRead, 108);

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
    ASSERT_EQ(im.planets.size(), 4u);
    for (PlanetRecord& p : im.planets) SetPlanetWord(p, PlFactories, 999);
    const std::vector<std::vector<uint16_t>> bad = {{0, 1, 2, 2}, {0, 1, 2, 4}, {3, 2, 1, 108}, {1, 2, 3, 65535}};
    for (const std::vector<uint16_t>& slots : bad) {
        for (size_t i = 0; i < 4; ++i) im.planets[i].uSlot = slots[i];
        FILE* f = std::fopen(path.c_str(), "rb+");
        EXPECT_EQ(WritePlanets(f, im.planets.data(), 4), WriteBadSlots);
        std::fclose(f);
        EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
    }
    // Reassigned but complete slots are written where they now point.
    for (size_t i = 0; i < 4; ++i) im.planets[i].uSlot = static_cast<uint16_t>(3 - i);
    FILE* f = std::fopen(path.c_str(), "rb+");
    EXPECT_EQ(WritePlanets(f, im.planets.data(), 4), WriteOk);
    std::fclose(f);
    std::vector<uint8_t> after = FixtureReadFile(path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[3 * PlanetBytes])), "P0");
    EXPECT_EQ(FixtureWordAt(after, PlFactories), 999);
}

// ---------------------------------------------------------------- failed writes

TEST_F(ImageTest, FailedWritesAreReported) {
    std::string path = Make(FixtureDemo());
    Image im = LoadImage(path);
    ASSERT_EQ(im.planets.size(), 48u);

    // A full device: the first record already fails.
    FILE* full = std::fopen("/dev/full", "rb+");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(WritePlanets(full, im.planets.data(), 48), 0);
    EXPECT_FALSE(WriteKnownTech(full, im.races));
    EXPECT_FALSE(WriteRaceBlocks(full, im.races));
    std::fclose(full);

    // A stream opened for reading refuses writes, also for root.
    std::reverse(im.planets.begin(), im.planets.end());
    FILE* ro = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(WritePlanets(ro, im.planets.data(), 48), 47);   // slot 0 is at the end now
    EXPECT_FALSE(WriteKnownTech(ro, im.races));
    EXPECT_FALSE(WriteRaceBlocks(ro, im.races));
    std::fclose(ro);
}

}  // namespace
