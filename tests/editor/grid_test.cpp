// The main screen, the column table and navigation.
#include <gtest/gtest.h>

#include "platform/vio.h"
#include "tests/editor/editor_util.h"

namespace {

std::vector<uint16_t> Repeat(uint16_t key, int n) { return std::vector<uint16_t>(size_t(n), key); }

TEST(Grid, NavigationEdgeCases) {
    const std::string path = WriteSave(OldGalaxy(24));   // 18 columns
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        uint16_t column, scroll, selected, top;
        size_t tones;
        const char* left;
        const char* right;
    } cases[] = {
        {"start", {}, 0, 0, 0, 0, 0, "  ", ".."},
        {"right to slot 7", Repeat(KeyRight, 7), 7, 0, 0, 0, 0, "  ", ".."},
        {"right scrolls", Repeat(KeyRight, 8), 8, 1, 0, 0, 0, "..", ".."},
        {"left keeps scroll", Repeat(KeyRight, 8) + Repeat(KeyLeft, 6), 2, 1, 0, 0, 0, "..", ".."},
        {"left scrolls back", Repeat(KeyRight, 8) + Repeat(KeyLeft, 7), 1, 0, 0, 0, 0, "  ", ".."},
        {"left past name", Repeat(KeyRight, 8) + Repeat(KeyLeft, 9), 0, 0, 0, 0, 1, "  ", ".."},
        {"left at name", {KeyLeft}, 0, 0, 0, 0, 1, "  ", ".."},
        {"jump right", {KeyCtrlRight}, 17, 10, 0, 0, 0, "..", "  "},
        {"jump right twice", {KeyCtrlRight, KeyCtrlRight}, 17, 10, 0, 0, 0, "..", "  "},
        {"right at last", {KeyCtrlRight, KeyRight}, 17, 10, 0, 0, 1, "..", "  "},
        {"jump left", {KeyCtrlRight, KeyLeft, KeyCtrlLeft}, 0, 0, 0, 0, 0, "  ", ".."},
        {"jump left unscrolled", {KeyRight, KeyRight, KeyCtrlLeft}, 2, 0, 0, 0, 0, "  ", ".."},
        {"right to the end", Repeat(KeyRight, 17), 17, 10, 0, 0, 0, "..", "  "},
        {"down past screen", Repeat(KeyDown, 20), 0, 0, 20, 6, 0, "  ", ".."},
        {"end then home", {KeyEnd, KeyHome}, 0, 0, 0, 0, 0, "  ", ".."},
        {"end", {KeyEnd}, 0, 0, 23, 9, 0, "  ", ".."},
        {"up at top", {KeyUp}, 0, 0, 0, 0, 1, "  ", ".."},
        {"down keeps column", {KeyRight, KeyRight, KeyDown}, 2, 0, 1, 0, 0, "  ", ".."},
    };
    for (const Case& c : cases) {
        EditorRun run = RunEditor({path}, c.keys);
        ASSERT_TRUE(run.r.completed) << c.what;
        EXPECT_EQ(run.st.column, c.column) << c.what;
        EXPECT_EQ(run.st.scroll, c.scroll) << c.what;
        EXPECT_EQ(run.st.selected, c.selected) << c.what;
        EXPECT_EQ(run.st.top, c.top) << c.what;
        EXPECT_EQ(run.r.ErrorTones(), c.tones) << c.what;
        EXPECT_EQ(run.r.Text(3, 1, 2), c.left) << c.what;
        EXPECT_EQ(run.r.Text(3, 77, 2), c.right) << c.what;
        // The active cell is the only magenta one.
        const uint16_t slot = c.column == 0 ? 0 : uint16_t(c.column - c.scroll);
        const uint16_t row = uint16_t(GridTopRow + c.selected - c.top);
        EXPECT_EQ(run.r.Attr(row, CellCol(slot)) >> 4, 5) << c.what;
        int magenta = 0;
        for (uint16_t y = 5; y < 20; ++y)
            for (uint16_t x = 4; x < 76; ++x) magenta += (run.r.Attr(y, x) >> 4) == 5;
        EXPECT_EQ(magenta, 9) << c.what << "\n" << run.r.Screen();
    }
}

