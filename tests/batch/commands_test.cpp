// --diff and --dump of the real program, run with no terminal: diff's exit
// statuses and JSON form, a dump that gives back every byte of the file, and
// git diff of saves through the documented textconv.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "tests/support/child.h"
#include "tools/fixture/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Json = nlohmann::json;

using QuibRun = ChildResult;

// Only the git test needs this path itself, to put it into the textconv command; the other tests
// start the program through RunQuib.
const std::string kQuib = std::string(QUIB_BINARY_DIR) + "/quib";

// The program without a terminal, standard output to `outTo` when given.
QuibRun Quib(const std::string& args, const std::string& outTo = "") { return RunQuib(args, "/dev/null", outTo); }

// Tests save several images under the default name and then compare them, so they rely on
// FixtureTempPath giving a new path at each call. A failed write is only recorded, since gtest's
// ASSERT macros cannot be used in a function that returns a value; the path comes back all the
// same.
std::string Save(const Bytes& b, const std::string& name = "x.gam") {
    const std::string path = FixtureTempPath(name);
    EXPECT_TRUE(FixtureWriteFile(path, b));
    return path;
}

// For --diff, 0 means no difference, 1 means differences and 2 means trouble, so an unreadable
// file or wrong arguments must not end in 1. --dump has no such meaning for 1: a file it cannot
// read gives 1, and only wrong arguments give 2.
TEST(DiffCommand, ExitStatusesAsDiffGivesThem) {
    const Bytes base = FixtureBytes(FixtureSampleNew());
    Bytes edited = base;
    // Offset 62 is the factories word of planet 0, so this one edit gives the one line "30 ->
    // 500", and "500 -> 30" when the files change places.
    FixtureSetWord(edited, 62, 500);
    const std::string a = Save(base), same = Save(base), b = Save(edited);
    // A file with five planets is not recognised by itself: the same pair gives 2 without --new
    // and 1 with it. This shows that --new reaches the reading of both files.
    FixtureDesc five;
    for (int i = 0; i < 5; ++i) five.planets.push_back({"P" + std::to_string(i), 0});
    const std::string odd = Save(FixtureBytes(five));
    five.planets[4].words = {{PlFactories, 9}};
    const std::string odd2 = Save(FixtureBytes(five));
    struct Case {
        std::string args;
        int status;
        std::string out, err;   // err: the start of the message
    } cases[] = {
        {"--diff " + a + " " + same, 0, "", ""},
        {"--diff " + a + " " + b, 1, "Sol (star 0): Factory 30 -> 500\n", ""},
        {"/diff " + b + " " + a, 1, "Sol (star 0): Factory 500 -> 30\n", ""},
        {"--diff " + a + " " + FixtureTempPath("missing.gam"), 2, "", "quib: cannot open "},
        {"--diff " + odd + " " + odd2, 2, "", "quib: " + odd + " is not a Korvane save file"},
        {"--new --diff " + odd + " " + odd2, 1, "P4 (star 4): Factory 0 -> 9\n", ""},
        {"--diff " + a, 2, "", "quib: --diff needs the names of two save files"},
        {"--diff", 2, "", "quib: --diff needs the names of two save files"},
        {"--diff --csv " + a + " " + b, 2, "", "quib: --diff cannot be given with --csv"},
        {"--diff --dump " + a + " " + b, 2, "", "quib: --diff and --dump cannot be given together"},
        {"--dump", 2, "", "quib: --dump needs the name of a save file"},
        {"--dump --json " + a, 2, "", "quib: --dump cannot be given with --csv or --json"},
        {"--dump " + odd, 1, "", "quib: " + odd + " is not a Korvane save file"},
    };
    for (const Case& c : cases) {
        const QuibRun r = Quib(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
        // An empty err demands silence on standard error, not just any text. Otherwise rfind with
        // position 0 can match only at the very start, which makes it a prefix test that leaves
        // the rest of the message free.
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << c.args;
        else
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << ": " << r.err;
    }
    // Output that cannot be written is trouble, not a difference.
    const QuibRun full = Quib("--diff " + a + " " + b, "/dev/full");
    // Linux's /dev/full fails writes as if the disk were full. These two files differ, so without
    // a check of the output the status would be 1.
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err.rfind("quib: cannot write the differences", 0), 0u) << full.err;
}

