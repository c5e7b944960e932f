// The races' treasuries: four bytes per race at 29716 + 3540 * r, read with
// the race blocks and written back with them, those four bytes only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/savegame/image_support.h"

namespace {

// The offset written out as a number, not taken from the image's constants.
size_t TreasuryAt(unsigned race) { return 29716 + 3540 * race; }

void PutLong(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

// Six races (a planet each); the treasuries set byte by byte.
std::vector<uint8_t> SixRaces(const std::vector<uint32_t>& treasuries) {
    FixtureDesc s;
    for (uint16_t r = 0; r < 6; ++r) s.planets.push_back({"P" + std::to_string(r), r});
    std::vector<uint8_t> b = FixtureBytes(s);
    for (unsigned r = 0; r < treasuries.size(); ++r) PutLong(b, TreasuryAt(r), treasuries[r]);
    return b;
}

TEST(Treasury, IsReadAsAnUnsignedLittleEndianLongPerRace) {
    const std::vector<uint32_t> values = {123456, 0, 1, 0x80000000u, 0xFFFFFFFFu, 0x01020304u};
    const std::string path = FixtureTempPath("t.gam");
    ASSERT_TRUE(FixtureWriteFile(path, SixRaces(values)));
    Image im = LoadImage(path);
    ASSERT_EQ(im.races, 6);
    for (unsigned r = 0; r < 6; ++r) {
        EXPECT_TRUE(im.g.races[r].bTreasuryRead) << r;
        EXPECT_EQ(im.g.races[r].uTreasury, values[r]) << r;
    }
}

TEST(Treasury, ASaveWritesTheFourBytesOfAChangedTreasuryAndNothingElse) {
    const std::vector<uint8_t> before = SixRaces({123456, 5, 6, 7, 8, 9});
    const std::string path = FixtureTempPath("t.gam");
    ASSERT_TRUE(FixtureWriteFile(path, before));
    Image im = LoadImage(path);
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "") << "load and save without edits";

    im = LoadImage(path);
    im.g.races[0].uTreasury = 1000000;
    im.g.races[5].uTreasury = 0xFFFFFFFFu;
    ASSERT_TRUE(SaveImage(path, im));
    std::vector<uint8_t> expected = before;
    PutLong(expected, TreasuryAt(0), 1000000);
    PutLong(expected, TreasuryAt(5), 0xFFFFFFFFu);
    EXPECT_EQ(FixtureDiffText(expected, FixtureReadFile(path)), "");
    im = LoadImage(path);
    EXPECT_EQ(im.g.races[0].uTreasury, 1000000u);
}

// Races the file does not hold (beyond the race count) have no treasury to
// read or write; neither has a file that ends inside a treasury, and a save
// never extends such a file.
TEST(Treasury, AMissingRaceOrAShortFileSuppliesNoTreasury) {
    FixtureDesc s;
    for (uint16_t r = 0; r < 4; ++r) s.planets.push_back({"P" + std::to_string(r), r});
    std::vector<uint8_t> before = FixtureBytes(s);
    std::string path = FixtureTempPath("four.gam");
    ASSERT_TRUE(FixtureWriteFile(path, before));
    Image im = LoadImage(path);
    ASSERT_EQ(im.races, 4);
    EXPECT_TRUE(im.g.races[3].bTreasuryRead);
    EXPECT_FALSE(im.g.races[4].bTreasuryRead);
    EXPECT_EQ(im.g.races[4].uTreasury, 0u);
    im.g.races[4].uTreasury = 99;
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");

    s.length = TreasuryAt(0) + 2;
    before = FixtureBytes(s);
    path = FixtureTempPath("short.gam");
    ASSERT_TRUE(FixtureWriteFile(path, before));
    im = LoadImage(path, 2);
    EXPECT_FALSE(im.g.races[0].bTreasuryRead);
    EXPECT_EQ(im.g.races[0].uTreasury, 0u);
    im.g.races[0].uTreasury = 99;
    ASSERT_TRUE(SaveImage(path, im));
    EXPECT_EQ(FixtureDiffText(before, FixtureReadFile(path)), "");
}

}  // namespace
