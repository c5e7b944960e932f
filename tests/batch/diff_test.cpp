// The differences between two images, field by field: a table of edits of a
// small save (offsets written out as numbers), each with the lines it must
// give and nothing else; the other bytes; two layouts; and the image a save
// would write.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batch/diff.h"
#include "tools/fixture/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, as the file holds its numbers: 1000000 is 0xF4240 and becomes 40 42 0F 00.
void PutLong(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Copies the terminator too but leaves the rest of the field alone, so a shorter text keeps old
// bytes behind its end. Nothing checks the field's width; the caller must pass a text that fits.
void PutText(Bytes& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text) + 1); }

// The small 1.2/1.3 save: 24 planets (Sol, Altair, Vega, ...), the player
// with Scout and Fighter, Race#1 with Raider; a treasury and a leader set.
Bytes Base() {
    FixtureDesc d = FixtureSampleNew();
    d.races[0].treasury = 123456;
    Bytes b = FixtureBytes(d);
    // Leaders take 15 bytes each, so 57786 + 15 = 57801 is Race#1's. It is set so that the leader
    // case below has an old text to show.
    PutText(b, 57786 + 15, "Kel");
    return b;
}

// A failed read is recorded but the image is still returned, so a fixture the reader refuses shows
// up here first and perhaps again in the comparisons that follow.
SaveGame Image(Bytes b) {
    SaveGame g;
    EXPECT_EQ(ReadImage(g, std::move(b), 0), ReadOk);
    return g;
}

std::vector<std::string> Lines(const std::vector<Difference>& diffs) {
    std::vector<std::string> out;
    for (const Difference& d : diffs) out.push_back(d.text);
    return out;
}