TEST(DiffCommand, JsonGivesEachDifferenceAsAnObject) {
    FixtureDesc desc = FixtureSampleNew();
    // 123456 is 0x1E240, so its lowest byte is 0x40; writing 0x41 there below makes 123457 without
    // a carry into the next byte.
    desc.races[0].treasury = 123456;
    const Bytes base = FixtureBytes(desc);
    Bytes b = base;
    FixtureSetWord(b, 184 + 104, 10);                 // Altair: shield Class X
    b[0] = 'Z';                                       // Sol -> Zol
    b[29716] = 0x41;                                  // the treasury + 1
    b[50924 + 1128 + 300 + 2] = 7;                    // Race#1 learns Neutron Pellet Gun
    // The list of known ids is only as long as its count word, so the new id in third place counts
    // only once this word is 3. Weapons is field 5: its word lies 2 * 5 = 10 bytes into the
    // counts, its ids 5 * 60 = 300 bytes into the lists.
    FixtureSetWord(b, 29854 + 3540 + 10, 3);
    b[130] ^= 0xFF;                                   // a byte no field holds
    const QuibRun r = Quib("--diff --json " + Save(base) + " " + Save(b));
    ASSERT_EQ(r.status, 1) << r.err;
    const Json doc = Json::parse(r.out);
    // Seven edits make six objects, because the new id and its count word give two between them
    // and the byte at 130 gives one. The ASSERT keeps the indexing below inside the array.
    ASSERT_EQ(doc.size(), 6u) << r.out;
    // The name comes first although the shield was edited before it: the order is that of the
    // report, not of the edits. Length 4 is the three letters and their terminator.
    EXPECT_EQ(doc[0], Json::parse(R"j({"kind": "planet_field", "star": 0, "planet": "Sol", "field": "name",
        "old": "Sol", "new": "Zol", "offset": 0, "length": 4, "text": "Sol (star 0): Planet Name \"Sol\" -> \"Zol\""})j"));
    EXPECT_EQ(doc[1], Json::parse(R"j({"kind": "planet_field", "star": 1, "planet": "Altair", "field": "shield",
        "old": 0, "new": 10, "old_name": "None", "new_name": "Class X", "offset": 288, "length": 2,
        "text": "Altair (star 1): Shield None (0) -> Class X (10)"})j"));
    EXPECT_EQ(doc[2]["kind"], "race_field");
    EXPECT_EQ(doc[2]["race"], 0);
    EXPECT_EQ(doc[2]["field"], "treasury");
    EXPECT_EQ(doc[2]["old"], 123456);
    EXPECT_EQ(doc[2]["new"], 123457);
    EXPECT_EQ(doc[3]["field"], "known_count");
    EXPECT_EQ(doc[3]["tech_field"], "Weapons");
    // Offset and length cover the whole list of ids after the change: 50924 + 1128 + 300 = 52352,
    // with three ids. The changed byte itself is at 52354.
    EXPECT_EQ(doc[4], Json::parse(R"j({"kind": "tech_known", "race": 1, "race_name": "Race#1",
        "tech_field": "Weapons", "field": "technologies", "tech_id": 7, "tech_name": "Neutron Pellet Gun",
        "known": true, "offset": 52352, "length": 3, "text": "Race#1 Weapons: now knows Neutron Pellet Gun (id 7)"})j"));
    EXPECT_EQ(doc[5]["kind"], "other_bytes");
    EXPECT_EQ(doc[5]["offset"], 130);
    // Offset 130 is below 184, the length of a planet record, so the byte still belongs to star 0
    // although no field holds it.
    EXPECT_EQ(doc[5]["star"], 0);
}

// The text of a dump line's value between its first and last quote, as
// the bytes of its code page 437 glyphs.
std::string GlyphBytes(const std::string& text) {
    std::string bytes;
    // Takes well-formed UTF-8 and steps by whole characters. The glyphs of code page 437 all lie
    // below U+10000, so three bytes are the longest form needed.
    for (size_t k = 0; k < text.size();) {
        uint32_t cp = uint8_t(text[k]);
        const size_t len = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : 3;
        // For example CE B1 gives 0x0E << 6 | 0x31 = 0x3B1, the Greek alpha, which is byte 0xE0 in
        // code page 437.
        if (len == 2) cp = (cp & 0x1F) << 6 | (uint8_t(text[k + 1]) & 0x3F);
        if (len == 3) cp = (cp & 0x0F) << 12 | (uint8_t(text[k + 1]) & 0x3F) << 6 | (uint8_t(text[k + 2]) & 0x3F);
        bytes += char(Cp437FromUnicode(cp));
        k += len;
    }
    return bytes;
}

