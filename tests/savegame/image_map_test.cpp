// The file map checked against a save built here byte by byte, with every
// offset written out as a number (not taken from the image's own constants
// or the fixture writer), so that a wrong offset on either side shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/savegame/image_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, size_t off, uint16_t v) {
    b.at(off) = uint8_t(v & 0xFF);
    b.at(off + 1) = uint8_t(v >> 8);
}

// The known fields of a planet record and of a ship design.
const uint16_t PlanetFields[] = {12, 14, 16, 26, 28, 30, 32, 38, 40, 44, 54, 58, 62, 80, 82, 84, 86, 88,
                                 94, 96, 104, 114, 116, 118, 120, 122};
const uint16_t DesignFields[] = {20, 24, 28, 30, 32, 34, 36, 38, 40, 42, 44, 50, 52, 54, 56, 58, 60, 62, 64, 66};

// The known ids of race r in field k, in catalogue order.
std::vector<uint8_t> Known(int r, int k) {
    static const std::vector<uint8_t> lists[6] = {
        {1, 2, 4, 5, 50}, {1, 3, 5, 45}, {1, 4, 8, 46}, {1, 2, 3, 44}, {1, 3, 41, 50}, {1, 2, 4, 48}};
    std::vector<uint8_t> ids = lists[k];
    ids.resize(ids.size() - size_t(r));   // race 0 knows most
    return ids;
}

// A 59036-byte save of the newer layout: 5 planets owned by races 0, 2, 1,
// nobody and 9 (race count 3), every known field and every byte of the race
// areas of races 0 to 2 set, everything else a pattern.
Bytes BuildSave() {
    Bytes b(59036);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 31 + (i >> 7) + 1);
    Put(b, 58048, 49);   // no galaxy size: the count is at 58070
    Put(b, 58070, 5);
    const uint16_t owners[5] = {0, 2, 1, 0xFFFF, 9};
    for (size_t i = 0; i < 5; ++i) {
        std::memcpy(&b[184 * i], "Planet\0", 7);
        b[184 * i + 6] = uint8_t('A' + i);
        for (uint16_t off : PlanetFields) Put(b, 184 * i + off, uint16_t(1000 * i + off));
        Put(b, 184 * i + 54, owners[i]);
    }
    for (size_t r = 0; r < 3; ++r) {
        Put(b, 29880 + 3540 * r, r == 2 ? 9 : 2);   // design count (9: more than the model holds)
        for (size_t d = 0; d < 6; ++d) {
            size_t at = 50192 + 1128 * r + 68 * d;
            std::memset(&b[at], 0, 20);
            std::snprintf(reinterpret_cast<char*>(&b[at]), 20, "Design %zu-%zu", r, d);
            for (uint16_t off : DesignFields) Put(b, at + off, uint16_t(100 * r + 10 * d + off));
        }
        for (size_t row = 0; row < 108; ++row)
            for (size_t j = 0; j < 12; ++j) Put(b, 29894 + 3540 * r + 24 * row + 2 * j, uint16_t(r << 12 | row << 4 | j));
        for (int k = 0; k < 6; ++k) {
            std::vector<uint8_t> ids = Known(int(r), k);
            Put(b, 29854 + 3540 * r + 2 * k, uint16_t(ids.size()));
            Put(b, 29770 + 3540 * r + 2 * k, ids.back());
            std::copy(ids.begin(), ids.end(), b.begin() + long(50924 + 1128 * r + 60 * k));
        }
    }
    return b;
}

class ImageMapTest : public ::testing::Test {};

TEST_F(ImageMapTest, NamesOfTheFieldsAreTheirOffsets) {
    const uint16_t planet[][2] = {{PlName, 0}, {PlLocX, 12}, {PlLocY, 14}, {PlStar, 16}, {PlBaseMaxPop, 26},
                                  {PlModMaxPop, 28}, {PlMaxPop, 30}, {PlTerrain, 32}, {PlEcology, 38},
                                  {PlWealth, 40}, {PlShipCredits, 44}, {PlOwner, 54}, {PlPopulation, 58},
                                  {PlFactories, 62}, {PlFunding, 80}, {PlMissileBases, 94},
                                  {PlDefenseCredits, 96}, {PlShield, 104}, {PlFundFlags, 114}};
    for (const auto& p : planet) EXPECT_EQ(p[0], p[1]);
    const uint16_t design[][2] = {{SdName, 0}, {SdCost, 20}, {SdSize, 24}, {SdWeapon, 28}, {SdWeaponCount, 36},
                                  {SdEngine, 44}, {SdSpecial, 50}, {SdShield, 56}, {SdEcm, 58},
                                  {SdComputer, 60}, {SdArmor, 62}, {SdManeuver, 64}, {SdHitPoints, 66}};
    for (const auto& d : design) EXPECT_EQ(d[0], d[1]);
}

