// The exports of the real program, run with no terminal: the CSV read back
// with an RFC 4180 reader and the JSON with a JSON parser, every value
// compared with the fixture's bytes (offsets written out here as numbers);
// names that need quoting or mapping; files that are no save.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "savegame/fields.h"
#include "tests/support/child.h"
#include "tools/fixture/fixture.h"

namespace {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

using ExportRun = ChildResult;

// The program without a terminal, standard output to `outTo` when given.
ExportRun Quib(const std::string& args, const std::string& outTo = "") { return RunQuib(args, "/dev/null", outTo); }

// An RFC 4180 reader: fields parted by commas, records by CRLF, quoted
// fields with doubled quotes inside.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, bool* wellFormed) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    *wellFormed = true;
    size_t i = 0;
    // `afterQuote` is set once a quoted field has closed and holds until the comma or CRLF that
    // ends it. In `"a"b` the b therefore lands in the malformed branch instead of passing as plain
    // text.
    bool quoted = false, afterQuote = false;
    while (i < text.size()) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or the field would close too
            // early: in `"say ""hi"""` each inner pair adds one quote, and the last quote,
            // followed by no other, closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                i += 2;
                continue;
            }
            if (c == '"') {
                quoted = false;
                afterQuote = true;
            } else {
                field += c;
            }
            ++i;
            continue;
        }
        if (c == '"' && field.empty() && !afterQuote) {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            afterQuote = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            afterQuote = false;
            ++i;
        } else if (c == '\r' || c == '\n' || c == '"' || afterQuote) {
            *wellFormed = false;   // bare line ends and stray quotes are not RFC 4180
            field += c;
        } else {
            field += c;
        }
        ++i;
    }
    // A CRLF leaves both `field` and `row` empty, so a remainder means an unfinished record: text
    // ending in `a,b` leaves a in `row` and b in `field`. That record is not added to `rows`.
    // Empty text passes as well formed with no rows.
    if (quoted || !field.empty() || !row.empty()) *wellFormed = false;   // the last record ends with CRLF
    return rows;
}

uint16_t W(const Bytes& b, size_t at) { return FixtureWordAt(b, at); }
// The low word comes first: words 0x86A0 and 0x0001 give 0x000186A0, which is 100000. Both are
// widened before the shift, so a high word of 0x8000 or more does not overflow a signed int.
uint32_t L(const Bytes& b, size_t at) { return uint32_t(W(b, at)) | uint32_t(W(b, at + 2)) << 16; }

// The text of a name field as the exports give it: code page 437 glyphs.
std::string Glyphs(const Bytes& b, size_t at, size_t width) {
    std::string out;
    // A zero byte ends the name, but a name that fills the field has none, so `width` bounds the
    // loop as well.
    for (size_t i = 0; i < width && b[at + i]; ++i) Cp437AppendUtf8(b[at + i], &out);
    return out;
}

// The enumerations, titles and JSON names come from the table of fields;
// the offsets stand here as numbers, and each is checked against the table.
std::string Name(const char* const* names, unsigned v) { return names[v < 16 ? v : 16]; }

// The planet table in the grid's order: the field and its offset.
struct Column {
    const char* title;
    const char* key;
    size_t offset;
    // Null for a column that shows its plain number. Otherwise the table needs 17 entries, since
    // Name sends 16 and up to entry 16.
    const char* const* names;
    // Divides the stored word before the lookup in `names`; a column without names shows the word
    // undivided.
    unsigned divisor;
    Column(FieldId id, size_t at)
        : title(FieldOf(id)->pszTitle), key(FieldOf(id)->pszJson), offset(at), names(FieldOf(id)->ppszNames),
          divisor(FieldOf(id)->uDivisor) {
        EXPECT_EQ(FieldOf(id)->uOffset, at) << title;
    }
};
// The order matters, because the CSV test builds its header and rows by walking this array. With
// the planet name in front and Star Index behind, these 16 columns make the 18 fields expected of
// a file without ship columns.
const Column kColumns[] = {
    {FieldOwner, 54},         {FieldFactories, 62},      {FieldMissileBases, 94}, {FieldShield, 104},
    {FieldEcology, 38},       {FieldWealth, 40},         {FieldShipCredits, 44},  {FieldDefenseCredits, 96},
    {FieldPopulation, 58},    {FieldBaseMaxPop, 26},     {FieldModMaxPop, 28},    {FieldMaxPop, 30},
    {FieldLocationX, 12},     {FieldLocationY, 14},      {FieldTerrain, 32},      {FieldStarColor, 16},
};