// Builds the file back from its dump: every field line by the place of its
// field (written out here as numbers), every hex line at its offset.  A
// byte given twice, or never, is a fault.
std::string Rebuild(const std::string& dump, size_t length, Bytes* out) {
    // Offsets in a planet record and a design, and the width of each.
    const std::map<std::string, std::pair<size_t, size_t>> planet = {
        {"name", {0, 12}}, {"location_x", {12, 2}}, {"location_y", {14, 2}}, {"star_color", {16, 2}},
        {"base_max_pop", {26, 2}}, {"mod_max_pop", {28, 2}}, {"max_pop", {30, 2}}, {"terrain", {32, 2}},
        {"ecology", {38, 2}}, {"wealth", {40, 2}}, {"ship_credits", {44, 2}}, {"owner", {54, 2}},
        {"population", {58, 2}}, {"factories", {62, 2}}, {"funding", {80, 2}}, {"missile_bases", {94, 2}},
        {"defense_credits", {96, 2}}, {"shield", {104, 2}}, {"funding_flags", {114, 2}}};
    const std::map<std::string, std::pair<size_t, size_t>> design = {
        {"name", {0, 20}}, {"cost", {20, 2}}, {"size", {24, 2}}, {"weapons", {28, 2}},
        {"weapon_counts", {36, 2}}, {"engine", {44, 2}}, {"specials", {50, 2}}, {"shield", {56, 2}},
        {"ecm", {58, 2}}, {"computer", {60, 2}}, {"armor", {62, 2}}, {"maneuver", {64, 2}},
        {"hit_points", {66, 2}}};
    // The place in this list is the index of the field's level and count words, so the order
    // matters: weapons is 5 and its count for race 0 lies at 29854 + 10. The spelling must be the
    // one the dump uses.
    const std::vector<std::string> techFields = {"computer", "construction", "force_field",
                                                 "planetology", "propultion", "weapons"};
    // An empty optional marks a byte no line has given yet, which a plain zero could not tell from
    // a byte given as 0.
    std::vector<std::optional<uint8_t>> b(length);
    std::string wrong;
    auto put = [&](size_t at, uint8_t v) {
        // The range is tested first so that b is not read outside. Faults are gathered as text and
        // the work goes on, so one run tells them all.
        if (at >= length || b[at]) wrong += "byte " + std::to_string(at) + " given twice or outside; ";
        else b[at] = v;
    };
    // A value into `width` bytes at `at`: a text up to its end and its
    // terminator (when there is room), or a little-endian number.
    auto value = [&](size_t at, size_t width, const std::string& v) {
        if (!v.empty() && v[0] == '"') {
            // The last quote ends the text, so a name that holds a quote itself comes through
            // whole. For "Sol" the last quote is at 4, which leaves 3 characters; with the
            // terminator they fill 4 of the 12 bytes, and the other 8 must come from hex lines.
            const std::string t = GlyphBytes(v.substr(1, v.rfind('"') - 1));
            for (size_t i = 0; i < t.size(); ++i) put(at + i, uint8_t(t[i]));
            if (t.size() < width) put(at + t.size(), 0);
            return;
        }
        // A named value carries its number in brackets at the end, as in "Player (0)"; the last
        // bracket is taken in case the name has one too. stoull stops at the closing bracket.
        const size_t paren = v.rfind('(');
        const uint64_t n = std::stoull(paren == std::string::npos ? v : v.substr(paren + 1));
        for (size_t i = 0; i < width; ++i) put(at + i, uint8_t(n >> (8 * i)));
    };
    // The greedy ".*" runs to the last quote that is followed by a field name and " = ", so quotes
    // inside a planet's name do not break the match.
    static const std::regex planetLine(R"(planet (\d+) ".*" (\w+)(?:\[(\d)\])? = (.*))");
    static const std::regex designLine(R"(race (\d) design (\d) ".*" (\w+)(?:\[(\d)\])? = (.*))");
    static const std::regex fleetLine(R"(race (\d) star (\d+) design (\d) ships = (\d+))");
    static const std::regex raceLine(R"(race (\d) (treasury|leader|design_count) = (.*))");
    static const std::regex techLine(R"(race (\d) (\w+) (technology_level|known_count) = (\d+))");
    static const std::regex knownLine(R"(race (\d) technology \w+ = .*)");
    static const std::regex hexLine(R"(bytes (\d+) =((?: [0-9a-f]{2})+))");
    std::istringstream in(dump);
    std::string line;
    // This line gives no bytes, and it has none of the forms below, so it would count as a fault
    // if it were not taken off here.
    std::getline(in, line);   // the layout
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, planetLine)) {
            // map::at throws for a name that is not in the table, so a field added to the dump or
            // renamed there fails the test until the table has it.
            const auto f = planet.at(m[2]);
            const size_t element = m[3].matched ? std::stoul(m[3]) : 0;
            // An array element is a word, hence 2 * element: planet 1, funding[2] goes to 184 + 80
            // + 4 = 268.
            value(184 * std::stoul(m[1]) + f.first + 2 * element, f.second, m[4]);
        } else if (std::regex_match(line, m, designLine)) {
            const auto f = design.at(m[3]);
            const size_t element = m[4].matched ? std::stoul(m[4]) : 0;
            value(50192 + 1128 * std::stoul(m[1]) + 68 * std::stoul(m[2]) + f.first + 2 * element, f.second, m[5]);
        } else if (std::regex_match(line, m, fleetLine)) {
            // Each star has 24 bytes of ship counts for a race, one word for each design: race 1,
            // star 1, design 0 lies at 29894 + 3540 + 24 = 33458. The words no design uses must
            // come from hex lines.
            value(29894 + 3540 * std::stoul(m[1]) + 24 * std::stoul(m[2]) + 2 * std::stoul(m[3]), 2, m[4]);
        } else if (std::regex_match(line, m, raceLine)) {
            const size_t r = std::stoul(m[1]);
            if (m[2] == "treasury") value(29716 + 3540 * r, 4, m[3]);
            if (m[2] == "leader") value(57786 + 15 * r, 15, m[3]);
            if (m[2] == "design_count") value(29880 + 3540 * r, 2, m[3]);
        } else if (std::regex_match(line, m, techLine)) {
            const size_t k = std::find(techFields.begin(), techFields.end(), m[2].str()) - techFields.begin();
            value((m[3] == "technology_level" ? 29770 : 29854) + 3540 * std::stoul(m[1]) + 2 * k, 2, m[4]);
        } else if (std::regex_match(line, m, knownLine)) {
            // The known set: its bytes are in the hex lines.
        } else if (std::regex_match(line, m, hexLine)) {
            size_t at = std::stoul(m[1]);
            std::istringstream hex(m[2]);
            for (std::string h; hex >> h;) put(at++, uint8_t(std::stoul(h, nullptr, 16)));
        } else {
            wrong += "a line of no known form: " + line + "; ";
        }
    }
    out->clear();
    for (size_t i = 0; i < length; ++i) {
        if (!b[i]) {
            wrong += "byte " + std::to_string(i) + " is in no line; ";
            // One gap is enough to report, as a missing line could leave thousands. After a gap
            // the rebuilt image is short, so only an empty result makes it worth comparing.
            break;
        }
        out->push_back(*b[i]);
    }
    return wrong;
}