// Moving sideways shifts the cells and paints only what is new; the result
// must be the screen that a full repaint draws.
TEST(Grid, ScrolledScreenEqualsFullRepaint) {
    FixtureDesc s = OldGalaxy(24);
    for (uint16_t i = 0; i < 24; ++i) s.planets[i].owner = uint16_t(i % 7);
    const std::string path = WriteSave(s);
    const std::vector<std::vector<uint16_t>> scripts = {
        Repeat(KeyRight, 9),
        Repeat(KeyRight, 12) + Repeat(KeyLeft, 10),
        Repeat(KeyDown, 17) + Repeat(KeyRight, 11) + Repeat(KeyLeft, 9),
    };
    for (const auto& keys : scripts) {
        EditorRun moved = RunEditor({path}, keys);
        EditorRun repainted = RunEditor({path}, keys + Keys({KeyCtrlR}));
        EXPECT_EQ(moved.r.chars, repainted.r.chars) << moved.r.Screen() << repainted.r.Screen();
        EXPECT_EQ(moved.r.attrs, repainted.r.attrs);
    }
    // After one scroll, slot 1 shows column 2 and the name stays in slot 0.
    EditorRun r = RunEditor({path}, Repeat(KeyRight, 8));
    EXPECT_EQ(r.r.Text(3, CellCol(0), 8), "Name    ");
    EXPECT_EQ(r.r.Text(3, CellCol(1), 8), " Factory");
    EXPECT_EQ(r.r.Text(3, CellCol(7), 8), " Credits");
}

TEST(Grid, CellColoursFollowTheOwner) {
    FixtureDesc s = OldGalaxy(10);
    const uint16_t owners[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, OwnerNobody};
    for (int i = 0; i < 10; ++i) s.planets[size_t(i)].owner = owners[i];
    EditorRun run = RunEditor({WriteSave(s)}, {});
    const uint8_t fg[] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 7};
    for (uint16_t i = 0; i < 10; ++i) {
        const uint8_t bg = i == 0 ? 5 : 1;   // row 0 holds the active cell in slot 0
        EXPECT_EQ(run.r.Attr(uint16_t(GridTopRow + i), CellCol(1)), 0x10 | fg[i]) << i;
        EXPECT_EQ(run.r.Attr(uint16_t(GridTopRow + i), CellCol(0)), (bg << 4) | fg[i]) << i;
    }
    EXPECT_EQ(run.r.Attr(GridTopRow, CellCol(0)), 0x5F);          // player, active
    EXPECT_EQ(run.r.Attr(GridTopRow + 9, CellCol(3)), 0x17);      // nobody, ordinary
}

TEST(Grid, ScreenLayoutPerHeight) {
    FixtureDesc s = OldGalaxy(70);
    s.layout = LayoutNew;
    s.races.resize(1);
    const std::string path = WriteSave(s, "save3.gam");
    for (uint16_t rows : {uint16_t(25), uint16_t(28), uint16_t(50)}) {
        EditorRun run = RunEditor({"/lines=" + std::to_string(rows), path}, {}, 50);
        const ScenarioResult& r = run.r;
        ASSERT_EQ(r.rows, 50);
        EXPECT_EQ(r.Text(0, 26, 28), "--Korvane Save File Editor--") << rows;
        EXPECT_EQ(r.Text(3, 4, 8), "Name    ");
        // Frame on rows 4 and R - 5; planet rows 5 to R - 6.
        EXPECT_NE(r.Char(4, 2), ' ');
        EXPECT_NE(r.Char(uint16_t(rows - 5), 2), ' ') << rows;
        const uint16_t shown = uint16_t(rows - 10);
        EXPECT_EQ(r.Text(uint16_t(GridTopRow + shown - 1), 4, 3), "P" + std::to_string(shown - 1))
            << r.Screen();
        const std::string file = r.Row(uint16_t(rows - 4));
        EXPECT_EQ(file.substr(0, 9), "  File:  ");
        EXPECT_NE(file.find("save3.gam (ver 1.0x, 70 planets)"), std::string::npos) << file;
        EXPECT_EQ(r.Attr(uint16_t(rows - 4), 9), ScrColorsHigh());
        EXPECT_NE(r.Row(uint16_t(rows - 2)).find("<Esc>-Exit"), std::string::npos);
        EXPECT_NE(r.Row(uint16_t(rows - 1)).find("<Alt-E>-Edit Ship"), std::string::npos);
    }
}