size_t Planet(unsigned i) { return 184 * i; }
// Each race has a block of 3540 bytes, with 24 bytes for a planet slot and one word per design:
// race 1, slot 2, design 3 is at 29894 + 3540 + 48 + 6 = 33488.
size_t Fleet(unsigned r, unsigned slot, unsigned d) { return 29894 + 3540 * r + 24 * slot + 2 * d; }
// Each race has 1128 bytes here and each design record 68: race 1, design 2 begins at 50192 + 1128
// + 136 = 51456.
size_t Design(unsigned r, unsigned d) { return 50192 + 1128 * r + 68 * d; }

std::string Write(const FixtureDesc& d, Bytes* bytes = nullptr) {
    // The last test keeps two files from this function in use at once, so it relies on
    // FixtureTempPath giving a different path on each call even though the name is the same.
    const std::string path = FixtureTempPath("x.gam");
    const Bytes b = FixtureBytes(d);
    EXPECT_TRUE(FixtureWriteFile(path, b));
    if (bytes) *bytes = b;
    return path;
}

TEST(Export, CsvHoldsEveryPlanetValueOfTheFixture) {
    Bytes b;
    const FixtureDesc desc = FixtureDemo();
    const std::string path = Write(desc, &b);
    const ExportRun r = Quib("--csv " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    bool wellFormed = false;
    const auto rows = ReadCsv(r.out, &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(rows.size(), 49u);

    // The header: the grid's columns, a column per design, then Star Index.
    std::vector<std::string> header = {"Planet Name"};
    for (const Column& c : kColumns) header.push_back(c.title);
    struct Ship { unsigned race, design; };
    std::vector<Ship> ships;
    // The ship columns go by race and then by design, for the designs the fixture defines. `ships`
    // records that order so the planet rows below can build their cells in step with the header.
    for (unsigned race = 0; race < 6; ++race)
        for (unsigned d = 0; d < desc.races[race].designs.size(); ++d) {
            ships.push_back({race, d});
            header.push_back(std::string(EnumOwner[race]) + ": " + Glyphs(b, Design(race, d), 20));
        }
    header.push_back("Star Index");
    EXPECT_EQ(rows[0], header);
    // The titles as they stand, whatever the table says.
    const std::vector<std::string> titles = {"Planet Name", "Owner", "Factory", "Missile Bases", "Shield",
        "Ecology", "Wealth", "Ship Credits", "Defense Credits", "Population", "Base Max Pop", "Mod Max Pop",
        "Max Pop", "Location X", "Location Y", "Terrain", "Star Color"};
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 17), titles);
    EXPECT_EQ(rows[0].back(), "Star Index");

    for (unsigned i = 0; i < 48; ++i) {
        std::vector<std::string> expected = {Glyphs(b, Planet(i), 12)};
        for (const Column& c : kColumns) {
            const uint16_t v = W(b, Planet(i) + c.offset);
            expected.push_back(c.names ? Name(c.names, v / c.divisor) : std::to_string(v));
        }
        for (const Ship& s : ships) expected.push_back(std::to_string(W(b, Fleet(s.race, i, s.design))));
        expected.push_back(std::to_string(i));
        EXPECT_EQ(rows[i + 1], expected) << "planet " << i;
    }
}

