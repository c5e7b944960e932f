// The check of a whole save: nothing on the saves the game writes, and each
// fault planted in a small save named by one line with its place and field.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batchint.h"
#include "batch/check.h"
#include "tests/support/child.h"
#include "tools/fixture/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

SaveGame Image(const Bytes& b, uint16_t option = 0) {
    SaveGame g;
    EXPECT_EQ(ReadImage(g, b, option), ReadOk);
    return g;
}

std::string Lines(const std::vector<Problem>& problems) {
    std::string out;
    for (const Problem& p : problems) out += p.text + "\n";
    return out;
}

TEST(Check, TheGamesOwnSavesHaveNoProblems) {
    for (const FixtureDesc& desc : {FixtureGenuineNew(), FixtureGenuineOld(), FixtureDemo(), FixtureLarge(),
                                    FixtureSampleNew(), FixtureSampleOld()})
        EXPECT_EQ(Lines(CheckImage(Image(FixtureBytes(desc)))), "");
}

// Faults planted in the sample save, each with the first problem it gives.
struct Case {
    std::function<void(Bytes&)> plant;
    Problem::Kind kind;
    FieldId field;
    int row, race, design;
    std::string text;
};
const std::vector<Case>& PlantedFaults() {
    static const std::vector<Case> cases = {
        {[](Bytes& b) { FixtureSetWord(b, 2 * 184 + 38, 7); }, Problem::PlanetField, FieldEcology, 2, -1, -1,
         "Vega (star 2): Ecology 7 is none of its values (Hostile (0), Normal (1), Fertile (2), Gaia (3))"},
        {[](Bytes& b) { FixtureSetWord(b, 3 * 184 + 54, 9); }, Problem::PlanetField, FieldOwner, 3, -1, -1,
         "Rigel (star 3): Owner 9 is none of its values (Player (0), Race#1 (1), Race#2 (2), Race#3 (3), Race#4 (4), "
         "Race#5 (5), Race#6 (6), Nobody (65535))"},
        {[](Bytes& b) { FixtureSetWord(b, 4 * 184 + 104, 25); }, Problem::PlanetField, FieldShield, 4, -1, -1,
         "Deneb (star 4): Shield 25 is none of its values"},
        {[](Bytes& b) { FixtureSetWord(b, 4 * 184 + 16, 6); }, Problem::PlanetField, FieldStarColor, 4, -1, -1,
         "Deneb (star 4): Star Color 6 is none of its values"},
        {[](Bytes& b) { std::memcpy(b.data() + 5 * 184, "Twelve bytes", 12); }, Problem::PlanetField, FieldPlanetName, 5,
         -1, -1, "Twelve bytes (star 5): Planet Name has no end within its 12 bytes"},
        {[](Bytes& b) { FixtureSetWord(b, 29880, 7); }, Problem::RaceField, FieldDesignCount, -1, 0, -1,
         "Player: Design Count 7 is above 6, the designs a race has room for"},
        {[](Bytes& b) { FixtureSetWord(b, 50192 + 1128 + 20, 30000); }, Problem::DesignField, FieldDesignCost, -1, 1, 0,
         "Race#1 design 0 \"Raider\": Cost 30000 is above 25000"},
        {[](Bytes& b) { FixtureSetWord(b, 50192 + 56, 12); }, Problem::DesignField, FieldDesignShield, -1, 0, 0,
         "Player design 0 \"Scout\": Shield 12 is above 11"},
        {[](Bytes& b) { std::memset(b.data() + 50192 + 68, 'F', 20); }, Problem::DesignField, FieldDesignName, -1, 0, 1,
         "Player design 1 \"FFFFFFFFFFFFFFFFFFFF\": Name has no end within its 20 bytes"},
        {[](Bytes& b) { FixtureSetWord(b, 29894 + 3540 + 2 * 24 + 2 * 3, 4); }, Problem::FleetField, FieldFleetShips, 2, 1,
         3, "Race#1: 4 ships of design 3 at Vega (star 2), a design the race does not have (it has 1)"},
        {[](Bytes& b) { FixtureSetWord(b, 29770 + 3540 + 10, 100); }, Problem::RaceField, FieldTechLevel, -1, 1, -1,
         "Race#1 Weapons: Technology Level 100 is above 99"},
        {[](Bytes& b) { b[50924 + 1128 + 300 + 1] = 3; }, Problem::TechKnown, FieldTechKnown, -1, 1, -1,
         "Race#1 Weapons: the known id 3 is no technology of the catalogue"},
        {[](Bytes& b) { b[50924 + 1] = 1; }, Problem::TechKnown, FieldTechKnown, -1, 0, -1,
         "Player Computer: the id 1 is listed twice"},
        {[](Bytes& b) {
             FixtureSetWord(b, 29854 + 2, 61);
             std::memset(b.data() + 50924 + 60, 1, 60);   // the Construction list: 60 times id 1
         },
         Problem::RaceField, FieldTechCount, -1, 0, -1,
         "Player Construction: Known Count 61 is above 60, the ids the list has room for"},
    };
    return cases;
}