TEST(DumpCommand, EveryByteOfTheFileIsInExactlyOneLine) {
    FixtureDesc odd = FixtureGenuineNew();
    // These are 11 bytes, the most that fit in the 12-byte field together with the terminator.
    odd.planets[3].name = "Qu\"o,te\x1b[2J";   // a quote and an escape sequence in a name
    for (const FixtureDesc& desc : {odd, FixtureGenuineOld()}) {
        const Bytes bytes = FixtureBytes(desc);
        const std::string path = Save(bytes);
        const QuibRun r = Quib("--dump " + path);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no control code reaches the dump";
        Bytes rebuilt;
        // The two checks need each other: an empty result shows that each byte was given once, and
        // the comparison shows that it was given with the right value.
        EXPECT_EQ(Rebuild(r.out, bytes.size(), &rebuilt), "");
        EXPECT_EQ(FixtureDiffText(rebuilt, bytes), "");
        // The same file gives the same dump; one changed byte changes one line.
        EXPECT_EQ(Quib("--dump " + path).out, r.out);
        Bytes edited = bytes;
        edited[130] ^= 1;
        const std::string other = Quib("--dump " + Save(edited)).out;
        std::istringstream x(r.out), y(other);
        int changed = 0;
        // Lines are compared in pairs from the top, so a line added near the start would put the
        // rest out of step and count many times. The two files also have different paths, so a
        // dump that named its file would count one line too many.
        for (std::string p, q; std::getline(x, p) && std::getline(y, q);) changed += p != q;
        EXPECT_EQ(changed, 1);
    }
    // The known technologies by name, the fields by their names.
    const QuibRun demo = Quib("--dump " + Save(FixtureBytes(FixtureDemo())));
    // The newlines at both ends make this a whole line, so neither a longer number nor a longer
    // line can match.
    EXPECT_NE(demo.out.find("\nrace 0 treasury = 123456\n"), std::string::npos);
    EXPECT_NE(demo.out.find("\nplanet 0 \"Sol\" owner = Player (0)\n"), std::string::npos);
    EXPECT_NE(demo.out.find("\nrace 1 technology weapons = Lasers and Nukes (1), Hand Laser (2), "),
              std::string::npos);
}