TEST(Export, JsonHoldsTheWholeImage) {
    Bytes b;
    const FixtureDesc desc = FixtureDemo();
    const std::string path = Write(desc, &b);
    const ExportRun r = Quib("--json " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["file"], path);
    EXPECT_EQ(doc["layout"]["value"], 2);
    EXPECT_EQ(doc["layout"]["release"], "1.2/1.3");
    EXPECT_EQ(doc["layout"]["planet_count"], 48);
    EXPECT_EQ(doc["layout"]["race_count"], 6);

    ASSERT_EQ(doc["planets"].size(), 48u);
    // The names of the planet's members as they stand, whatever the table says.
    std::vector<std::string> keys;
    // Comparing the complete key list catches a member that is added, dropped or renamed. Sorting
    // frees the test from the order of output. Only planet 0 is examined for this.
    for (auto it = doc["planets"][0].begin(); it != doc["planets"][0].end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"base_max_pop", "defense_credits", "ecology", "factories",
                                              "funding", "funding_flags", "location_x", "location_y",
                                              "max_pop", "missile_bases", "mod_max_pop", "name", "owner",
                                              "population", "shield", "ship_credits", "ships", "slot",
                                              "star_color", "terrain", "wealth"}));
    for (unsigned i = 0; i < 48; ++i) {
        const Json& p = doc["planets"][i];
        EXPECT_EQ(p["slot"], i);
        EXPECT_EQ(p["name"], Glyphs(b, Planet(i), 12));
        for (const Column& c : kColumns) {
            const uint16_t v = W(b, Planet(i) + c.offset);
            // Unlike the CSV, which has only the name, the JSON gives the stored word as `value`
            // next to it. The word stays undivided there; the divisor serves only the lookup.
            if (c.names) {
                EXPECT_EQ(p[c.key]["value"], v) << i << " " << c.key;
                EXPECT_EQ(p[c.key]["name"], Name(c.names, v / c.divisor)) << i << " " << c.key;
            } else {
                EXPECT_EQ(p[c.key], v) << i << " " << c.key;
            }
        }
        for (unsigned k = 0; k < 5; ++k) {
            EXPECT_EQ(p["funding"][k], W(b, Planet(i) + 80 + 2 * k));
            EXPECT_EQ(p["funding_flags"][k], W(b, Planet(i) + 114 + 2 * k));
        }
        // `n` counts through the designs of all races, as `ships` is one flat list: if race 0 has
        // two designs, race 1's first is entry 2. The size check after the loops catches surplus
        // entries, which the indexing would not reach.
        size_t n = 0;
        for (unsigned race = 0; race < 6; ++race)
            for (unsigned d = 0; d < desc.races[race].designs.size(); ++d, ++n) {
                const Json& s = p["ships"][n];
                EXPECT_EQ(s["race"], race);
                EXPECT_EQ(s["design"], d);
                EXPECT_EQ(s["ships"], W(b, Fleet(race, i, d)));
            }
        EXPECT_EQ(p["ships"].size(), n);
    }

    ASSERT_EQ(doc["races"].size(), 6u);
    // These strings serve as JSON keys below, so they must agree letter for letter with the
    // export, and position k must match `tech[k]` of the fixture.
    static const char* const fields[6] = {"Computer", "Construction", "Force Field", "Planetology",
                                          "Propultion", "Weapons"};
    for (unsigned race = 0; race < 6; ++race) {
        const Json& j = doc["races"][race];
        EXPECT_EQ(j["name"], EnumOwner[race]);
        EXPECT_EQ(j["treasury"], L(b, 29716 + 3540 * race));
        // This second comparison uses the value the fixture was asked to store, so a wrong offset
        // shared by the test and the program would still show. It requires the fixture to set a
        // treasury for every race.
        EXPECT_EQ(j["treasury"], *desc.races[race].treasury);
        const size_t designs = desc.races[race].designs.size();
        EXPECT_EQ(j["design_count"], W(b, 29880 + 3540 * race));
        ASSERT_EQ(j["designs"].size(), designs);
        for (unsigned d = 0; d < designs; ++d) {
            const Json& s = j["designs"][d];
            // The name takes bytes 0 to 19, and the hit points at 66 are the last word of the
            // 68-byte record. The words at 22, 26, 46 and 48 are not compared.
            const size_t at = Design(race, d);
            EXPECT_EQ(s["name"], Glyphs(b, at, 20));
            EXPECT_EQ(s["cost"], W(b, at + 20));
            EXPECT_EQ(s["size"], W(b, at + 24));
            for (unsigned k = 0; k < 4; ++k) {
                EXPECT_EQ(s["weapons"][k], W(b, at + 28 + 2 * k));
                EXPECT_EQ(s["weapon_counts"][k], W(b, at + 36 + 2 * k));
            }
            EXPECT_EQ(s["engine"], W(b, at + 44));
            for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(s["specials"][k], W(b, at + 50 + 2 * k));
            EXPECT_EQ(s["shield"], W(b, at + 56));
            EXPECT_EQ(s["ecm"], W(b, at + 58));
            EXPECT_EQ(s["computer"], W(b, at + 60));
            EXPECT_EQ(s["armor"], W(b, at + 62));
            EXPECT_EQ(s["maneuver"], W(b, at + 64));
            EXPECT_EQ(s["hit_points"], W(b, at + 66));
        }
        ASSERT_EQ(j["fleets"].size(), 48u);
        for (unsigned slot = 0; slot < 48; ++slot)
            for (unsigned d = 0; d < 6; ++d)
                EXPECT_EQ(j["fleets"][slot]["ships"][d], W(b, Fleet(race, slot, d)));
        // Known technologies: the ids of the fixture's lists, by field.
        for (unsigned k = 0; k < 6; ++k) {
            std::vector<unsigned> ids;
            // The ids are compared as a sequence, so the fixture's lists must stand in the order
            // in which the export writes them. A name only has to be present.
            for (const Json& t : j["technologies"][fields[k]]) {
                ids.push_back(t["id"]);
                EXPECT_FALSE(t["name"].get<std::string>().empty());
            }
            std::vector<unsigned> expected;
            for (uint8_t id : desc.races[race].tech[k]) expected.push_back(id);
            EXPECT_EQ(ids, expected) << "race " << race << " field " << k;
        }
    }
}