TEST(Check, EachPlantedFaultIsNamedWithItsPlaceAndField) {
    const Bytes base = FixtureBytes(FixtureSampleNew());
    for (const Case& c : PlantedFaults()) {
        Bytes b = base;
        c.plant(b);
        const std::vector<Problem> problems = CheckImage(Image(b));
        ASSERT_FALSE(problems.empty()) << c.text;
        const Problem& p = problems[0];
        EXPECT_EQ(p.text.substr(0, c.text.size()), c.text);
        EXPECT_EQ(p.kind, c.kind) << c.text;
        EXPECT_EQ(p.field, c.field) << c.text;
        EXPECT_EQ(p.row, c.row) << c.text;
        EXPECT_EQ(p.race, c.race) << c.text;
        EXPECT_EQ(p.design, c.design) << c.text;
        if (c.field != FieldTechCount) {
            EXPECT_EQ(problems.size(), 1u) << Lines(problems);
        }
    }
}

TEST(Check, AGalaxySizeAndTheStarIndexOfTheOpenGame) {
    FixtureDesc five;
    for (int i = 0; i < 5; ++i) five.planets.push_back({"P" + std::to_string(i), 0});
    EXPECT_EQ(Lines(CheckImage(Image(FixtureBytes(five), 2))),
              "Layout: the planet count 5 is none of the galaxy sizes 24, 48, 70, 108\n");
    // Two records on one slot: the editor's Star Index column allows it.
    SaveGame g = Image(FixtureBytes(FixtureSampleNew()));
    g.planets[1].uSlot = 0;
    g.planets[2].uSlot = 30;
    const std::vector<Problem> problems = CheckImage(g);
    EXPECT_EQ(Lines(problems), "Altair (star 0): Star Index 0 is also Sol (star 0)'s\n"
                               "Vega (star 30): Star Index 30 is beyond the last slot 23\n");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, Problem::StarIndex);
    EXPECT_EQ(problems[0].row, 1);
}

// The bound the check's quick test of a record compares with: every value
// below it is allowed, and it is as high as that holds (past the range, the
// top, or a value not allowed), so that records mostly pass the quick test.
TEST(Check, EveryValueBelowTheQuickBoundIsAllowed) {
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        if (f.type != TypeWord) continue;
        const uint32_t below = FieldAllowedBelow(f);
        for (uint32_t v = 0; v < below && v <= 0xFFFF; ++v)
            ASSERT_TRUE(FieldValueAllowed(f, v)) << f.pszTitle << " " << v;
        EXPECT_TRUE(below > f.uMax || below == f.uMax || !FieldValueAllowed(f, below)) << f.pszTitle << " " << below;
    }
    EXPECT_EQ(FieldAllowedBelow(*FieldOf(FieldOwner)), 7u);
    EXPECT_EQ(FieldAllowedBelow(*FieldOf(FieldShield)), 21u);
    EXPECT_EQ(FieldAllowedBelow(*FieldOf(FieldFactories)), 0x10000u);
}