TEST(Diff, EachKindOfFieldGivesItsLineAndNothingElse) {
    const Bytes base = Base();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        std::vector<std::string> lines;
        Difference::Kind kind;
        FieldId field;
        uint32_t offset;
    };
    // The offsets are sums of fixed places: Vega's owner is 2 * 184 + 54 = 422, and Race#1's ships
    // at star 30 are 29894 + 3540 + 24 * 30 = 34154. The funding word at 84 is the third from 80,
    // hence FieldFunding1 + 2 and the title "Funding 3". A technology is lost by lowering the
    // count alone, since ids behind the count no longer stand for anything. In the fleet words,
    // 29894 + 12 is the seventh, behind the six that designs can use.
    const Case cases[] = {
        {"factories", [](Bytes& b) { FixtureSetWord(b, 62, 500); }, {"Sol (star 0): Factory 30 -> 500"},
         Difference::PlanetField, FieldFactories, 62},
        {"owner by name and number", [](Bytes& b) { FixtureSetWord(b, 2 * 184 + 54, 0); },
         {"Vega (star 2): Owner Nobody (65535) -> Player (0)"}, Difference::PlanetField, FieldOwner, 422},
        {"shield", [](Bytes& b) { FixtureSetWord(b, 3 * 184 + 104, 15); },
         {"Rigel (star 3): Shield None (0) -> ClassXV (15)"}, Difference::PlanetField, FieldShield, 656},
        {"name", [](Bytes& b) { PutText(b, 0, "Sun"); }, {"Sol (star 0): Planet Name \"Sol\" -> \"Sun\""},
         Difference::PlanetField, FieldPlanetName, 0},
        {"a funding word", [](Bytes& b) { FixtureSetWord(b, 184 + 84, 100); },
         {"Altair (star 1): Funding 3 0 -> 100"}, Difference::PlanetField, FieldId(FieldFunding1 + 2), 268},
        {"treasury", [](Bytes& b) { PutLong(b, 29716, 1000000); }, {"Player: Treasury 123456 -> 1000000"},
         Difference::RaceField, FieldTreasury, 29716},
        {"leader", [](Bytes& b) { PutText(b, 57801, "Kelso"); }, {"Race#1: Leader \"Kel\" -> \"Kelso\""},
         Difference::RaceField, FieldLeaderName, 57801},
        {"design count", [](Bytes& b) { FixtureSetWord(b, 29880, 3); }, {"Player: Design Count 2 -> 3"},
         Difference::RaceField, FieldDesignCount, 29880},
        {"technology level", [](Bytes& b) { FixtureSetWord(b, 29770, 9); },
         {"Player Computer: Technology Level 2 -> 9"}, Difference::RaceField, FieldTechLevel, 29770},
        {"design cost", [](Bytes& b) { FixtureSetWord(b, 50192 + 1128 + 20, 20); },
         {"Race#1 design 0 \"Raider\": Cost 14 -> 20"}, Difference::DesignField, FieldDesignCost, 51340},
        {"design name", [](Bytes& b) { PutText(b, 50192 + 68, "Fighters"); },
         {"Player design 1 \"Fighter\": Name \"Fighter\" -> \"Fighters\""}, Difference::DesignField,
         FieldDesignName, 50260},
        {"fleet", [](Bytes& b) { FixtureSetWord(b, 29894 + 2, 9); },
         {"Sol (star 0): Player design 1 \"Fighter\" ships 4 -> 9"}, Difference::FleetField, FieldFleetShips,
         29896},
        {"fleet of a slot without a planet", [](Bytes& b) { FixtureSetWord(b, 29894 + 3540 + 24 * 30, 3); },
         {"(star 30): Race#1 design 0 \"Raider\" ships 0 -> 3"}, Difference::FleetField, FieldFleetShips, 34154},
        {"technology gained", [](Bytes& b) { b[50924 + 1128 + 300 + 2] = 7; FixtureSetWord(b, 29854 + 3540 + 10, 3); },
         {"Race#1 Weapons: Known Count 2 -> 3", "Race#1 Weapons: now knows Neutron Pellet Gun (id 7)"},
         Difference::RaceField, FieldTechCount, 33404},
        {"technology lost", [](Bytes& b) { FixtureSetWord(b, 29854 + 10, 1); },
         {"Player Weapons: Known Count 2 -> 1", "Player Weapons: no longer knows Hand Laser (id 2)"},
         Difference::RaceField, FieldTechCount, 29864},
        // Bytes no field's value stands for.
        {"the same ids in another order", [](Bytes& b) { std::swap(b[50924 + 300], b[50924 + 301]); },
         {"2 other bytes differ at 51224-51225"}, Difference::OtherBytes, FieldNone, 51224},
        {"a name's bytes behind its end", [](Bytes& b) { b[8] = 'x'; },
         {"1 other byte differs at 8 in Sol (star 0)"}, Difference::OtherBytes, FieldNone, 8},
        {"an unknown run of a record", [](Bytes& b) { for (size_t o = 1234; o < 1238; ++o) b[o] ^= 0xFF; },
         {"4 other bytes differ at 1234-1237 in Spica (star 6)"}, Difference::OtherBytes, FieldNone, 1234},
        {"a fleet word no design uses", [](Bytes& b) { b[29894 + 12] ^= 1; },
         {"1 other byte differs at 29906"}, Difference::OtherBytes, FieldNone, 29906},
    };
    const SaveGame a = Image(base);
    // An image against itself gives nothing, so the lines of each case below come from its edit
    // alone.
    EXPECT_TRUE(DiffImages(a, a).empty());
    for (const Case& c : cases) {
        Bytes edited = base;
        c.edit(edited);
        const std::vector<Difference> diffs = DiffImages(a, Image(edited));
        // The full list is compared, so a line too many fails as well as a missing one.
        EXPECT_EQ(Lines(diffs), c.lines) << c.what;
        // An empty list has already failed the check above, as each case expects a line; this only
        // keeps diffs[0] from being read when there is none.
        if (diffs.empty()) continue;
        // Only the first difference is checked for kind, field and offset. For "technology gained"
        // that is the Known Count line, not the one that names the technology.
        EXPECT_EQ(diffs[0].kind, c.kind) << c.what;
        EXPECT_EQ(diffs[0].field, c.field) << c.what;
        EXPECT_EQ(diffs[0].offset, c.offset) << c.what;
    }
}

