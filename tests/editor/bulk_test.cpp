// Sort, propagate down and maximum funding.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/editor/editor_util.h"

namespace {

// Column numbers count Right presses from the name column at 0, so the same constant drives
// ToColumn and locates a cell through CellCol.
constexpr int ColOwner = 1, ColFactory = 2;

// Builds the key presses that move the selection from column 0, so it has to come first in a key
// list. The parentheses matter: they choose the count-and-value constructor, where braces would
// make a two-element list.
std::vector<uint16_t> ToColumn(int column) { return std::vector<uint16_t>(size_t(column), KeyRight); }

// Takes the names in record order from the final state, so a sort is checked on the data and not
// on what is drawn.
std::vector<std::string> Names(const EditorState& st) {
    std::vector<std::string> v;
    for (uint16_t i = 0; i < st.rows; ++i) v.push_back(st.Name(i));
    return v;
}

TEST(Sort, ByOwnerPutsNobodyFirst) {
    FixtureDesc s;
    s.layout = LayoutOld;
    s.planets = {{"R3", 3}, {"N1", OwnerNobody}, {"P", 0}, {"R5", 5}, {"R1", 1}, {"N2", OwnerNobody}};
    EditorRun run = RunEditor(OldFile(WriteSave(s)), ToColumn(ColOwner) + Keys({KeyAltS}));
    std::vector<uint16_t> owners;
    for (uint16_t i = 0; i < run.st.rows; ++i) owners.push_back(run.st.Word(i, PlOwner));
    EXPECT_EQ(owners, (std::vector<uint16_t>{OwnerNobody, OwnerNobody, 0, 1, 3, 5}));
    // The view did not move; the grid shows the new order.
    EXPECT_EQ(run.st.column, ColOwner);
    EXPECT_EQ(run.st.selected, 0);
    // The two unowned records fill the first two grid rows, so the third row must show P, the
    // planet of owner 0.
    EXPECT_EQ(run.r.Text(GridTopRow + 2, CellCol(0), 2), "P ");
}

// A plain byte comparison would put Alpha and Bravo ahead of alp. With case ignored, alp comes
// first as a prefix of Alpha.
TEST(Sort, ByNameIgnoresCaseAndStarIndexRestoresFileOrder) {
    FixtureDesc s;
    s.layout = LayoutOld;
    s.planets = {{"delta"}, {"Alpha"}, {"charlie"}, {"Bravo"}, {"alp"}};
    const std::string path = WriteSave(s);
    EditorRun byName = RunEditor(OldFile(path), {KeyAltS});
    EXPECT_EQ(Names(byName.st), (std::vector<std::string>{"alp", "Alpha", "Bravo", "charlie", "delta"}));
    // Ctrl-Right goes from the name column to Star Index. Sorting there orders by slot number,
    // which follows the file order, so delta is first again.
    EditorRun back = RunEditor(OldFile(path), Keys({KeyAltS, KeyCtrlRight, KeyAltS}));
    EXPECT_EQ(Names(back.st), (std::vector<std::string>{"delta", "Alpha", "charlie", "Bravo", "alp"}));
}

// Keys more than 32767 apart do not form an order under the signed 16-bit
// difference; the sort must still end with every record in place.
TEST(Sort, InconsistentWordOrderKeepsEveryRecord) {
    FixtureDesc s;
    s.layout = LayoutOld;
    // The values contain cycles: 0 is below 20000 and 20000 below 40000, yet 0 - 40000 wraps to
    // +25536, which puts 0 above 40000.
    const uint16_t keys[] = {0, 40000, 20000, 60000, 100, 33000, 65535, 32768, 1, 50000,
                             12345, 45000, 30000, 64000, 2, 32767, 16000, 48000, 8, 56000,
                             24000, 36000, 4, 63000};
    // Record i is written with keys[i], so a record's slot later serves as the index of the key it
    // must still hold.
    for (int i = 0; i < 24; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "K%02d", i);
        s.planets.push_back({name, 0, {{PlFactories, keys[i]}}});
    }
    EditorRun run = RunEditor({WriteSave(s)}, ToColumn(ColFactory) + Keys({KeyAltS}));
    ASSERT_TRUE(run.r.completed) << run.r.signal;
    ASSERT_EQ(run.st.rows, 24);
    std::vector<uint16_t> got, want(std::begin(keys), std::end(keys));
    std::vector<uint16_t> slots;
    for (uint16_t i = 0; i < 24; ++i) {
        got.push_back(run.st.Word(i, PlFactories));
        slots.push_back(run.st.Word(i, PlSlot));
        // Each record still carries its own slot.
        EXPECT_EQ(keys[run.st.Word(i, PlSlot)], run.st.Word(i, PlFactories));
    }
    // No particular final order can be expected, so both lists are sorted and compared as
    // multisets. A lost or doubled key would show up here.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // The slots must be exactly 0 to 23, which also rules out one record overwriting another.
    std::sort(slots.begin(), slots.end());
    for (uint16_t i = 0; i < 24; ++i) EXPECT_EQ(slots[i], i);
}

