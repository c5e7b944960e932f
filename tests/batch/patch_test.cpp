// Patches laid over an image: a table of JSON and CSV patches of the small
// 1.2/1.3 save with the exact bytes each changes (offsets written out as
// numbers), a table of bad patches each naming its place with the image
// left as it was, and --set / --where with their targets and steps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batch/patch.h"
#include "tools/fixture/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The small save: Sol (star 0, the player's, 30 factories), Altair (star 1,
// Race#1's), Vega, Rigel, ... 24 planets; the player's Scout and Fighter,
// Race#1's Raider; Rigel renamed "-Rigel" to carry the CSV formula guard.
FixtureDesc Desc() {
    // The tests below build their expected bytes from this one description, so a change here moves
    // the old values their messages quote, such as Sol's 30 factories.
    FixtureDesc d = FixtureSampleNew();
    d.races[0].treasury = 123456;
    d.races[1].leader = "Ssirik";
    d.planets[3].name = "-Rigel";
    return d;
}

SaveGame Image(const Bytes& b) {
    SaveGame g;
    EXPECT_EQ(ReadImage(g, b, 0), ReadOk);
    return g;
}

// Writes the image out as a save would, so the tests compare file bytes and not the fields in
// memory. It also demands WriteOk after a refused patch: the image must still be one that can be
// saved.
Bytes Saved(const SaveGame& g) {
    Bytes out;
    EXPECT_EQ(ImageBytes(g, &out), WriteOk);
    return out;
}