// What a window needs to find the cell: the slot, race, design and
// technology of each difference.
TEST(Diff, DifferencesNameThePlaceTheyConcern) {
    const Bytes base = Base();
    Bytes b = base;
    FixtureSetWord(b, 5 * 184 + 62, 77);                        // Mira's factories
    FixtureSetWord(b, 29894 + 3540 + 24 * 1 + 0, 5);            // Race#1 Raider at Altair
    b[50924 + 1128 + 300 + 2] = 7;                              // Race#1 learns id 7 of Weapons
    FixtureSetWord(b, 29854 + 3540 + 10, 3);
    const std::vector<Difference> d = DiffImages(Image(base), Image(b));
    // The four differences come as planet, race count, known technology and fleet, although the
    // fleet was edited second. The indexes below depend on that order.
    ASSERT_EQ(d.size(), 4u) << ::testing::PrintToString(Lines(d));
    EXPECT_EQ(d[0].slot, 5);
    EXPECT_EQ(d[0].beforeValue, 0);
    EXPECT_EQ(d[0].afterValue, 77);
    // Field 5 is Weapons: its count word lies 2 * 5 = 10 bytes into the counts.
    EXPECT_EQ(d[1].techField, 5);
    EXPECT_EQ(d[1].race, 1);
    EXPECT_EQ(d[2].kind, Difference::TechKnown);
    EXPECT_EQ(d[2].race, 1);
    EXPECT_EQ(d[2].techField, 5);
    EXPECT_EQ(d[2].techId, 7);
    EXPECT_EQ(d[3].kind, Difference::FleetField);
    EXPECT_EQ(d[3].slot, 1);
    EXPECT_EQ(d[3].race, 1);
    EXPECT_EQ(d[3].design, 0);
}

TEST(Diff, FilesOfAnotherLayoutOrCountGiveOneLayoutLineThenTheirBytes) {
    const Bytes neu = Base();
    const Bytes old = FixtureBytes(FixtureSampleOld());
    const std::vector<Difference> d = DiffImages(Image(old), Image(neu));
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d[0].kind, Difference::Layout);
    EXPECT_EQ(d[0].text, "Layout 1.0 (24 planets, 58200 bytes) -> 1.2/1.3 (24 planets, 59036 bytes)");
    size_t told = 0;
    // Starts at 1 to pass over the layout line. With two layouts the fields are not compared, so
    // each further entry must be plain bytes.
    for (size_t i = 1; i < d.size(); ++i) {
        EXPECT_EQ(d[i].kind, Difference::OtherBytes) << d[i].text;
        told += d[i].length;
    }
    // Every differing byte is told once, the longer file's tail included.
    size_t differ = FixtureDiff(old, neu).size();
    // The newer file is 59036 - 58200 = 836 bytes longer, and those bytes count as differing. A
    // run told twice would make the sum too large, a run left out too small.
    EXPECT_EQ(told, differ);

    FixtureDesc fewer = FixtureSampleNew();
    // The file keeps its 59036 bytes with one planet fewer, so this shows that the count alone is
    // enough for a layout line.
    fewer.planets.resize(23);
    const std::vector<Difference> count = DiffImages(Image(neu), Image(FixtureBytes(fewer)));
    ASSERT_FALSE(count.empty());
    EXPECT_EQ(count[0].text, "Layout 1.2/1.3 (24 planets, 59036 bytes) -> 1.2/1.3 (23 planets, 59036 bytes)");
}

TEST(Diff, TheSavedImageShowsTheEditsOfTheImage) {
    const SaveGame loaded = Image(Base());
    SaveGame saved;
    ASSERT_TRUE(SavedImage(loaded, &saved));
    EXPECT_TRUE(DiffImages(loaded, saved).empty());
    // Stronger than the empty list above: the bytes themselves must come back, not only the values
    // the report knows.
    EXPECT_EQ(saved.bytes, loaded.bytes);

    SaveGame game = loaded;
    SetPlanetWord(game.planets[1], PlFactories, 31);
    game.races[0].uTreasury = 5;
    // TechEntryIndex turns field 5 and id 7 into the entry SetTechKnown takes. One call changes
    // the id list, the count and the level, which is why three of the lines below come from it.
    SetTechKnown(game, 1, 5, uint16_t(TechEntryIndex(5, 7)), true);
    ASSERT_TRUE(SavedImage(game, &saved));
    // The edits were made to the game in memory; comparing the loaded image with the saved one
    // shows them as they would stand in the file.
    EXPECT_EQ(Lines(DiffImages(loaded, saved)),
              (std::vector<std::string>{"Altair (star 1): Factory 30 -> 31", "Player: Treasury 123456 -> 5",
                                        "Race#1 Weapons: Technology Level 4 -> 7",
                                        "Race#1 Weapons: Known Count 2 -> 3",
                                        "Race#1 Weapons: now knows Neutron Pellet Gun (id 7)"}));

    // A save that would write one slot twice writes nothing.
    game.planets[1].uSlot = 0;
    // Planets 0 and 1 both claim slot 0 now, so their records would go to the same 184 bytes.
    EXPECT_FALSE(SavedImage(game, &saved));
}

}  // namespace
