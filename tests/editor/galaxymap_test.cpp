// The galaxy map through the whole program: where planets land, their
// letters and colours (and monochrome), the info line and legend, moving by
// direction, by name and on a shared cell, and where Enter and Esc leave the
// grid.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

// Six planets in the grid's rows 0 to 5; Mira and Castor share a cell.
//   Sol (0,0) player       Altair (200,0) Race#1
//   vega (0,100) nobody    Deneb (200,100) Race#2
//   Mira (100,40) player   Castor (101,40) nobody
FixtureDesc MapFixture() {
    FixtureDesc s;
    auto at = [](uint16_t x, uint16_t y) { return std::vector<FixtureWord>{{PlLocX, x}, {PlLocY, y}}; };
    s.planets = {{"Sol", 0, at(0, 0)},      {"Altair", 1, at(200, 0)}, {"vega", OwnerNobody, at(0, 100)},
                 {"Deneb", 2, at(200, 100)}, {"Mira", 0, at(100, 40)}, {"Castor", OwnerNobody, at(101, 40)}};
    s.planets[0].words.push_back({PlPopulation, 7});
    s.planets[0].words.push_back({PlFactories, 9});
    s.planets[0].words.push_back({PlMissileBases, 1});
    s.planets[0].words.push_back({PlShield, 10});
    s.races.resize(3);
    return s;
}

std::vector<uint16_t> Map() { return Keys({KeyAltG}); }
constexpr uint16_t kShiftTab = 256 + 0x0F;

TEST(GalaxyMap, PlanetsLettersColoursInfoAndLegendOn24Lines) {
    const std::string path = WriteSave(MapFixture());
    EditorRun run = RunEditor({path}, Map(), 24);
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut);
    EXPECT_EQ(r.Char(0, 0), 0xC9) << r.Screen();
    EXPECT_EQ(r.Text(0, 34, 12), "[Galaxy Map]");
    EXPECT_EQ(r.Char(23, 79), 0xBC);
    // The map fills rows 1 to 20 and columns 1 to 78, aspect kept: 200 by
    // 100 units take 77 columns and 20 rows.
    EXPECT_EQ(r.Char(1, 1), 'P');
    EXPECT_EQ(r.Char(1, 77), '1');
    EXPECT_EQ(r.Char(20, 1), '.');
    EXPECT_EQ(r.Char(20, 77), '2');
    EXPECT_EQ(r.Char(9, 39), 'P') << "the player's Mira over the unowned Castor";
    // The grid's row colours; unowned dim; the current planet (row 0) in
    // the active colours.
    EXPECT_EQ(r.Attr(1, 1), 0x5F);
    EXPECT_TRUE(r.cursorVisible);
    EXPECT_EQ(r.cursorRow, 1);
    EXPECT_EQ(r.cursorCol, 1);
    EXPECT_EQ(r.Attr(1, 77), 0x1E);
    EXPECT_EQ(r.Attr(20, 77), 0x1D);
    EXPECT_EQ(r.Attr(20, 1), 0x18);
    EXPECT_EQ(r.Attr(9, 39), 0x1F);
    EXPECT_EQ(r.Attr(5, 5), 0x17);
    EXPECT_EQ(r.Text(21, 0, 66), "\xBA Sol          Player  Pop 7  Factories 9  Bases 1  Shield Class X");
    EXPECT_EQ(r.Text(22, 0, 48), "\xBA P Player 2  1 Race#1 1  2 Race#2 1  . Nobody 2");
    EXPECT_EQ(r.Attr(22, 2), 0x1F);
    EXPECT_EQ(r.Attr(22, 15), 0x1E);
    EXPECT_EQ(r.Attr(22, 39), 0x18);
    EXPECT_EQ(r.ErrorTones(), 0u);
}

// On 50 lines the map takes 46 rows; this galaxy is as wide as the screen
// allows, so it keeps its proportions and sits in the middle.
TEST(GalaxyMap, ATallerScreenGivesTheMapMoreRows) {
    const std::string path = WriteSave(MapFixture());
    EditorRun run = RunEditor({path}, Map(), 50);
    const ScenarioResult& r = run.r;
    EXPECT_EQ(r.Char(14, 1), 'P') << r.Screen();
    EXPECT_EQ(r.Char(14, 78), '1');
    EXPECT_EQ(r.Char(33, 1), '.');
    EXPECT_EQ(r.Char(33, 78), '2');
    EXPECT_EQ(r.Text(47, 0, 5), "\xBA Sol");
    EXPECT_EQ(r.Text(48, 0, 10), "\xBA P Player");
    EXPECT_EQ(r.Char(49, 0), 0xC8);
}

TEST(GalaxyMap, MonochromeKeepsTheLettersAndMarksTheCurrentPlanet) {
    const std::string path = WriteSave(MapFixture());
    EditorRun run = RunEditor({path}, Map(), 24, false);
    const ScenarioResult& r = run.r;
    EXPECT_EQ(r.Char(1, 1), 'P') << r.Screen();
    EXPECT_EQ(r.Char(1, 77), '1');
    EXPECT_EQ(r.Char(20, 1), '.');
    // Bright for races, plain for unowned, the active colours (reverse on
    // a monochrome terminal) for the current planet.
    EXPECT_EQ(r.Attr(1, 77), 0x1E);
    EXPECT_EQ(r.Attr(20, 1), 0x17);
    EXPECT_EQ(r.Attr(1, 1), 0x5F);
}