void PutLong(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(Patch, EachPatchChangesExactlyItsBytes) {
    const Bytes base = FixtureBytes(Desc());
    struct Case {
        const char* what;
        std::string patch;
        // Makes on a copy of the original bytes the changes the patch should make. A byte the
        // patch changes beyond these shows up as a difference.
        std::function<void(Bytes&)> expect;
    };
    // Names follow different rules by place. A planet's name clears all 12 bytes and a leader's
    // all 15, but a design's name writes only its text and terminator: "Figh" over "Fighter"
    // writes 5 bytes and leaves "er" behind them. Ships may be given under the race, under the
    // planet or under both if they agree; either way they land in the same word, 29894 + 3540 + 24
    // for Race#1 at star 1.
    const Case cases[] = {
        {"a number by slot", R"({"planets": [{"slot": 0, "factories": 500}]})",
         [](Bytes& b) { FixtureSetWord(b, 62, 500); }},
        {"a planet by its name", R"({"planets": [{"name": "Vega", "factories": 7}]})",
         [](Bytes& b) { FixtureSetWord(b, 2 * 184 + 62, 7); }},
        {"an enumeration by name", R"({"planets": [{"slot": 2, "owner": "Race#1"}]})",
         [](Bytes& b) { FixtureSetWord(b, 2 * 184 + 54, 1); }},
        {"an enumeration as the export writes it", R"({"planets": [{"slot": 0, "owner": {"value": 65535, "name": "Nobody"}}]})",
         [](Bytes& b) { FixtureSetWord(b, 54, 0xFFFF); }},
        {"an enumeration by number", R"({"planets": [{"slot": 1, "shield": {"value": 10}, "terrain": 4}]})",
         [](Bytes& b) { FixtureSetWord(b, 184 + 104, 10); FixtureSetWord(b, 184 + 32, 4); }},
        {"a shield class by name", R"({"planets": [{"slot": 1, "shield": "classxv"}]})",
         [](Bytes& b) { FixtureSetWord(b, 184 + 104, 15); }},
        {"a new name clears the name's twelve bytes", R"({"planets": [{"slot": 0, "name": "Sun"}]})",
         [](Bytes& b) { std::memset(b.data(), 0, 12); std::memcpy(b.data(), "Sun", 3); }},
        {"a name of code page 437 glyphs", R"({"planets": [{"slot": 0, "name": "Sölα"}]})",
         [](Bytes& b) { std::memset(b.data(), 0, 12); std::memcpy(b.data(), "S\x94l\xE0", 4); }},
        {"the funding words", R"({"planets": [{"slot": 1, "funding": [100, 100, 0, 0, 7]}]})",
         [](Bytes& b) { FixtureSetWord(b, 184 + 80, 100); FixtureSetWord(b, 184 + 82, 100); FixtureSetWord(b, 184 + 88, 7); }},
        {"the treasury", R"({"races": [{"race": 0, "treasury": 1000000}]})",
         [](Bytes& b) { PutLong(b, 29716, 1000000); }},
        {"a leader's name, its 15 bytes cleared first", R"({"races": [{"race": 1, "leader": "Kzin"}]})",
         [](Bytes& b) { std::memset(&b[57801], 0, 15); std::memcpy(&b[57801], "Kzin", 4); }},
        {"a design's number", R"({"races": [{"race": 1, "designs": [{"index": 0, "cost": 20, "weapons": [1, 0, 0, 9]}]}]})",
         [](Bytes& b) { FixtureSetWord(b, 50192 + 1128 + 20, 20); FixtureSetWord(b, 50192 + 1128 + 34, 9); }},
        {"a design's name keeps the bytes behind its end", R"({"races": [{"race": 0, "designs": [{"index": 1, "name": "Figh"}]}]})",
         [](Bytes& b) { std::memcpy(b.data() + 50192 + 68, "Figh", 5); }},
        {"ships under a race", R"({"races": [{"race": 0, "fleets": [{"slot": 0, "ships": [2, 9, 0, 0, 0, 0]}]}]})",
         [](Bytes& b) { FixtureSetWord(b, 29894 + 2, 9); }},
        {"ships under a planet", R"({"planets": [{"slot": 1, "ships": [{"race": 1, "design": 0, "ships": 5}]}]})",
         [](Bytes& b) { FixtureSetWord(b, 29894 + 3540 + 24, 5); }},
        {"ships in both places, agreeing",
         R"({"planets": [{"slot": 1, "ships": [{"race": 1, "design": 0, "ships": 5}]}],
             "races": [{"race": 1, "fleets": [{"slot": 1, "ships": [5, 0, 0, 0, 0, 0]}]}]})",
         [](Bytes& b) { FixtureSetWord(b, 29894 + 3540 + 24, 5); }},
        {"technologies: the known before in their order, then the new, count and level by the game's rule",
         R"({"races": [{"race": 1, "technologies": {"Weapons": [{"id": 4}, {"id": 1}, {"name": "Neutron Pellet Gun"}]}}]})",
         [](Bytes& b) {
             // The patch lists id 4 before id 1, yet the two ids already in the file keep their
             // places and only the third byte of the list is written. The count goes from 2 to 3.
             FixtureSetWord(b, 29854 + 3540 + 10, 3);
             // The division is a whole one: 6 / 5 = 1, so the level is 7 + 3 - (1 + 2) = 7. With
             // ids 1 and 4 alone the same rule gives 4 + 2 - (0 + 2) = 4, the level before.
             FixtureSetWord(b, 29770 + 3540 + 10, 7);   // 7 + 3 - ((7 - 1) / 5 + 2)
             b[50924 + 1128 + 300 + 2] = 7;
         }},
        {"what the export writes for reading, as the file has it",
         R"({"file": "elsewhere/SAVE9.GAM", "layout": {"value": 2, "release": "1.2/1.3", "planet_count": 24, "race_count": 2},
             "races": [{"race": 1, "name": "Race#1", "design_count": 1}],
             "planets": [{"slot": 5, "factories": 1}]})",
         [](Bytes& b) { FixtureSetWord(b, 5 * 184 + 62, 1); }},
        {"CSV with CRLF", "Planet Name,Factory,Star Index\r\nSol,500,0\r\n",
         [](Bytes& b) { FixtureSetWord(b, 62, 500); }},
        {"CSV with LF, quoted fields, a subset of the columns in any order",
         "\"Star Index\",Owner,\"Player: Scout\"\n2,Race#1,0\n3,Nobody,\"7\"\n",
         [](Bytes& b) { FixtureSetWord(b, 2 * 184 + 54, 1); FixtureSetWord(b, 29894 + 3 * 24, 7); }},
        {"CSV: an enumeration by number, a name with a comma",
         "Planet Name,Terrain,Star Index\r\n\"Ve,ga\",4,2\r\n",
         [](Bytes& b) { std::memcpy(b.data() + 2 * 184, "Ve,ga", 5); FixtureSetWord(b, 2 * 184 + 32, 4); }},
        {"CSV: the formula guard as exported is no change", "Planet Name,Star Index\r\n'-Rigel,3\r\n", [](Bytes&) {}},
        {"CSV: the formula guard is taken off a new name", "Planet Name,Star Index\r\n'-Rigil,3\r\n",
         [](Bytes& b) { std::memcpy(b.data() + 3 * 184, "-Rigil", 6); }},
        {"CSV: cells equal to the file's are no change, even an ambiguous name",
         "Terrain,Owner,Star Index\r\nNONE,Nobody,2\r\n", [](Bytes&) {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh image, so no patch builds on the one before and the cases
        // can be moved or removed freely.
        SaveGame g = Image(base);
        std::vector<std::string> errors;
        // The "p" stands for the name of the patch and comes back at the head of each error
        // message.
        EXPECT_TRUE(ApplyPatchText(g, c.patch, "p", &errors)) << c.what << "\n" << (errors.empty() ? "" : errors[0]);
        Bytes want = base;
        c.expect(want);
        // Two of the CSV cases have an empty expect: for them this shows that cells equal to the
        // file's write nothing at all.
        EXPECT_EQ(FixtureDiffText(want, Saved(g)), "") << c.what;
    }
}