// Names are bytes: every byte value reaches both exports as its code page
// 437 glyph (the JSON stays valid); CSV quotes what needs quoting and keeps
// spreadsheet formulas from starting.
TEST(Export, NamesAreMappedQuotedAndNeverFormulas) {
    FixtureDesc desc;
    desc.layout = LayoutOld;
    // These names come first, so name k is planet k in the JSON and row k + 1 in the CSV; the
    // checks by row number below depend on this order.
    const std::vector<std::string> names = {"a,b", "say \"hi\"", "=1+2", "-3", "@x", "+4", "\x1b[2J",
                                            "\x82t\xe9", "line\r\nend"};
    for (const std::string& n : names) desc.planets.push_back({n, 0});
    // Runs of 11 bytes leave room for a closing zero in the 12-byte field. The starts go 1, 12, 23
    // and so on to 254, whose run is only 254 and 255. Zero is left out because it ends a name.
    for (int start = 1; start < 256; start += 11) {
        std::string n;
        for (int c = start; c < start + 11 && c < 256; ++c) n += char(c);
        desc.planets.push_back({n, 0});
    }
    Bytes b;
    const std::string path = Write(desc, &b);
    const unsigned count = unsigned(desc.planets.size());

    const ExportRun json = Quib("/old --json " + path);
    ASSERT_EQ(json.status, 0) << json.err;
    const Json doc = Json::parse(json.out);
    ASSERT_EQ(doc["planets"].size(), count);
    for (unsigned i = 0; i < count; ++i) {
        const std::string text = doc["planets"][i]["name"];
        EXPECT_EQ(text, Glyphs(b, Planet(i), 12)) << i;
        // Back to the bytes through the code page.
        std::string bytes;
        for (size_t k = 0; k < text.size();) {
            uint32_t cp = uint8_t(text[k]);
            // Three bytes are enough, as no code page 437 glyph lies above U+FFFF. The arrow E2 86
            // 90 gives 0x2000 | 0x180 | 0x10 = 0x2190, which maps back to byte 0x1B.
            size_t len = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : 3;
            if (len == 2) cp = (cp & 0x1F) << 6 | (uint8_t(text[k + 1]) & 0x3F);
            if (len == 3) cp = (cp & 0x0F) << 12 | (uint8_t(text[k + 1]) & 0x3F) << 6 | (uint8_t(text[k + 2]) & 0x3F);
            bytes += char(Cp437FromUnicode(cp));
            k += len;
        }
        EXPECT_EQ(bytes, desc.planets[i].name.substr(0, 11)) << i;
    }
    EXPECT_EQ(doc["races"].size(), 0u) << "a release 1.0 file has no race blocks";

    const ExportRun csv = Quib("/old --csv " + path);
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.find('\x1b'), std::string::npos) << "no control code reaches the CSV";
    bool wellFormed = false;
    const auto rows = ReadCsv(csv.out, &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(rows.size(), count + 1);
    EXPECT_EQ(rows[0].size(), 18u) << "no ship columns in a release 1.0 file";
    // ReadCsv has already removed the quoting, so the plain name is expected; unquoted, the comma
    // would have split the row into 19 fields.
    EXPECT_EQ(rows[1][0], "a,b");
    EXPECT_EQ(rows[2][0], "say \"hi\"");
    // An apostrophe goes in front of a name that starts with =, -, @ or +. It belongs to the CSV
    // alone: the JSON comparison above expects the same names without it.
    EXPECT_EQ(rows[3][0], "'=1+2");
    EXPECT_EQ(rows[4][0], "'-3");
    EXPECT_EQ(rows[5][0], "'@x");
    EXPECT_EQ(rows[6][0], "'+4");
    EXPECT_EQ(rows[7][0], "\xe2\x86\x90[2J");   // Esc shows as its glyph, an arrow
    EXPECT_EQ(rows[8][0], "\xc3\xa9t\xce\x98");
    EXPECT_EQ(rows[9][0], Glyphs(b, Planet(8), 12));
    for (unsigned i = 0; i < count; ++i) EXPECT_EQ(rows[i + 1].size(), 18u) << i;
}