TEST(Grid, ReleaseOneFileLine) {
    EditorRun run = RunEditor({WriteSave(OldGalaxy(48))}, {});
    EXPECT_NE(run.r.Row(21).find("(ver 1.00, 48 planets)"), std::string::npos) << run.r.Row(21);
    EXPECT_EQ(run.st.columns, 18);
}

TEST(Grid, CellTexts) {
    FixtureDesc s;
    s.layout = LayoutOld;
    s.planets = {
        {"Elevenchars", 7, {{PlEcology, 4}, {PlWealth, 300}, {PlShield, 12}, {PlFactories, 65535}}},
        {"B", 8, {{PlEcology, 5}, {PlShield, 25}}},
        {"C", 9, {{PlShield, 30}}},
        {"D", OwnerNobody},
    };
    EditorRun run = RunEditor(OldFile(WriteSave(s)), {});
    const ScenarioResult& r = run.r;
    auto cell = [&r](uint16_t planet, uint16_t slot) { return r.Text(uint16_t(GridTopRow + planet), CellCol(slot), 9); };
    EXPECT_EQ(cell(0, 0), "Elevencha");
    EXPECT_EQ(cell(0, 1), "Nobody   ");
    EXPECT_EQ(cell(0, 2), "   65535 ");
    EXPECT_EQ(cell(0, 4), "Class X  ");
    EXPECT_EQ(cell(0, 5), "         ");
    EXPECT_EQ(cell(0, 6), "INVALID  ");
    EXPECT_EQ(cell(1, 1), "         ");
    EXPECT_EQ(cell(1, 4), "         ");
    EXPECT_EQ(cell(1, 5), "INVALID  ");
    EXPECT_EQ(cell(2, 1), "INVALID  ");
    EXPECT_EQ(cell(2, 4), "INVALID  ");
    EXPECT_EQ(cell(3, 1), "Nobody   ");
}

TEST(Grid, ShipColumnsFollowTheDesigns) {
    FixtureDesc s;
    s.planets = {{"Sol", 0}, {"Vega", 1}, {"Rigel", 2}};
    s.races.resize(3);
    s.races[0].designs = {{"Scout"}, {"Destroyer"}};
    s.races[2].designs = {{"A"}, {"B"}, {"C"}, {"D"}, {"Eagle"}};
    s.races[0].fleets = {{1, 1, 42}};
    EditorRun run = RunEditor({WriteSave(s)}, {KeyCtrlRight});
    const ScenarioResult& r = run.r;
    EXPECT_EQ(run.st.columns, 25);
    EXPECT_EQ(run.st.scroll, 17);
    // Slot 1 shows column 18, the player's second design, right-justified to
    // the cell's ninth position in the player's colours.
    EXPECT_EQ(r.Text(2, CellCol(1), 9), "   Player");
    EXPECT_EQ(r.Text(3, CellCol(1), 9), " Destroye");
    EXPECT_EQ(r.Attr(2, uint16_t(CellCol(1) + 3)), 0x1F);
    EXPECT_EQ(r.Text(2, CellCol(6), 9), "   Race#2");
    EXPECT_EQ(r.Text(3, CellCol(6), 9), "    Eagle");
    EXPECT_EQ(r.Attr(2, uint16_t(CellCol(6) + 3)), 0x1D);
    EXPECT_EQ(r.Text(3, CellCol(7), 8), "   Index");
    EXPECT_EQ(r.Text(GridTopRow + 1, CellCol(1), 9), "      42 ");

    // A design count above six gives six columns.
    FixtureDesc many;
    many.planets = {{"Sol", 0}};
    many.races.resize(1);
    many.races[0].designs = {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}};
    many.races[0].designCount = 9;
    EXPECT_EQ(RunEditor({WriteSave(many)}, {}).st.columns, 24);
}