// Each planet word with the values at the edges of what it allows (its
// quick bound, its top, the values below 32 and the largest words), in the
// first and the last record: a problem of that field exactly when the value
// is not allowed, and the count the same.
TEST(Check, APlanetWordAtTheEdgesOfWhatItAllows) {
    const Bytes base = FixtureBytes(FixtureSampleNew());
    const size_t last = Image(base).planets.size() - 1;
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        if (f.area != AreaPlanet || f.type != TypeWord) continue;
        const uint32_t below = FieldAllowedBelow(f);
        std::vector<uint32_t> values = {0, 1, 5, 6, 7, 13, 14, 20, 21, 25, 31, 32, 33, 0xFFFE, 0xFFFF, f.uMax};
        for (uint32_t v : {below - 1, below, below + 1, f.uMax - 1, f.uMax + 1}) values.push_back(v);
        for (size_t row : {size_t{0}, last})
            for (uint32_t v : values) {
                if (v > 0xFFFF) continue;
                Bytes b = base;
                FixtureSetWord(b, row * PlanetBytes + f.uOffset, uint16_t(v));
                const SaveGame g = Image(b);
                const std::vector<Problem> problems = CheckImage(g);
                const std::string what = std::string(f.pszTitle) + " " + std::to_string(v) + " in record " + std::to_string(row);
                if (FieldValueAllowed(f, v)) {
                    EXPECT_EQ(Lines(problems), "") << what;
                } else {
                    ASSERT_EQ(problems.size(), 1u) << what;
                    EXPECT_EQ(problems[0].field, f.id) << what;
                    EXPECT_EQ(problems[0].row, int(row)) << what;
                }
                EXPECT_EQ(CountProblems(g), problems.size()) << what;
            }
    }
}

// A name without its end, in the first and the last record, next to one
// that ends on its last byte.
TEST(Check, APlanetNameEndsWithinItsBytes) {
    const Bytes base = FixtureBytes(FixtureSampleNew());
    const size_t last = Image(base).planets.size() - 1;
    for (size_t row : {size_t{0}, last}) {
        Bytes b = base;
        std::memcpy(b.data() + row * PlanetBytes, "Elevenbytes", 12);   // ends on the 12th byte
        EXPECT_EQ(Lines(CheckImage(Image(b))), "") << row;
        std::memcpy(b.data() + row * PlanetBytes, "Twelve bytes", 12);
        const SaveGame g = Image(b);
        const std::vector<Problem> problems = CheckImage(g);
        ASSERT_EQ(problems.size(), 1u) << Lines(problems);
        EXPECT_EQ(problems[0].field, FieldPlanetName);
        EXPECT_EQ(problems[0].row, int(row));
        EXPECT_EQ(CountProblems(g), 1u);
    }
}