TEST(Patch, EachErrorNamesItsPlaceAndNothingChanges) {
    const Bytes base = FixtureBytes(Desc());
    struct Case {
        std::string patch;
        // Compared as a prefix, so an entry may stop where the text of the JSON parser begins, as
        // after "not valid JSON: ".
        std::string error;   // the first error line
    };
    // Forty arrays within each other, well over the limit of 16 levels. The brackets are balanced,
    // so the depth is the only thing wrong with it as JSON.
    const std::string deep = "{\"planets\": " + std::string(40, '[') + std::string(40, ']') + "}";
    const Case cases[] = {
        {R"({"planets": [{"slot": 0, "factories": 70000}]})", "p:/planets/0/factories: planet \"Sol\" Factory: 70000 is above 65535"},
        {R"({"planets": [{"slot": 0}, {"slot": 1, "factories": -3}]})", "p:/planets/1/factories: planet \"Altair\" Factory: -3 is below 0"},
        {R"({"planets": [{"slot": 0, "factories": 2.5}]})", "p:/planets/0/factories: planet \"Sol\" Factory: a whole number from 0 up is needed, not 2.5"},
        {R"({"planets": [{"slot": 0, "factories": "500"}]})", "p:/planets/0/factories: planet \"Sol\" Factory: a number is needed, not \"500\""},
        {R"({"planets": [{"slot": 0, "terrain": "Toxic"}]})",
         "p:/planets/0/terrain: planet \"Sol\" Terrain: \"Toxic\" stands for more than one value of Terrain; give the number"},
        {R"({"planets": [{"slot": 0, "owner": "Nobody"}]})",
         "p:/planets/0/owner: planet \"Sol\" Owner: \"Nobody\" stands for more than one value of Owner; give the number"},
        {R"({"planets": [{"slot": 0, "owner": "INVALID"}]})",
         "p:/planets/0/owner: planet \"Sol\" Owner: \"INVALID\" stands for more than one value of Owner; give the number"},
        {R"({"planets": [{"slot": 0, "owner": {"value": 2, "name": "Race#3"}}]})",
         "p:/planets/0/owner/name: planet \"Sol\" Owner: the name \"Race#3\" does not agree with the value 2 (Race#2)"},
        {R"({"planets": [{"slot": 0, "owner": 7}]})", "p:/planets/0/owner: planet \"Sol\" Owner: 7 is not a value of Owner"},
        {R"({"planets": [{"slot": 0, "ecology": 4}]})", "p:/planets/0/ecology: planet \"Sol\" Ecology: 4 is above 3"},
        {R"({"planets": [{"slot": 0, "shield": 25}]})", "p:/planets/0/shield: planet \"Sol\" Shield: 25 is above 20"},
        {R"({"planets": [{"slot": 99, "factories": 1}]})", "p:/planets/0/slot: no planet has Star Index 99"},
        {R"({"planets": [{"name": "Nowhere", "factories": 1}]})", "p:/planets/0/name: no planet is named \"Nowhere\""},
        {R"({"planets": [{"factories": 1}]})", "p:/planets/0: a planet needs its \"slot\" or its \"name\""},
        {R"({"planets": [{"slot": 0, "factory": 1}]})", "p:/planets/0/factory: planet \"Sol\": unknown key \"factory\""},
        {R"({"planets": [{"slot": 0, "name": "Twelve chars"}]})",
         "p:/planets/0/name: planet \"Sol\" Planet Name: \"Twelve chars\" is longer than 11 characters"},
        {R"({"planets": [{"slot": 0, "name": "5€"}]})",
         "p:/planets/0/name: planet \"Sol\" Planet Name: \"5€\" holds U+20AC, which the game's code page cannot show"},
        {R"({"planets": [{"slot": 0, "funding": [1, 2]}]})", "p:/planets/0/funding: planet \"Sol\": an array of 5 numbers is needed"},
        {R"({"layout": {"planet_count": 48}})", "p:/layout/planet_count: layout planet_count: is only for reading (the file has 24, the patch 48)"},
        {R"({"races": [{"race": 0, "design_count": 3}]})", "p:/races/0/design_count: Player design_count: is only for reading (the file has 2, the patch 3)"},
        {R"({"races": [{"race": 0, "name": "Race#1"}]})", "p:/races/0/name: Player name: is only for reading (the file has \"Player\", the patch \"Race#1\")"},
        {R"({"races": [{"race": 2}]})", "p:/races/0/race: the file holds races 0 to 1, not 2"},
        {R"({"races": [{"race": 0, "treasury": 4294967296}]})", "p:/races/0/treasury: Player Treasury: 4294967296 is above 4294967295"},
        {R"({"races": [{"race": 1, "leader": "Fifteen letters"}]})",
         "p:/races/0/leader: Race#1 Leader: \"Fifteen letters\" is longer than 14 characters"},
        {R"({"races": [{"race": 1, "designs": [{"index": 1, "cost": 1}]}]})", "p:/races/0/designs/0/index: Race#1: the race has no design 1"},
        {R"({"races": [{"race": 1, "designs": [{"index": 0, "size": 4}]}]})", "p:/races/0/designs/0/size: Race#1 design 0 \"Raider\" Size: 4 is above 3"},
        {R"({"races": [{"race": 1, "fleets": [{"slot": 1, "ships": [3, 0, 0, 5, 0, 0]}]}]})",
         "p:/races/0/fleets/0/ships/3: planet \"Altair\" ships of Race#1 design 3 \"\": Race#1 has no design 3"},
        {R"({"planets": [{"slot": 1, "ships": [{"race": 1, "design": 0, "ships": 5}]}],
            "races": [{"race": 1, "fleets": [{"slot": 1, "ships": [6, 0, 0, 0, 0, 0]}]}]})",
         "p:/races/0/fleets/0/ships/0: planet \"Altair\" ships of Race#1 design 0 \"Raider\": does not agree with p:/planets/0/ships/0/ships"},
        {R"({"planets": [{"slot": 1, "ships": [{"race": 1, "design": 2, "ships": 5}]}]})",
         "p:/planets/0/ships/0: planet \"Altair\": the file has no ship column for race 1 design 2"},
        {R"({"races": [{"race": 1, "technologies": {"Weapons": [{"id": 3}]}}]})",
         "p:/races/0/technologies/Weapons/0/id: Race#1 Weapons: the catalogue has no technology 3 here"},
        {R"({"races": [{"race": 1, "technologies": {"Weapons": [{"id": 1, "name": "Hand Laser"}]}}]})",
         "p:/races/0/technologies/Weapons/0/name: Race#1 Weapons: the name \"Hand Laser\" does not agree with the id (Lasers and Nukes)"},
        {R"({"races": [{"race": 1, "technologies": {"Lasers": []}}]})",
         "p:/races/0/technologies/Lasers: Race#1: no technology field is called \"Lasers\""},
        {R"({"planet": []})", "p:/planet: unknown key \"planet\" (\"file\", \"layout\", \"planets\" and \"races\" are known)"},
        {"{\"planets\": [\n{\"slot\": 0,\n \"factories\": 5,,}]}", "p:3: not valid JSON: "},
        {"{\"planets\": [{\"slot\": 0, \"factories\": 5, \"factories\": 6}]}", "p:1: the key \"factories\" is given twice in one object"},
        {"{\"planets\": [{\"slot\": 0, \"name\": \"\xff\"}]}", "p:1: not valid JSON: "},
        {"{\"planets\": [{\"slot\": 0, \"nam\\u001b[2Je\": 1}]}", "p:/planets/0/nam\\u001B[2Je: planet \"Sol\": unknown key \"nam\\u001B[2Je\""},
        {deep, "p:1: nested deeper than 16 levels"},
        {"Planet Name,Factory,Star Index\r\nSol,5,0\r\nAltair,70000,1\r\n", "p:3: planet \"Altair\" Factory: 70000 is above 65535"},
        {"Factory,Star Index\r\n-5,0\r\n", "p:2: planet \"Sol\" Factory: -5 is below 0"},
        {"Factory,Star Index\r\nmany,0\r\n", "p:2: planet \"Sol\" Factory: \"many\" is no number"},
        {"Terrain,Star Index\r\nToxic,0\r\n", "p:2: planet \"Sol\" Terrain: \"Toxic\" stands for more than one value of Terrain; give the number"},
        {"Factories,Star Index\r\n5,0\r\n", "p:1: no column of the export is titled \"Factories\""},
        {"Planet Name,Factory\r\nSol,5\r\n", "p:1: the rows are matched by their \"Star Index\": give that column"},
        {"Factory,Factory,Star Index\r\n5,5,0\r\n", "p:1: the column \"Factory\" is given twice"},
        {"Factory,Star Index\r\n5,0\r\n6,0\r\n", "p:3: Star Index 0 is in line 2 already"},
        {"Factory,Star Index\r\n5,0,1\r\n", "p:2: the line has 3 fields, the header 2"},
        {"Factory,Star Index\r\n5,99\r\n", "p:2: no planet has Star Index 99"},
        {"Planet Name,Star Index\r\n\"Sol,0\r\n", "p:2: a quoted field is not closed"},
        {"Planet Name,Star Index\r\n\"Sol\"x,0\r\n", "p:2: text follows a closing quote"},
        {"Planet Name,Star Index\r\nS\xc3,0\r\n", "p:2: not valid UTF-8"},
        {"", "p:1: the patch is empty"},
    };
    for (const Case& c : cases) {
        SaveGame g = Image(base);
        std::vector<std::string> errors;
        EXPECT_FALSE(ApplyPatchText(g, c.patch, "p", &errors)) << c.patch;
        // Stops here when there is no message, since errors[0] is read next.
        ASSERT_FALSE(errors.empty()) << c.patch;
        // substr cuts the message to the length of the expected text; a message shorter than that
        // stays whole and does not match.
        EXPECT_EQ(errors[0].substr(0, c.error.size()), c.error) << c.patch;
        // The image must be as it was even when part of the patch was good, as in the case where
        // the planet's ships are right and the race's disagree.
        EXPECT_EQ(FixtureDiffText(base, Saved(g)), "") << c.patch;
    }
}