// A planet whose slot lies outside the fleet tables shows nothing in the
// ship columns, and stepping or propagating there changes nothing.
// A Star Index past the file's slots would leave the ship cells without a
// row of the fleet tables: it stops at the last slot, and the ship cells
// keep showing and editing their own rows.
TEST(Grid, AStarIndexPastTheFileKeepsTheShipCells) {
    FixtureDesc s;
    s.planets = {{"Sol", 0}, {"Vega", 0}};
    s.races.resize(1);
    s.races[0].designs = {{"Scout"}};
    s.races[0].fleets = {{0, 0, 5}, {1, 0, 6}};
    const std::string path = WriteSave(s);
    // Star Index of Vega := 200, then on the ship column: +.
    const auto keys = Keys({KeyCtrlRight, KeyDown}) + Keys("200\r") + Keys({KeyLeft, '+'});
    EditorRun run = RunEditor({path}, keys);
    ASSERT_TRUE(run.r.completed) << run.r.signal;
    EXPECT_EQ(run.st.Word(1, PlSlot), 1);
    EXPECT_EQ(run.r.ErrorTones(), 1u);
    EXPECT_EQ(run.r.Text(GridTopRow + 1, CellCol(6), 9), "       7 ") << run.r.Screen();
    EXPECT_EQ(run.r.Text(GridTopRow, CellCol(6), 9), "       5 ");
}

// The active cell is drawn in the row's colour on magenta; Race#2's light
// magenta would vanish there, so its active cell is white.  The rest stay.
TEST(Grid, EveryActiveCellIsReadable) {
    FixtureDesc s;
    s.layout = LayoutOld;
    for (uint16_t owner = 0; owner < 7; ++owner) s.planets.push_back({"P" + std::to_string(owner), owner});
    const uint8_t active[7] = {0x5F, 0x5E, 0x5F, 0x5C, 0x5B, 0x5A, 0x59};
    for (uint16_t owner = 0; owner < 7; ++owner) {
        EditorRun run = RunEditor(OldFile(WriteSave(s)), std::vector<uint16_t>(owner, KeyDown));
        EXPECT_EQ(run.r.Attr(uint16_t(GridTopRow + owner), CellCol(0)), active[owner]) << "owner " << owner;
        EXPECT_EQ(run.r.Attr(uint16_t(GridTopRow + owner), CellCol(1)), 0x10 | (15 - owner)) << "owner " << owner;
    }
}

