// Cell editing: names, numbers, choices and the +/- keys, through the main
// loop's keys.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

// Columns by position in the table.
constexpr int ColOwner = 1, ColFactory = 2, ColShield = 4, ColEcology = 5, ColWealth = 6,
              ColPopulation = 9, ColTerrain = 15;

// Sends the right arrow once for each column. It relies on the grid opening on column 0, so
// ToColumn(ColShield) is four presses, and tests that need the name column leave it out.
std::vector<uint16_t> ToColumn(int column) { return std::vector<uint16_t>(size_t(column), KeyRight); }

// Sol is the planet under test and takes row 0, where the grid opens. Vega is there as a second
// row and a second file slot, so a key that wrongly moved the selection would show. Two planets is
// not a galaxy size, hence the callers' OldFile.
FixtureDesc OnePlanet(uint16_t owner, std::vector<FixtureWord> words) {
    FixtureDesc s;
    s.layout = LayoutOld;
    s.planets = {{"Sol", owner, std::move(words)}, {"Vega", 0}};
    return s;
}

TEST(Edit, ChoiceConsequences) {
    // The + and - keys step through a field's choices as a ring. For the owner the ring is 0 to 6,
    // then OwnerNobody, then 0 again. Shield steps through stored values and not list positions:
    // one Down from 12 gives 15, and + from the last value, 20, gives 0. The owner 9 lies outside
    // the ring, and opening its list and leaving with Esc must still keep it.
    struct Case {
        int column;
        uint16_t offset, before;
        std::vector<uint16_t> keys;
        uint16_t after;
    } cases[] = {
        {ColOwner, PlOwner, 5, {'+'}, 6},
        {ColOwner, PlOwner, 6, {'+'}, OwnerNobody},
        {ColOwner, PlOwner, OwnerNobody, {'+'}, 0},
        {ColOwner, PlOwner, 0, {'-'}, OwnerNobody},
        {ColOwner, PlOwner, OwnerNobody, {'-'}, 6},
        {ColEcology, PlEcology, 3, {'+'}, 0},
        {ColShield, PlShield, 20, {'+'}, 0},
        {ColShield, PlShield, 0, {'-'}, 20},
        {ColShield, PlShield, 12, {KeyEnter, KeyEsc}, 12},   // Esc leaves the field as it was
        {ColShield, PlShield, 12, {KeyEnter, KeyDown, KeyEnter}, 15},
        {ColOwner, PlOwner, 9, {KeyEnter, KeyEsc}, 9},
        {ColTerrain, PlTerrain, 13, {'+'}, 0},
        {ColWealth, PlWealth, 1, {KeyEnter, KeyDown, KeyEnter}, 2},
        {ColOwner, PlOwner, 2, {KeyEnter, KeyEnd, KeyEnter}, OwnerNobody},
        {ColEcology, PlEcology, 1, {'7', KeyDown, KeyEnter}, 2},   // a digit opens the list
    };
    for (const Case& c : cases) {
        // The fixture takes the owner as its own field and the other values as words by offset, so
        // a case for another column runs on a planet of owner 0.
        const uint16_t owner = c.offset == PlOwner ? c.before : 0;
        FixtureDesc s = OnePlanet(owner, {});
        if (c.offset != PlOwner) s.planets[0].words = {{c.offset, c.before}};
        EditorRun run = RunEditor(OldFile(WriteSave(s)), ToColumn(c.column) + c.keys);
        ASSERT_TRUE(run.r.completed);
        EXPECT_EQ(run.st.Word(0, c.offset), c.after) << "column " << c.column << " from " << c.before;
        // Going round the end of a list is a normal step and sounds no tone.
        EXPECT_EQ(run.r.ErrorTones(), 0u);
    }
}

// From OwnerNobody one + comes round to 0, the player. The name cell must take the player's row
// colour as well, though only the owner cell was edited; the owner cell itself shows the active
// colour because the selection is still on it.
TEST(Edit, OwnerChangeRecoloursTheRow) {
    EditorRun run = RunEditor(OldFile(WriteSave(OnePlanet(OwnerNobody, {}))), ToColumn(ColOwner) + Keys({'+'}));
    EXPECT_EQ(run.r.Text(GridTopRow, CellCol(ColOwner), 9), "Player   ");
    EXPECT_EQ(run.r.Attr(GridTopRow, CellCol(0)), 0x1F);
    EXPECT_EQ(run.r.Attr(GridTopRow, CellCol(ColOwner)), 0x5F);
}