// Enumerated values by name as the grid shows them, the edge values
// included: the empty entry, the fillers and the last entry for 16 and up.
TEST(Export, EnumerationsAreNamedAsTheGridNamesThem) {
    // From 16 up the last entry is used, and its text varies by table: 300 gives INVALID for
    // ecology, but 0xFFFF gives Nobody for owner although owner 9 is INVALID. Shield words are
    // divided first, which is why 20, 25 and 30 still find different entries.
    struct Case {
        size_t offset;
        uint16_t value;
        const char* name;
    } cases[] = {
        {38, 2, "Fertile"}, {38, 4, ""},          {38, 5, "INVALID"}, {38, 300, "INVALID"},
        {54, 0, "Player"},  {54, 6, "Race#6"},    {54, 7, "Nobody"},  {54, 8, ""},
        {54, 9, "INVALID"}, {54, 0xFFFF, "Nobody"}, {104, 12, "Class X"}, {104, 20, "ClassXX"},
        {104, 25, ""},      {104, 30, "INVALID"}, {40, 6, "4xTech"},  {32, 4, "Toxic"},
        {32, 10, "Arrid"},  {16, 5, "Neutron"},
    };
    FixtureDesc desc;
    desc.layout = LayoutOld;
    // One planet per case, in the same order, so case i is read back from planet i. The inner pair
    // sets the word at that offset.
    for (const Case& c : cases) desc.planets.push_back({"P", 0, {{uint16_t(c.offset), c.value}}});
    const ExportRun r = Quib("/old --json " + Write(desc));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    const std::map<size_t, std::string> key = {{38, "ecology"}, {54, "owner"}, {104, "shield"},
                                               {40, "wealth"}, {32, "terrain"}, {16, "star_color"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Json& v = doc["planets"][i][key.at(cases[i].offset)];
        EXPECT_EQ(v["value"], cases[i].value) << i;
        EXPECT_EQ(v["name"], cases[i].name) << key.at(cases[i].offset) << " " << cases[i].value;
    }
}

TEST(Export, FilesThatAreNoSaveAndMistakesOnTheCommandLine) {
    FixtureDesc five;
    for (uint16_t i = 0; i < 5; ++i) five.planets.push_back({"P" + std::to_string(i), 0});
    const std::string odd = Write(five);   // a planet count of 5: no galaxy size
    const std::string dir = FixtureTempPath("dir");
    ASSERT_EQ(std::system(("mkdir " + dir).c_str()), 0);
    const std::string tiny = FixtureTempPath("tiny.gam");
    ASSERT_TRUE(FixtureWriteFile(tiny, Bytes(100, 7)));
    FixtureDesc cut = FixtureSampleNew();
    cut.countNew = 48;   // claims 48 planets; the file is cut inside them
    const std::string shortFile = Write(cut);
    ASSERT_EQ(truncate(shortFile.c_str(), 184 * 30), 0);
    // The count word at 58070 is no longer inside the file: too short.
    struct Case {
        std::string args;
        int status;
        std::string err;   // the start of the message
    } cases[] = {
        {"--csv " + FixtureTempPath("missing.gam"), 1, "quib: cannot open "},
        {"--json " + dir, 1, "quib: " + dir + " is a directory"},
        {"--csv " + tiny, 1, "quib: " + tiny + " is not a Korvane save file (too short)"},
        {"--csv " + shortFile, 1, "quib: " + shortFile + " is not a Korvane save file"},
        {"--json " + odd, 1, "quib: " + odd + " is not a Korvane save file (its planet count 5"},
        {"--csv", 2, "quib: --csv needs the name of a save file"},
        {"--csv --json " + odd, 2, "quib: --csv and --json cannot be given together"},
    };
    for (const Case& c : cases) {
        const ExportRun r = Quib(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // `rfind` from position 0 can match only at the start, which makes this a prefix test; the
        // rest of the message is left open.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    // /new reads the odd count as it stands, as the editor does; /csv is the
    // option's own form.
    const ExportRun r = Quib("/new /csv " + odd);
    EXPECT_EQ(r.status, 0) << r.err;
    // One header and five planets: each CRLF holds one LF, and the names P0 to P4 hold none.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
    // A full output device is a failure, not a silent success.
    const ExportRun full = Quib("--json " + odd + " /new", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err.rfind("quib: cannot write the export", 0), 0u) << full.err;
}

}  // namespace