// What a row of the grid shows is what its cells show when each is drawn
// alone, blanked in its colours and then drawn by its column: for names of
// every length, choices in and out of their range (and empty ones), numbers
// of every width, ship cells and cells without a fleet row, with the active
// cell at the start, inside and at the end of a row, and scrolled.
TEST(Grid, RowsShowWhatEachCellDrawnAloneShows) {
    FixtureDesc s;
    const char* names[] = {"A", "Twelve_chars", "\x80\xfe\xb0 hi", "Sol", "Nine_char", "Ten_chars_"};
    const uint16_t values[] = {0, 1, 4, 5, 7, 9, 14, 16, 17, 99, 100, 9999, 10000, 65535};
    for (uint16_t i = 0; i < 24; ++i) {
        FixturePlanet p{names[i % 6], uint16_t(i % 9 == 8 ? OwnerNobody : i % 9), {}};
        uint16_t v = 0;
        for (uint16_t offset : {PlLocX, PlLocY, PlStar, PlBaseMaxPop, PlModMaxPop, PlMaxPop, PlTerrain, PlEcology,
                                PlWealth, PlShipCredits, PlPopulation, PlFactories, PlMissileBases,
                                PlDefenseCredits, PlShield})
            p.words.push_back({offset, values[(i + v++) % 14]});
        s.planets.push_back(p);
    }
    s.planets[3].words.push_back({PlSlot, 200});   // no fleet row
    s.races.resize(2);
    s.races[0].designs = {{"Scout"}, {"Destroyer"}};
    s.races[1].designs = {{"A"}};
    s.races[0].fleets = {{1, 1, 42}, {2, 0, 65535}};
    s.races[1].fleets = {{4, 0, 7}};
    static std::string path;
    path = WriteSave(s);
    static uint16_t at[3];
    static std::string found;
    // The last two with choice texts that carry the writer's escapes, whole
    // and cut short.
    const uint16_t places[][3] = {{0, 0, 0}, {2, 3, 0}, {5, 7, 0}, {7, 8, 0}, {13, 14, 0}, {23, 20, 0}, {1, 12, 0},
                                  {3, 2, 1}, {4, 9, 1}};
    for (const auto& place : places) {
        at[0] = place[0];
        at[1] = place[1];
        at[2] = place[2];
        Scenario sc;
        sc.body = [] {
            Session session;
            Settings settings;
            settings.haveFile = true;
            settings.startupFile = path;
            StartUp(session, settings);
            static const char* const escaped[17] = {"a\\@4Ebc", "\\@1F", "xy\\@", "\\", "ab\\@4", "q\\@0Aw\\@1Ez",
                                                    "", "plain", "a\\b", "\\@xxtext", "9chars\\@", "A", "B", "C", "D",
                                                    "E", "\\@7Flast"};
            if (at[2])
                for (ColumnDef& d : session.grid.columns)
                    if (d.ppszNames) d.ppszNames = escaped;
            GoToCell(session, at[0], at[1]);
            RepaintAll(session);
            Window* w = session.grid.window;
            auto grid = [w] {
                std::string cells;
                for (uint16_t r = 0; r < w->uClientHeight; ++r) {
                    uint8_t buf[2 * 250];
                    uint16_t len = uint16_t(2 * w->uClientWidth);
                    VioReadCellStr(buf, &len, uint16_t(w->uClientRow + r), w->uClientCol, 0);
                    cells.append(reinterpret_cast<const char*>(buf), len);
                }
                return cells;
            };
            const std::string rows = grid();
            ScrClearWindow(w, ' ', AttrNormal, 0);
            for (uint16_t r = 0; r < w->uClientHeight && w->uTop + r < w->uItemCount; ++r) {
                const uint16_t planet = RowPlanet(session, w->uTop + r);
                const uint16_t owner = PlanetWord(session.Game()->planets[planet], PlOwner);
                for (uint16_t slot = 0; slot < session.grid.visible; ++slot) {
                    const uint16_t k = slot == 0 ? 0 : uint16_t(slot + session.grid.scroll);
                    if (k >= session.grid.ColumnCount()) break;
                    const bool active = int32_t(w->uTop + r) == w->iSelected && k == session.grid.column;
                    const uint16_t attr = CellAttr(owner, active);
                    ScrWriteRepeated(w, r, SlotX(session, slot), JustLeft, attr, ' ', SlotWidth(session, slot));
                    session.grid.columns[k].pfnDisplay(session, planet, r, SlotX(session, slot), attr,
                                                       &session.grid.columns[k]);
                }
            }
            found = rows == grid() ? "same" : "differs";
            MainLoop(session);
        };
        sc.probe = [] { return found; };
        const ScenarioResult r = RunScenario(sc);
        ASSERT_TRUE(r.completed) << place[0] << "," << place[1];
        EXPECT_EQ(r.probe, "same") << place[0] << "," << place[1] << "\n" << r.Screen();
    }
}

// A game of fewer rows than the grid holds, shown where one that filled it
// stood, leaves the grid blank below its last row.
TEST(Grid, AShorterGameLeavesNoOldRowsBelowItsOwn) {
    static std::string paths[2];
    paths[0] = WriteSave(OldGalaxy(40), "long.gam");
    paths[1] = WriteSave(OldGalaxy(3), "short.gam");
    Scenario sc;
    sc.body = [] {
        Session session;
        Settings settings;
        settings.releaseOption = 1;
        settings.haveFile = true;
        settings.startupFile = paths[0];
        StartUp(session, settings);
        LoadCommand(session, paths[1].c_str());
        MainLoop(session);
    };
    const ScenarioResult r = RunScenario(sc);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.Text(GridTopRow + 2, CellCol(0), 3), "P02") << r.Screen();
    for (uint16_t row = GridTopRow + 3; row < 20; ++row) {
        EXPECT_EQ(r.Text(row, 4, 72), std::string(72, ' ')) << row << "\n" << r.Screen();
        for (uint16_t col = 4; col < 76; ++col) EXPECT_EQ(r.Attr(row, col), r.Attr(row, 3)) << row << "," << col;
    }
}

}  // namespace