// Each design word at the top of its range and above, in a race's first
// and last design; a word that is no field holds anything.
TEST(Check, ADesignWordAtTheTopOfItsRange) {
    const SaveGame base = Image(FixtureBytes(FixtureSampleNew()));
    for (unsigned r = 0; r < base.uRaceCount; ++r) {
        const unsigned count = base.races[r].uDesignCount;
        if (count == 0) continue;
        for (unsigned d : {0u, count - 1})
            for (size_t i = 0; i < FieldTableCount; ++i) {
                const FieldDef& f = FieldTable[i];
                if (f.area != AreaDesign || f.type != TypeWord) continue;
                for (uint32_t v : {f.uMax, f.uMax + 1, 0xFFFFu}) {
                    if (v > 0xFFFF) continue;
                    SaveGame g = base;
                    SetDesignWord(g.races[r].designs[d], uint16_t(f.uOffset), uint16_t(v));
                    const std::vector<Problem> problems = CheckImage(g);
                    const std::string what = std::string(f.pszTitle) + " " + std::to_string(v) + " in design " +
                                             std::to_string(d) + " of race " + std::to_string(r);
                    EXPECT_EQ(CountProblems(g), problems.size()) << what;
                    if (v <= f.uMax) {
                        EXPECT_EQ(Lines(problems), "") << what;
                        continue;
                    }
                    ASSERT_EQ(problems.size(), 1u) << what;
                    EXPECT_EQ(problems[0].field, f.id) << what;
                    EXPECT_EQ(problems[0].race, int(r)) << what;
                    EXPECT_EQ(problems[0].design, int(d)) << what;
                }
            }
        SaveGame g = base;
        SetDesignWord(g.races[r].designs[count - 1], 22, 0xFFFF);   // between Cost and Size
        EXPECT_EQ(Lines(CheckImage(g)), "");
        std::memcpy(g.races[r].designs[count - 1].bytes, "Nineteen characters", 20);
        EXPECT_EQ(Lines(CheckImage(g)), "");
        std::memcpy(g.races[r].designs[count - 1].bytes, "Twenty characters...", 20);
        const std::vector<Problem> problems = CheckImage(g);
        ASSERT_EQ(problems.size(), 1u) << Lines(problems);
        EXPECT_EQ(problems[0].field, FieldDesignName);
        EXPECT_EQ(problems[0].design, int(count - 1));
    }
}