// git diff of two versions of a save, through the lines the README gives:
// the attributes of the save names and the textconv.
TEST(DumpCommand, GitDiffShowsFieldsThroughTheDocumentedTextconv) {
    std::istringstream readme(ReadWhole(std::string(QUIB_SOURCE_DIR) + "/README.md"));
    std::string attributes, textconv;
    // The four spaces are the indent of a code block in the README, so a mention within running
    // text is not picked up.
    static const std::regex attribute(R"(    (\*\.\w+ diff=quib))");
    static const std::regex config(R"(    git config diff\.quib\.textconv "quib --dump")");
    std::smatch m;
    for (std::string line; std::getline(readme, line);) {
        if (std::regex_match(line, m, attribute)) attributes += m[1].str() + "\n";
        // The README's command finds quib on the PATH. The test puts the built program in its
        // place and keeps the option.
        if (std::regex_match(line, config)) textconv = kQuib + " --dump";
    }
    ASSERT_NE(attributes.find("*.gam diff=quib\n"), std::string::npos) << attributes;
    ASSERT_FALSE(textconv.empty()) << "the README names no textconv";

    const std::string repo = FixtureTempPath("repo");
    // With these settings git reads neither the user's nor the system's configuration, which could
    // change the form of the diff. They hold for a single command of the shell, so each git call
    // below carries them again.
    const std::string env = "HOME=" + repo + " XDG_CONFIG_HOME=" + repo + " GIT_CONFIG_NOSYSTEM=1 ";
    const std::string git = env + "git -C " + repo + " -c user.name=t -c user.email=t@example.org ";
    ASSERT_EQ(std::system(("mkdir -p " + repo + " && " + git + "init -q").c_str()), 0);
    ASSERT_TRUE(FixtureWriteFile(repo + "/.gitattributes", Bytes(attributes.begin(), attributes.end())));
    ASSERT_EQ(std::system((git + "config diff.quib.textconv \"" + textconv + "\"").c_str()), 0);
    // The game's own spelling, and a backup.
    Bytes bytes = FixtureBytes(FixtureDemo());
    // Git matches attribute patterns by case here, so the README has to name both spellings and
    // the backup's ending for all three files to use the textconv.
    for (const char* name : {"/SAVE1.GAM", "/save2.gam", "/SAVE1.BAK"}) ASSERT_TRUE(FixtureWriteFile(repo + name, bytes));
    ASSERT_EQ(std::system((git + "add -A && " + git + "commit -q -m one").c_str()), 0);
    FixtureSetWord(bytes, 62, 500);
    for (const char* name : {"/SAVE1.GAM", "/save2.gam", "/SAVE1.BAK"}) ASSERT_TRUE(FixtureWriteFile(repo + name, bytes));
    const std::string out = FixtureTempPath("git.out");
    // git diff ends with 0 even when there are differences, unless --exit-code is given, so 0 here
    // means only that the command worked.
    ASSERT_EQ(std::system((git + "diff --no-color > " + out).c_str()), 0);
    const std::string diff = ReadWhole(out);
    size_t hunks = 0;
    for (size_t at = 0; (at = diff.find("\n-planet 0 \"Sol\" factories = 180\n+planet 0 \"Sol\" factories = 500\n", at)) !=
                        std::string::npos;
         ++at)
        ++hunks;
    // One match for each of the three files. Git writes "Binary files ... differ" for a file with
    // binary content that no textconv was applied to, which the next check rules out.
    EXPECT_EQ(hunks, 3u) << diff;
    EXPECT_EQ(diff.find("Binary files"), std::string::npos) << diff;
}

}  // namespace