TEST(Edit, WealthListOpensAtTheCell) {
    FixtureDesc s = OnePlanet(0, {{PlWealth, 4}});
    // The keys stop after Enter, so the list is still open when the screen is captured.
    EditorRun run = RunEditor(OldFile(WriteSave(s)), ToColumn(ColWealth) + Keys({KeyEnter}));
    const ScenarioResult& r = run.r;
    // The list's rows hold the seven names; its first name lies on the
    // cell's row, and the current one (Rich) is selected.
    uint16_t first = 0;
    // Here 0 means not found yet, which works because the list is expected at GridTopRow, well
    // below row 0.
    for (uint16_t y = 0; y < 25 && !first; ++y)
        if (r.Row(y).find("U-Poor") != std::string::npos) first = y;
    EXPECT_EQ(first, GridTopRow) << r.Screen();
    const char* names[] = {"U-Poor", "Poor", "Normal", "Artifact", "Rich", "U-Rich", "4xTech"};
    for (uint16_t i = 0; i < 7; ++i)
        EXPECT_NE(r.Row(uint16_t(first + i)).find(names[i]), std::string::npos) << i;
    EXPECT_TRUE(r.keysRanOut);
}

TEST(Edit, NumberEntry) {
    // A digit typed on the cell replaces the number, while Enter opens the old one with the cursor
    // before its first digit, so 3 typed into 12 gives 312. Text that is no valid number is still
    // stored: -1 and x12 both become 0, and 70000 is held at 65535. The + and - keys wrap instead,
    // from 65535 to 0 and back.
    struct Case {
        const char* what;
        uint16_t before;
        std::vector<uint16_t> keys;
        uint16_t after;
    } cases[] = {
        {"digit starts fresh", 12, Keys("7\r"), 7},
        {"enter inserts at first digit", 12, Keys("\r3\r"), 312},
        {"above 65535 stores 65535", 0, Keys("70000\r"), 65535},
        {"minus one stores 0", 5, Keys("1") + Keys({KeyLeft}) + Keys("-\r"), 0},
        {"letter first", 5, Keys("12") + Keys({KeyLeft, KeyLeft}) + Keys("x\r"), 0},
        {"digit then esc", 44, Keys("5\x1b"), 44},
        {"up accepts", 12, Keys("9") + Keys({KeyUp}), 9},
        {"plus wraps", 65535, Keys("+"), 0},
        {"minus wraps", 0, Keys("-"), 65535},
        {"del as enter", 12, Keys({KeyDel}) + Keys("4\r"), 412},
        {"alt-minus as enter", 12, Keys({KeyAltMinus}) + Keys("4\r"), 412},
    };
    for (const Case& c : cases) {
        FixtureDesc s = OnePlanet(0, {{PlFactories, c.before}});
        EditorRun run = RunEditor(OldFile(WriteSave(s)), ToColumn(ColFactory) + c.keys);
        ASSERT_TRUE(run.r.completed) << c.what;
        EXPECT_EQ(run.st.Word(0, PlFactories), c.after) << c.what;
        EXPECT_EQ(run.st.selected, 0) << c.what;   // Up ended the edit without moving
    }
    // The population cell shows the new number.
    FixtureDesc s = OnePlanet(0, {{PlPopulation, 1}});
    // Down accepts the number just as Up does. Vega lies below, so a Down that also moved would
    // leave row 1 selected.
    EditorRun run = RunEditor(OldFile(WriteSave(s)), ToColumn(ColPopulation) + Keys("250") + Keys({KeyDown}));
    EXPECT_EQ(run.st.Word(0, PlPopulation), 250);
    EXPECT_EQ(run.st.selected, 0);
    // Eight cells of nine columns fit on the screen, so column 9 can only be seen in the last
    // slot, 7, which starts at screen column 4 + 9 * 7 = 67.
    EXPECT_EQ(run.r.Text(GridTopRow, CellCol(ColPopulation - 2), 9), "     250 ");   // scrolled by 2
}