TEST_F(ImageMapTest, ReadsEveryAreaFromItsOffset) {
    const std::string path = FixtureTempPath("map.gam");
    const Bytes b = BuildSave();
    ASSERT_TRUE(FixtureWriteFile(path, b));
    Image im = LoadImage(path);
    ASSERT_EQ(im.layout, LayoutNew);
    ASSERT_EQ(im.g.planets.size(), 5u);
    EXPECT_EQ(im.races, 3);

    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(im.g.planets[i].uSlot, i);
        EXPECT_EQ(std::memcmp(im.g.planets[i].bytes, &b[184 * i], 184), 0) << i;
        EXPECT_EQ(PlanetWord(im.g.planets[i], 62), 1000 * i + 62);
    }
    for (uint16_t r = 0; r < 3; ++r) {
        const RaceBlock& rb = im.g.races[r];
        EXPECT_EQ(rb.uDesignCount, r == 2 ? 6 : 2) << r;
        EXPECT_EQ(std::memcmp(rb.designs, &b[50192 + 1128 * r], 408), 0) << r;
        EXPECT_STREQ(reinterpret_cast<const char*>(rb.designs[1].bytes), ("Design " + std::to_string(r) + "-1").c_str());
        EXPECT_EQ(DesignWord(rb.designs[3], 66), 100 * r + 30 + 66);
        for (uint16_t row = 0; row < 108; ++row)
            for (uint16_t j = 0; j < 6; ++j) {
                const uint16_t* w = FleetWord(im.g, r, row, j);
                ASSERT_NE(w, nullptr);
                ASSERT_EQ(*w, uint16_t(r << 12 | row << 4 | j)) << r << " " << row << " " << j;
            }
        for (int k = 0; k < 6; ++k) {
            std::vector<uint8_t> want = Known(r, k), got = KnownIds(im.g, r, uint16_t(k));
            EXPECT_EQ(got, want) << "race " << r << " field " << k;
        }
    }
    // Races the file does not hold: nothing read for them.
    for (uint16_t r = 3; r < 6; ++r) {
        EXPECT_EQ(im.g.races[r].uDesignCount, 0);
        EXPECT_EQ(FleetWord(im.g, r, 0, 0), nullptr);
        for (uint16_t k = 0; k < TechFieldCount; ++k) ASSERT_TRUE(KnownIds(im.g, r, k).empty());
    }
}

TEST_F(ImageMapTest, WritesEveryAreaToItsOffsetAndNothingElse) {
    const std::string path = FixtureTempPath("map.gam");
    Bytes b = BuildSave();
    // Race 2 lists a computer id the catalogue lacks (3) and one that is
    // negative as a signed byte (200).
    const size_t race2Computers = 50924 + 1128 * 2;
    b[race2Computers + 0] = 1;
    b[race2Computers + 1] = 3;
    b[race2Computers + 2] = 200;
    b[race2Computers + 3] = 2;
    Put(b, 29854 + 3540 * 2, 4);
    Put(b, 29770 + 3540 * 2, 200);
    ASSERT_TRUE(FixtureWriteFile(path, b));

    Image im = LoadImage(path);
    ASSERT_EQ(im.g.planets.size(), 5u);
    // Sorted by owner descending, then edited.
    std::sort(im.g.planets.begin(), im.g.planets.end(),
              [](const PlanetRecord& x, const PlanetRecord& y) { return PlanetWord(x, 54) > PlanetWord(y, 54); });
    for (PlanetRecord& p : im.g.planets)
        if (p.uSlot == 2) SetPlanetWord(p, 94, 0xBEEF);
    *FleetWord(im.g, 1, 107, 5) = 0x1234;
    SetDesignWord(im.g.races[2].designs[5], 44, 0x4321);
    SetIdKnown(im.g, 1, 5, 5, true);   // race 1 learns weapon 5 (after 1, 2, 4)
    SetIdKnown(im.g, 2, 0, 1, false);  // race 2 forgets computer 1 (of 1, 3, 200, 2)
    ASSERT_TRUE(SaveImage(path, im));

    Bytes want = b;
    Put(want, 184 * 2 + 94, 0xBEEF);
    Put(want, 29894 + 3540 * 1 + 24 * 107 + 2 * 5, 0x1234);
    Put(want, 50192 + 1128 * 2 + 68 * 5 + 44, 0x4321);
    want[50924 + 1128 * 1 + 60 * 5 + 3] = 5;   // list 1, 2, 4, 5
    Put(want, 29854 + 3540 * 1 + 2 * 5, 4);
    Put(want, 29770 + 3540 * 1 + 2 * 5, 7);     // level: 5 + 4 - (0 + 2)
    want[race2Computers + 0] = 2;               // list 2; its other bytes stay
    Put(want, 29854 + 3540 * 2, 1);
    Put(want, 29770 + 3540 * 2, 2);             // one id: the level is that id
    EXPECT_EQ(FixtureDiffText(want, FixtureReadFile(path)), "");
}

TEST_F(ImageMapTest, ASaveWithoutEditsKeepsEveryByte) {
    const std::string path = FixtureTempPath("map.gam");
    const Bytes b = BuildSave();
    ASSERT_TRUE(FixtureWriteFile(path, b));
    Image im = LoadImage(path);
    std::reverse(im.g.planets.begin(), im.g.planets.end());
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(b, FixtureReadFile(path)), "");

    // The same records as a release 1.0 file: only the planets are written.
    Bytes old = b;
    Put(old, 58048, 24);
    Put(old, 58070, 1);
    old.resize(58200);
    ASSERT_TRUE(FixtureWriteFile(path, old));
    Image io = LoadImage(path);
    ASSERT_EQ(io.layout, LayoutOld);
    ASSERT_EQ(io.g.planets.size(), 24u);
    for (PlanetRecord& p : io.g.planets) SetPlanetWord(p, 58, 7);
    ASSERT_TRUE(SaveImage(path, io));
    for (size_t i = 0; i < 24; ++i) Put(old, 184 * i + 58, 7);
    EXPECT_EQ(FixtureDiffText(old, FixtureReadFile(path)), "");
}

}  // namespace