// One run tells every error, and a patch with one bad value changes nothing
// of the good ones.
TEST(Patch, EveryErrorIsToldAndAnyErrorChangesNothing) {
    const Bytes base = FixtureBytes(Desc());
    SaveGame g = Image(base);
    std::vector<std::string> errors;
    // Three values are out of range: 70000 is above 65535, ecology 9 is above 3 and a treasury
    // cannot be -1. The 500 for slot 0 is good on its own.
    EXPECT_FALSE(ApplyPatchText(g,
                                R"({"planets": [{"slot": 0, "factories": 500}, {"slot": 1, "factories": 70000},
                                                {"slot": 2, "ecology": 9}], "races": [{"race": 0, "treasury": -1}]})",
                                "p.json", &errors));
    // Exactly three, so the check goes on past the first error and the good value adds none.
    EXPECT_EQ(errors.size(), 3u);
    // The good 500 must not be in the image either, so a patch takes effect as a whole or not at
    // all.
    EXPECT_EQ(FixtureDiffText(base, Saved(g)), "");
}

// A patch of thousands of errors tells the first hundred; one too large is
// refused before it is read.
TEST(Patch, ManyErrorsAreCutAndAHugePatchIsRefused) {
    const Bytes base = FixtureBytes(Desc());
    SaveGame g = Image(base);
    std::string csv = "Factory,Star Index\n";
    // The 24 slots come round again and again, so from the 25th row on a row also repeats a Star
    // Index. There are far more errors than the hundred that are told.
    for (int i = 0; i < 5000; ++i) csv += "70000," + std::to_string(i % 24) + "\n";
    std::vector<std::string> errors;
    EXPECT_FALSE(ApplyPatchText(g, csv, "p", &errors));
    // A hundred errors and one closing line that says there are more.
    ASSERT_EQ(errors.size(), 101u);
    EXPECT_EQ(errors[0], "p:2: planet \"Sol\" Factory: 70000 is above 65535");
    EXPECT_EQ(errors.back(), "p: and more errors");
    // The list is emptied so that the count below is that of the second patch alone.
    errors.clear();
    // An empty object filled with spaces is valid JSON and two bytes over the limit, so its size
    // is the only reason to refuse it.
    EXPECT_FALSE(ApplyPatchText(g, "{" + std::string(MaxPatchBytes, ' ') + "}", "p", &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "p: the patch is larger than 4 MB");
    EXPECT_EQ(FixtureDiffText(base, Saved(g)), "");
}

// Parses the texts as the command line would. The tables below leave target at true for --set, and
// pass false for --where, whose conditions name a field without a planet or race. A text that does
// not parse is recorded as a failure here, yet its SetArg still goes into the list.
std::vector<SetArg> Args(std::initializer_list<const char*> texts, bool target = true) {
    std::vector<SetArg> out;
    for (const char* t : texts) {
        SetArg a;
        EXPECT_TRUE(ParseSetArg(t, target, &a)) << t;
        out.push_back(a);
    }
    return out;
}

TEST(Set, TargetsFieldsAndSteps) {
    const Bytes base = FixtureBytes(Desc());
    struct Case {
        std::vector<SetArg> sets, wheres;
        std::function<void(Bytes&)> expect;
        // Empty means the arguments must be taken and expect is run; otherwise they must be
        // refused, the first error is compared as a prefix, and expect may be nullptr.
        std::string error = "";   // the first error, or empty
    };
    // A value with a sign is a step from the present value and stops at the field's limits instead
    // of failing: Sol's 30 factories less 100 give 0, plus 65535 give 65535, and a star colour
    // plus 9 ends at 5. A plain 70000 is refused, not cut. Two edits of one field must agree, so 5
    // and then 6 is an error and the later does not win. Fields answer to the column title or the
    // JSON key in either case of letters, as in "Treasury" and "treasury".
    const Case cases[] = {
        {Args({"Vega.Factory=500"}), {}, [](Bytes& b) { FixtureSetWord(b, 2 * 184 + 62, 500); }},
        {Args({"vega.factories=+5", "star 3.Missile Bases=9"}), {},
         [](Bytes& b) { FixtureSetWord(b, 2 * 184 + 62, 5); FixtureSetWord(b, 3 * 184 + 94, 9); }},
        {Args({"Sol.Factory=-100"}), {}, [](Bytes& b) { FixtureSetWord(b, 62, 0); }},
        {Args({"Sol.Factory=+65535"}), {}, [](Bytes& b) { FixtureSetWord(b, 62, 65535); }},
        {Args({"Sol.Star Color=+9"}), {}, [](Bytes& b) { FixtureSetWord(b, 16, 5); }},
        {Args({"Sol.Owner=Race#2", "Sol.Shield=Class V", "Sol.Funding 3=100", "Sol.funding[4]=1"}), {},
         [](Bytes& b) {
             FixtureSetWord(b, 54, 2);
             FixtureSetWord(b, 104, 5);
             // Titles count the funding words from 1 and brackets count them from 0: "Funding 3"
             // is 80 + 2 * 2 = 84, while funding[4] is 80 + 2 * 4 = 88.
             FixtureSetWord(b, 84, 100);
             FixtureSetWord(b, 88, 1);
         }},
        {Args({"Sol.Player: Fighter=12"}), {}, [](Bytes& b) { FixtureSetWord(b, 29894 + 2, 12); }},
        {Args({"St. Ives.Planet Name=Ives"}), {}, nullptr, "--set St. Ives.Planet Name=Ives: no planet or race is named \"St. Ives\""},
        {Args({"Sol.Planet Name=St. Ives"}), {},
         [](Bytes& b) { std::memset(b.data(), 0, 12); std::memcpy(b.data(), "St. Ives", 8); }},
        {Args({"race 0.Treasury=1000000"}), {}, [](Bytes& b) { PutLong(b, 29716, 1000000); }},
        {Args({"Player.treasury=+4"}), {}, [](Bytes& b) { PutLong(b, 29716, 123460); }},
        {Args({"race 1.Leader=Ssirik II"}), {}, [](Bytes& b) { std::memcpy(&b[57801 + 6], " II", 3); }},
        {Args({"Factory=200"}), Args({"Owner=Player"}, false), [](Bytes& b) { FixtureSetWord(b, 62, 200); }},
        {Args({"Factory=+1", "Ecology=Gaia"}), Args({"Owner=Nobody", "Star Color=2"}, false),
         [](Bytes& b) {
             // Both --where conditions have to hold, so unowned stars of another colour and owned
             // Green ones keep their bytes.
             for (int s : {2, 8, 14, 20}) {   // stars 2, 8, 14, 20: unowned, Green
                 // A step works from each planet's own value; these four have no factories, so +1
                 // gives 1 for each.
                 FixtureSetWord(b, s * 184 + 62, 1);
                 FixtureSetWord(b, s * 184 + 38, 3);
             }
         }},
        {Args({"Sol.Factory=70000"}), {}, nullptr, "--set Sol.Factory=70000: planet \"Sol\" Factory: 70000 is above 65535"},
        {Args({"Sol.Owner=Nobody"}), {}, nullptr, "--set Sol.Owner=Nobody: planet \"Sol\" Owner: \"Nobody\" stands for more than one value"},
        {Args({"Sol.Factory=5", "Sol.Factory=6"}), {}, nullptr, "--set Sol.Factory=6: planet \"Sol\" Factory: does not agree with --set Sol.Factory=5"},
        {Args({"Sol.Bogus=5"}), {}, nullptr, "--set Sol.Bogus=5: no planet field is called \"Bogus\""},
        {Args({"Race#1.Design Count=3"}), {}, nullptr, "--set Race#1.Design Count=3: Race#1: \"Design Count\" is only for reading"},
        {Args({"race 4.Treasury=1"}), {}, nullptr, "--set race 4.Treasury=1: the file holds races 0 to 1"},
        {Args({"Sol.Star Index=4"}), {}, nullptr, "--set Sol.Star Index=4: the Star Index places a planet"},
        {Args({"Sol.Altair: Raider=1"}), {}, nullptr, "--set Sol.Altair: Raider=1: no planet field is called \"Altair: Raider\""},
    };
    for (const Case& c : cases) {
        SaveGame g = Image(base);
        std::vector<std::string> errors;
        size_t picked = 0;
        const bool ok = ApplySetArgs(g, c.sets, c.wheres, &errors, &picked);
        // The first --set names the case in the messages, so each case needs at least one.
        const std::string what = c.sets[0].text;
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << what << "\n" << (errors.empty() ? "" : errors[0]);
            Bytes want = base;
            // Reached only without an expected error. The refused cases hold nullptr, and calling
            // an empty std::function throws.
            c.expect(want);
            EXPECT_EQ(FixtureDiffText(want, Saved(g)), "") << what;
        } else {
            EXPECT_FALSE(ok) << what;
            ASSERT_FALSE(errors.empty()) << what;
            EXPECT_EQ(errors[0].substr(0, c.error.size()), c.error) << what;
            // Refused arguments must leave no trace, also when an earlier one was good:
            // "Sol.Factory=5" is not kept when "Sol.Factory=6" contradicts it.
            EXPECT_EQ(FixtureDiffText(base, Saved(g)), "") << what;
        }
    }
}