// Ships of designs beyond a race's count, at the first, a middle and the
// last slot, and where the file supplied the fleet table only in part: a
// word it did not supply is never a problem, one it did always is.
TEST(Check, ShipsOfADesignBeyondTheCountOnEverySlot) {
    const SaveGame base = Image(FixtureBytes(FixtureSampleNew()));
    struct Ships {
        unsigned slot, design;
        size_t bytesRead;   // the fleet bytes the file supplied (0: all)
        bool problem;
    };
    const unsigned r = 1;
    const unsigned count = base.races[r].uDesignCount;
    ASSERT_LT(count, 5u);
    const std::vector<Ships> cases = {
        {0, count, 0, true},
        {0, 5, 0, true},
        {0, count - 1, 0, false},
        {50, 5, 0, true},
        {107, count, 0, true},
        {107, 5, 0, true},
        {107, count - 1, 0, false},
        // Row 107 supplied up to design 4, then up to design 3 and one byte.
        {107, 4, (107 * 12 + 5) * 2, true},
        {107, 5, (107 * 12 + 5) * 2, false},
        {107, 4, (107 * 12 + 4) * 2 + 1, false},
        {107, 3, (107 * 12 + 4) * 2 + 1, count <= 3},
        // Row 50 in part: the rows before it whole, those after it none.
        {49, 5, (50 * 12 + 5) * 2, true},
        {50, 4, (50 * 12 + 5) * 2, true},
        {50, 5, (50 * 12 + 5) * 2, false},
        {51, count, (50 * 12 + 5) * 2, false},
        {0, 5, 11, false},
        {0, 4, 10, true},
    };
    for (const Ships& c : cases) {
        SaveGame g = base;
        if (c.bytesRead) g.races[r].uFleetBytesRead = uint16_t(c.bytesRead);
        g.races[r].fleet[c.slot][c.design] = 3;
        const std::vector<Problem> problems = CheckImage(g);
        const std::string what = "slot " + std::to_string(c.slot) + " design " + std::to_string(c.design) +
                                 " bytes " + std::to_string(c.bytesRead);
        EXPECT_EQ(CountProblems(g), problems.size()) << what;
        if (!c.problem) {
            EXPECT_EQ(Lines(problems), "") << what;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << what << "\n" << Lines(problems);
        EXPECT_EQ(problems[0].kind, Problem::FleetField) << what;
        EXPECT_EQ(problems[0].race, int(r)) << what;
        EXPECT_EQ(problems[0].slot, int(c.slot)) << what;
        EXPECT_EQ(problems[0].design, int(c.design)) << what;
    }
    // Ships beyond the count on several slots and designs: each listed, by
    // slot, then design.
    SaveGame g = base;
    g.races[r].fleet[107][5] = 1;
    g.races[r].fleet[3][5] = 2;
    g.races[r].fleet[3][count] = 4;
    const std::vector<Problem> problems = CheckImage(g);
    ASSERT_EQ(problems.size(), 3u) << Lines(problems);
    EXPECT_EQ(problems[0].slot, 3);
    EXPECT_EQ(problems[0].design, int(count));
    EXPECT_EQ(problems[1].slot, 3);
    EXPECT_EQ(problems[1].design, 5);
    EXPECT_EQ(problems[2].slot, 107);
    EXPECT_EQ(CountProblems(g), 3u);
}

// A list's ids as the count takes them: those beyond the count are not
// read; an id from 128 up is none; each id seen again is
// named again.
TEST(Check, TheIdsOfAKnownList) {
    const Bytes base = FixtureBytes(FixtureSampleNew());
    const uint16_t a = TechCatalogue[2].pEntries[0].uId, b = TechCatalogue[2].pEntries[1].uId;
    const std::string field = std::string("Player ") + TechCatalogue[2].pszName + ": ";
    struct Ids {
        std::vector<uint8_t> list;
        uint16_t count;
        std::string lines;
    };
    const std::vector<Ids> cases = {
        {{uint8_t(a), uint8_t(b)}, 2, ""},
        {{uint8_t(a), uint8_t(b), uint8_t(a)}, 2, ""},
        {{uint8_t(a), uint8_t(b), uint8_t(a), uint8_t(a)}, 4,
         "the id " + std::to_string(a) + " is listed twice\n" + field + "the id " + std::to_string(a) + " is listed twice\n"},
        {{200, uint8_t(a), 128, 0}, 4,
         "the known id 200 is no technology of the catalogue\n" + field + "the known id 128 is no technology of the catalogue\n" +
             field + "the known id 0 is no technology of the catalogue\n"},
        {{uint8_t(b), 200, 200}, 3,
         "the known id 200 is no technology of the catalogue\n" + field + "the known id 200 is no technology of the catalogue\n"},
    };
    for (const Ids& c : cases) {
        Bytes bytes = base;
        std::memset(bytes.data() + 50924 + 2 * 60, 0, 60);
        std::memcpy(bytes.data() + 50924 + 2 * 60, c.list.data(), c.list.size());
        FixtureSetWord(bytes, 29854 + 2 * 2, c.count);
        const SaveGame g = Image(bytes);
        const std::vector<Problem> problems = CheckImage(g);
        EXPECT_EQ(Lines(problems), c.lines.empty() ? "" : field + c.lines);
        EXPECT_EQ(CountProblems(g), problems.size());
    }
}

// Every planted fault at once, in the sample save.
Bytes AllFaults() {
    Bytes b = FixtureBytes(FixtureSampleNew());
    for (const Case& c : PlantedFaults()) c.plant(b);
    return b;
}

// Marks one more technology of a field known: the field's list is then
// written anew by a save.
void LearnOne(SaveGame& g, uint16_t race, uint16_t field) {
    for (uint16_t e = 0; e < TechCatalogue[field].uCount; ++e)
        if (!TechIsKnown(g, race, field, e)) {
            SetTechKnown(g, race, field, e, true);
            return;
        }
    ADD_FAILURE() << "every technology known";
}

TEST(Check, TheCountIsTheNumberOfProblemsListed) {
    std::vector<std::pair<std::string, SaveGame>> images;
    for (const FixtureDesc& desc : {FixtureGenuineNew(), FixtureGenuineOld(), FixtureLarge(), FixtureSampleOld()})
        images.push_back({"a save the game wrote", Image(FixtureBytes(desc))});
    for (const Case& c : PlantedFaults()) {
        Bytes b = FixtureBytes(FixtureSampleNew());
        c.plant(b);
        images.push_back({c.text, Image(b)});
    }
    images.push_back({"all faults", Image(AllFaults())});
    SaveGame slots = Image(AllFaults());
    slots.planets[1].uSlot = 0;
    slots.planets[2].uSlot = 30;
    images.push_back({"all faults, Star Index twice and beyond", slots});
    SaveGame learnt = Image(AllFaults());
    LearnOne(learnt, 0, 0);
    LearnOne(learnt, 1, 5);
    images.push_back({"all faults, technologies learnt", learnt});
    SaveGame both = learnt;
    both.planets[3].uSlot = 3000;
    images.push_back({"technologies learnt, no bytes to write", both});
    Bytes old = FixtureBytes(FixtureSampleOld());
    FixtureSetWord(old, 2 * 184 + 38, 7);
    FixtureSetWord(old, 58048, 25);
    images.push_back({"the older layout", Image(old, 1)});
    FixtureDesc five;
    for (int i = 0; i < 5; ++i) five.planets.push_back({"P" + std::to_string(i), 0});
    images.push_back({"five planets", Image(FixtureBytes(five), 2)});

    size_t most = 0;
    for (const auto& [what, g] : images) {
        const size_t listed = CheckImage(g).size();
        EXPECT_EQ(CountProblems(g), listed) << what;
        most = std::max(most, listed);
    }
    EXPECT_GE(most, PlantedFaults().size());
}

TEST(Check, TheRaceAreasAreCheckedAsASaveWritesThem) {
    SaveGame g = Image(AllFaults());
    const std::string before = Lines(CheckImage(g));
    ASSERT_NE(before.find("Player Computer: the id 1 is listed twice"), std::string::npos) << before;
    // The edited field's list is written without the id twice; the other
    // problems stay, designs and fleets as the image holds them.
    LearnOne(g, 0, 0);
    SetDesignWord(g.races[0].designs[0], SdShield, 11);
    const std::string after = Lines(CheckImage(g));
    EXPECT_EQ(after.find("Player Computer: the id 1 is listed twice"), std::string::npos) << after;
    EXPECT_NE(after.find("Player Construction: the id 1 is listed twice"), std::string::npos) << after;
    EXPECT_EQ(after.find("Shield 12"), std::string::npos) << after;
    EXPECT_NE(after.find("Race#1 Weapons: the known id 3"), std::string::npos) << after;
    std::vector<uint8_t> written;
    ASSERT_EQ(ImageBytes(g, &written), WriteOk);
    EXPECT_EQ(after, Lines(CheckImage(Image(written))));
}

using QuibRun = ChildResult;

QuibRun Quib(const std::string& args) { return RunQuib(args); }

TEST(CheckCommand, ExitStatusesAndLines) {
    const std::string genuine = FixtureTempPath("genuine.gam"), old = FixtureTempPath("old.gam");
    ASSERT_TRUE(FixtureWrite(genuine, FixtureGenuineNew()));
    ASSERT_TRUE(FixtureWrite(old, FixtureGenuineOld()));
    for (const std::string& f : {genuine, old}) {
        const QuibRun r = Quib("--check " + f);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out + r.err, "");
    }
    Bytes b = FixtureBytes(FixtureSampleNew());
    FixtureSetWord(b, 2 * 184 + 38, 7);
    b[50924 + 1128 + 300 + 1] = 3;
    const std::string bad = FixtureTempPath("bad.gam");
    ASSERT_TRUE(FixtureWriteFile(bad, b));
    const QuibRun r = Quib("/check " + bad);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Vega (star 2): Ecology 7 is none of its values (Hostile (0), Normal (1), Fertile (2), Gaia (3))\n"
                     "Race#1 Weapons: the known id 3 is no technology of the catalogue\n");
    const QuibRun missing = Quib("--check " + FixtureTempPath("none.gam"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.rfind("quib: cannot open ", 0), 0u) << missing.err;
}

}  // namespace