struct MoveCase {
    const char* what;
    std::vector<uint16_t> keys;   // in the map
    uint16_t row;                 // the grid's current row afterwards
    size_t tones;
};

TEST(GalaxyMap, KeysMoveAndEnterOrEscReturnToTheGrid) {
    const MoveCase cases[] = {
        {"Right: the nearest planet that way", Keys({KeyRight, KeyEnter}), 4, 0},
        {"Right again reaches the planet on the same cell", Keys({KeyRight, KeyRight, KeyEnter}), 5, 0},
        {"Down then Right", Keys({KeyDown, KeyRight, KeyEnter}), 3, 0},
        {"Up from the top sounds the tone", Keys({KeyUp, KeyEnter}), 0, 1},
        {"Tab in name order", Keys({KeyTab, KeyEnter}), 2, 0},
        {"Tab past the last name comes round", Keys({KeyTab, KeyTab, KeyEnter}), 1, 0},
        {"Shift-Tab back in name order", Keys({kShiftTab, KeyEnter}), 4, 0},
        {"Space steps through a shared cell", Keys({KeyRight, KeySpace, KeySpace, KeyEnter}), 4, 0},
        {"Space alone on a cell sounds the tone", Keys({KeySpace, KeyEnter}), 0, 1},
        {"Esc leaves the grid as it was", Keys({KeyLeft, KeyEsc}), 1, 0},
        {"other keys sound the tone", Keys({'x', KeyF7, KeyEnter}), 0, 2},
    };
    const std::string path = WriteSave(MapFixture());
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The map opens from row 1 for the Esc case, from row 0 otherwise.
        const bool fromOne = std::string(c.what).rfind("Esc", 0) == 0;
        EditorRun run = RunEditor({path}, (fromOne ? Keys({KeyDown}) : Keys({})) + Map() + c.keys);
        ASSERT_TRUE(run.r.keysRanOut);
        EXPECT_FALSE(run.r.Shows("[Galaxy Map]")) << run.r.Screen();
        EXPECT_EQ(run.st.selected, c.row);
        EXPECT_EQ(run.r.ErrorTones(), c.tones);
        // The grid is back, its current row in the active colour.
        EXPECT_TRUE(run.r.Shows("--Korvane Save File Editor--"));
        EXPECT_FALSE(run.r.cursorVisible) << "the grid's hidden cursor is back";
        EXPECT_EQ(run.r.Attr(uint16_t(GridTopRow + c.row), CellCol(0)) >> 4, 5) << run.r.Screen();
    }
}

// A click on a planet makes it current; a double click goes to its row.
TEST(GalaxyMap, ClicksChooseAPlanet) {
    const std::string path = WriteSave(MapFixture());
    struct Case {
        const char* what;
        std::string input;
        std::vector<uint16_t> after;
        uint16_t row;
    } cases[] = {
        {"a click, then Enter", MouseClick(20, 77), Keys({KeyEnter}), 3},
        {"a double click", MouseClick(1, 77) + MouseClick(1, 77), {}, 1},
        {"a click on empty space does nothing", MouseClick(5, 5), Keys({KeyEnter}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.rows = 24;
        s.args = {path};
        s.input = {c.input};
        s.keys = Map() + Keys({ScriptBytes(0)}) + c.after;
        s.probe = ProbeState;
        const ScenarioResult r = RunScenario(s);
        EXPECT_TRUE(r.keysRanOut);
        EXPECT_FALSE(r.Shows("[Galaxy Map]")) << r.Screen();
        EXPECT_EQ(ParseState(r.probe).selected, c.row);
        EXPECT_EQ(r.ErrorTones(), 0u);
    }
}

// Enter on a planet far down the list scrolls its row into view.
TEST(GalaxyMap, EnterScrollsTheChosenRowIntoView) {
    const std::string path = WriteSave(OldGalaxy(60));
    // P59 is last in name order: Shift-Tab from P00 reaches it.
    EditorRun run = RunEditor(OldFile(path), Map() + Keys({kShiftTab, KeyEnter}));
    ASSERT_TRUE(run.r.keysRanOut);
    EXPECT_EQ(run.st.selected, 59);
    EXPECT_EQ(run.st.top, 59 - 15 + 1);
    EXPECT_EQ(run.r.Text(GridTopRow + 14, CellCol(0), 3), "P59") << run.r.Screen();
    EXPECT_EQ(run.r.Attr(GridTopRow + 14, CellCol(0)) >> 4, 5);
}

TEST(GalaxyMap, NoFileSoundsTheTone) {
    EditorRun run = RunEditor({}, Map());
    EXPECT_EQ(run.r.ErrorTones(), 1u);
    EXPECT_FALSE(run.r.Shows("[Galaxy Map]"));
}

}  // namespace