// Several mistakes in one run: each is told, in the order of the arguments
// (every --where before the --set edits) or of the patch (a JSON object's
// keys in the order of their names), and the image is left as it was.  A planet named "Player" and a second design of
// Race#1 called "Raider" make a target and a column name two things.
TEST(Patch, SeveralErrorsAreToldInTheirOrder) {
    FixtureDesc d = Desc();
    // Race 0 is called Player as well, so "Player.Factory" could mean either and must be written
    // with a number.
    d.planets[4].name = "Player";
    // With two designs of that name, the column "Race#1: Raider" no longer points to one design.
    d.races[1].designs.push_back({"Raider", {{SdCost, 9}}});
    const Bytes base = FixtureBytes(d);
    struct Case {
        std::vector<SetArg> sets, wheres;   // empty sets: the patch is given
        std::string patch;
        std::vector<std::string> errors;
    };
    // Good parts give no line: "Vega.Factory=5" stands among the bad edits and is not mentioned.
    // Weapons id 3, refused in the table of single errors, gets no line here because an entry
    // before it in the same list is already wrong in form. In the CSV of bad rows each one is
    // judged by itself, so the short and the repeated rows do not hide the last.
    const Case cases[] = {
        {Args({"Player.Factory=1", "Race#1.Bogus=1", "Sol.Factory=70000", "Vega.Factory=5", "Mira.Factory=x"}),
         Args({"Owner=Martian", "Factory=many", "Bogus=1"}, false), "",
         {"--where Owner=Martian: \"Martian\" is not a name of Owner (Player (0), Race#1 (1), Race#2 (2), Race#3 (3), "
          "Race#4 (4), Race#5 (5), Race#6 (6), Nobody (65535))",
          "--where Factory=many: \"many\" is no number", "--where Bogus=1: no planet field is called \"Bogus\"",
          "--set Player.Factory=1: \"Player\" names a race and a planet; write \"race N\" or \"star N\"",
          "--set Race#1.Bogus=1: Race#1: no race field is called \"Bogus\"",
          "--set Sol.Factory=70000: planet \"Sol\" Factory: 70000 is above 65535",
          "--set Mira.Factory=x: planet \"Mira\" Factory: \"x\" is no number"}},
        {{}, {}, "Bogus,Race#1: Raider,Factory,Factory,Star Index\r\n1,2,3,4,0\r\n",
         {"p:1: no column of the export is titled \"Bogus\"",
          "p:1: the column \"Race#1: Raider\" names more than one ship column",
          "p:1: the column \"Factory\" is given twice"}},
        {{}, {}, "Factory,Star Index\r\n70000,0\r\n5,0\r\n1,1,1\r\nx,1\r\n",
         {"p:2: planet \"Sol\" Factory: 70000 is above 65535", "p:3: Star Index 0 is in line 2 already",
          "p:4: the line has 3 fields, the header 2", "p:5: planet \"Altair\" Factory: \"x\" is no number"}},
        {{}, {},
         R"({"races": [{"race": 1, "technologies": {"Weapons": [{"id": 1, "x": 1, "y": 2}, {"id": 3}],
                                                    "Computer": [{"id": 1}, {"name": 2}, {"id": 99}]}}]})",
         {"p:/races/0/technologies/Computer/1/name: Race#1 Computer: a name is needed",
          "p:/races/0/technologies/Weapons/0/x: Race#1 Weapons: unknown key \"x\"",
          "p:/races/0/technologies/Weapons/0/y: Race#1 Weapons: unknown key \"y\""}},
    };
    for (const Case& c : cases) {
        SaveGame g = Image(base);
        std::vector<std::string> errors;
        size_t picked = 0;
        // Empty sets mark a case that is a patch, so a case with only --where arguments would be
        // run as an empty patch.
        const bool ok = c.sets.empty() ? ApplyPatchText(g, c.patch, "p", &errors)
                                       : ApplySetArgs(g, c.sets, c.wheres, &errors, &picked);
        EXPECT_FALSE(ok);
        // Here the whole lists are compared, not prefixes of the first message, so wording, number
        // and order all count.
        EXPECT_EQ(errors, c.errors) << (c.sets.empty() ? c.patch : c.sets[0].text);
        EXPECT_EQ(FixtureDiffText(base, Saved(g)), "");
    }
}