// A Star Index places the record in the file: it stays within the file's
// slots, and what would go beyond them stops at the end with the tone.
TEST(Edit, StarIndexStaysWithinTheFilesSlots) {
    // Two planets give slots 0 and 1. In the case of two pluses the first moves Sol from 0 to 1,
    // and the second finds no slot 2, so the index stays at 1 with one tone.
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;   // on Sol, Star Index 0 of two planets
        uint16_t after;
        size_t tones;
    } cases[] = {
        {"typed beyond", Keys("9999\r"), 1, 1},
        {"typed last", Keys("1\r"), 1, 0},
        {"plus", Keys("+"), 1, 0},
        {"plus past the end", Keys("++"), 1, 1},
        {"minus below 0", Keys("-"), 0, 1},
    };
    for (const Case& c : cases) {
        EditorRun run = RunEditor(OldFile(WriteSave(OnePlanet(0, {}))), Keys({KeyCtrlRight}) + c.keys);
        ASSERT_TRUE(run.r.completed) << c.what;
        EXPECT_EQ(run.st.planets.at(0).uSlot, c.after) << c.what;
        EXPECT_EQ(run.r.ErrorTones(), c.tones) << c.what;
    }
}

TEST(Edit, NameInPlace) {
    // Letters go in before the old name, so X gives XSol. With twelve letters, the first eleven
    // push Sol out of the field and the l is refused with the one tone. A digit only opens the
    // editor and is not itself entered. Cases that give no tone count expect 0.
    struct Case {
        const char* what;
        const char* before;
        std::vector<uint16_t> keys;
        const char* after;
        size_t tones = 0;
    } cases[] = {
        {"overtype", "Sol", Keys("\rX\r"), "XSol"},
        {"eleven at most", "Sol", Keys("\rabcdefghijkl\r"), "abcdefghijk", 1},   // the editor refuses 1
        {"esc keeps", "Sol", Keys("\rQQ\x1b"), "Sol"},
        {"esc keeps a long name whole", "Elevenchars", Keys("\r\x1b"), "Elevenchars"},
        {"digit opens with old name", "Sol", Keys("5\r"), "Sol"},
        {"plus does nothing", "Sol", Keys("+-"), "Sol"},
    };
    for (const Case& c : cases) {
        FixtureDesc s = OnePlanet(0, {});
        s.planets[0].name = c.before;
        EditorRun run = RunEditor(OldFile(WriteSave(s)), c.keys);
        ASSERT_TRUE(run.r.completed) << c.what;
        EXPECT_EQ(run.st.Name(0), c.after) << c.what;
        EXPECT_EQ(run.r.ErrorTones(), c.tones) << c.what;
        // The rest of the 12-byte field is zero.
        const uint8_t* field = run.st.planets[0].bytes;
        // Bytes left over from a longer text would show up here. For Sol this checks bytes 3 to
        // 11, for an eleven-letter name just the last byte.
        for (size_t i = std::strlen(c.after); i < 12; ++i) EXPECT_EQ(field[i], 0) << c.what << i;
    }
}

// F1 inside the line editor opens the help; after Esc the edit goes on.
TEST(Edit, HelpInsideTheLineEditor) {
    FixtureDesc s = OnePlanet(0, {{PlFactories, 12}});
    EditorRun run = RunEditor(OldFile(WriteSave(s)), ToColumn(ColFactory) + Keys({KeyEnter, KeyF1}));
    EXPECT_TRUE(run.r.Shows("[Help]")) << run.r.Screen();
    // The same keys go on from the open help. Esc must close only the help: the 9 then goes in
    // before 12 and gives 912, whereas a 9 typed on the cell after a cancelled edit would give 9.
    EditorRun after = RunEditor(OldFile(WriteSave(s)),
                                ToColumn(ColFactory) + Keys({KeyEnter, KeyF1, KeyEsc}) + Keys("9\r"));
    EXPECT_EQ(after.st.Word(0, PlFactories), 912);
    EXPECT_FALSE(after.r.Shows("[Help]"));
}

}  // namespace