TEST(Propagate, CopiesDownOnly) {
    FixtureDesc s = OldGalaxy(24);   // factories 0, 10, 20, ...
    // Five Downs select record 5, whose factories are 5 * 10 = 50. Records 0 to 4 keep their
    // values and 6 to 23 take 50.
    EditorRun run = RunEditor({WriteSave(s)},
                              ToColumn(ColFactory) + std::vector<uint16_t>(5, KeyDown) + Keys({KeyAltEnter}));
    for (uint16_t i = 0; i < 24; ++i)
        EXPECT_EQ(run.st.Word(i, PlFactories), i < 5 ? i * 10 : 50) << i;
    // Row 14 held 140 before the copy, so this shows that the grid was redrawn as well.
    EXPECT_EQ(run.r.Text(GridTopRow + 14, CellCol(ColFactory), 9), "      50 ");
    // Planet Name and Star Index refuse with the tone.
    for (auto keys : {Keys({KeyAltEnter}), Keys({KeyCtrlRight, KeyAltEnter})}) {
        EditorRun refused = RunEditor({WriteSave(s)}, keys);
        EXPECT_EQ(refused.r.ErrorTones(), 1u);
        // Had slot 0 been copied down, the last record would no longer hold 23.
        EXPECT_EQ(refused.st.Word(23, PlSlot), 23);
    }
}

TEST(Propagate, OwnerRecoloursAndShipColumnsCopyFleets) {
    FixtureDesc s;
    s.planets = {{"A", 0}, {"B", 1}, {"C", 1}, {"D", OwnerNobody}};
    s.races.resize(2);
    s.races[1].designs = {{"Frigate"}};
    s.races[1].fleets = {{1, 0, 7}, {2, 0, 1}};
    // Starting at B copies owner 1 over C and the unowned D, while A above keeps owner 0.
    EditorRun owners = RunEditor({WriteSave(s)}, ToColumn(ColOwner) + Keys({KeyDown, KeyAltEnter}));
    for (uint16_t i = 1; i < 4; ++i) {
        EXPECT_EQ(owners.st.Word(i, PlOwner), 1);
        // Column 5 is not the edited one, so its attribute shows that the colour follows the owner
        // across the row.
        EXPECT_EQ(owners.r.Attr(uint16_t(GridTopRow + i), CellCol(5)), 0x1E) << i;
    }
    EXPECT_EQ(owners.st.Word(0, PlOwner), 0);

    // Column 17 is race 1's Frigate; Alt-Enter from B copies 7 to C and D.
    const std::string path = WriteSave(s);
    Scenario sc;
    sc.args = {path};
    sc.keys = ToColumn(17) + Keys({KeyDown, KeyAltEnter});
    // The probe reads the fleet words of race 1, design 0 from the game itself, one per planet
    // slot.
    sc.probe = [] {
        std::string out;
        for (uint16_t slot = 0; slot < 4; ++slot) out += std::to_string(*FleetWord(*ScenarioGame(), 1, slot, 0)) + " ";
        return out;
    };
    ScenarioResult r = RunScenario(sc);
    // A stays at 0, C's own count of 1 is replaced, and D receives 7 although nobody owns it.
    EXPECT_EQ(r.probe, "0 7 7 7 ");
}

TEST(MaxFunding, OnlyYChangesTheTenWords) {
    FixtureDesc s = OldGalaxy(3);
    const std::string path = WriteSave(s);
    for (uint16_t no : {uint16_t('N'), uint16_t(KeyEnter), uint16_t(KeyEsc)}) {
        EditorRun run = RunEditor(OldFile(path), {KeyDown, KeyAltM, no});
        EXPECT_EQ(run.st.Word(1, PlFunding), 0) << no;
        EXPECT_EQ(run.st.Word(1, PlFundFlags), 0) << no;
    }
    // With no key left to answer it, the question is still on the screen when the run ends.
    EditorRun asked = RunEditor(OldFile(path), {KeyDown, KeyAltM});
    EXPECT_TRUE(asked.r.Shows("Are you sure you want to maximize all")) << asked.r.Screen();
    EXPECT_TRUE(asked.r.Shows("fund levels?"));
    EXPECT_TRUE(asked.r.Shows("[Max Funding]"));

    EditorRun run = RunEditor(OldFile(path), {KeyDown, KeyAltM, 'Y'});
    std::vector<uint8_t> before(run.st.planets[1].bytes, run.st.planets[1].bytes + PlanetBytes);
    // Funding and flags are five 16-bit words each, hence the step of 2 bytes and the ten words in
    // total.
    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(run.st.Word(1, uint16_t(PlFunding + 2 * i)), 100);
        EXPECT_EQ(run.st.Word(1, uint16_t(PlFundFlags + 2 * i)), 1);
    }
    // Nothing else of the three records changed.
    EditorRun untouched = RunEditor(OldFile(path), {});
    for (uint16_t p = 0; p < 3; ++p)
        for (uint16_t off = 0; off < PlanetBytes; ++off) {
            // Only planet 1 is exempt, and only in two ranges of 10 bytes, five words each.
            const bool funded = p == 1 && ((off >= PlFunding && off < PlFunding + 10) ||
                                           (off >= PlFundFlags && off < PlFundFlags + 10));
            if (!funded) {
                EXPECT_EQ(run.st.planets[p].bytes[off], untouched.st.planets[p].bytes[off])
                    << p << ":" << off;
            }
        }
}

}  // namespace