TEST(Set, ArgumentsSplitAtTheFirstEqualsAndTheLastDotBeforeIt) {
    struct Case {
        const char* text;
        bool ok;
        // For the refused texts these are empty only to fill the row; they are not compared.
        const char *target, *field, *value;
    } cases[] = {
        {"Pramuk.Factory=500", true, "Pramuk", "Factory", "500"},
        {"St. Ives.Factory=a=b.c", true, "St. Ives", "Factory", "a=b.c"},
        {"Factory=+5", true, "", "Factory", "+5"},
        {"race 0.Treasury=1000000", true, "race 0", "Treasury", "1000000"},
        {"Factory", false, "", "", ""},
        {"Sol.=5", false, "", "", ""},
        {".Factory=5", false, "", "", ""},
    };
    // In "St. Ives.Factory=a=b.c" the first equals sign ends the field, and the last dot before it
    // parts "St. Ives" from "Factory"; the dot and the second equals sign behind it stay in the
    // value. Without a dot the target is empty and the edit goes to the planets --where picks, but
    // a dot with nothing before it or nothing after it is refused.
    for (const Case& c : cases) {
        SetArg a;
        EXPECT_EQ(ParseSetArg(c.text, true, &a), c.ok) << c.text;
        // After a refusal the test makes no demand on what the SetArg holds.
        if (!c.ok) continue;
        EXPECT_EQ(a.target, c.target) << c.text;
        EXPECT_EQ(a.field, c.field) << c.text;
        EXPECT_EQ(a.value, c.value) << c.text;
    }
}

}  // namespace
