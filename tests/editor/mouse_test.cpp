// The mouse on the main screen, in lists and in the detail editors, fed as
// the bytes a terminal sends, including cut-off and hostile reports.
#include <gtest/gtest.h>

#include "savegame/techcat.h"
#include "tests/editor/editor_util.h"

namespace {

struct MouseRun {
    std::vector<std::string> input;
    std::vector<uint16_t> keys;
    MouseRun& Bytes(const std::string& b) {
        keys.push_back(ScriptBytes(uint16_t(input.size())));
        input.push_back(b);
        return *this;
    }
    MouseRun& Key(std::vector<uint16_t> k) {
        keys = keys + k;
        return *this;
    }
    EditorRun Run(std::vector<std::string> args, uint16_t rows = 25) const {
        Scenario s;
        s.rows = rows;
        s.args = std::move(args);
        s.keys = keys;
        s.input = input;
        s.probe = ProbeState;
        EditorRun run;
        run.r = RunScenario(s);
        run.st = ParseState(run.r.probe);
        return run;
    }
};

// Screen row of a planet row when the grid's top row is `top`.
int RowOf(int planet) { return GridTopRow + planet; }

TEST(Mouse, ClickMakesTheCellActive) {
    const std::string path = WriteSave(OldGalaxy(60));
    struct Case {
        const char* what;
        std::vector<uint16_t> before;   // keys first
        int row, col;                   // the click
        uint16_t selected, column;      // selected: below the top row when scrolled
        bool scrolled = false;
    } cases[] = {
        {"a cell", {}, RowOf(3), CellCol(2) + 4, 3, 2},
        {"the name column", {KeyRight}, RowOf(7), CellCol(0), 7, 0},
        {"the last visible column", {}, RowOf(0), CellCol(7) + 8, 0, 7},
        {"a scrolled column", std::vector<uint16_t>(9, KeyRight), RowOf(1), CellCol(1), 1, 3},
        {"a scrolled row", {KeyPgDn, KeyPgDn}, RowOf(2), CellCol(1), 2, 1, true},
        {"the frame", {KeyDown}, RowOf(2), 2, 1, 0},
        {"the headers", {KeyDown}, 3, CellCol(2), 1, 0},
        {"the title row", {KeyDown}, 0, 30, 1, 0},
        {"the status row", {KeyDown}, 22, 10, 1, 0},
        {"past the last column", {KeyDown}, RowOf(2), CellCol(8), 1, 0},
    };
    for (const Case& c : cases) {
        MouseRun m;
        m.Key(c.before);
        EditorRun pre = m.Run({"/old", path});
        m.Bytes(MouseClick(unsigned(c.row), unsigned(c.col)));
        EditorRun run = m.Run({"/old", path});
        ASSERT_TRUE(run.r.completed) << c.what;
        if (c.scrolled) {
            EXPECT_GT(pre.st.top, 0) << c.what;
        }
        EXPECT_EQ(run.st.selected, uint16_t(c.selected + (c.scrolled ? pre.st.top : 0))) << c.what;
        EXPECT_EQ(run.st.column, c.column) << c.what;
        EXPECT_EQ(run.st.top, pre.st.top) << c.what;
        EXPECT_EQ(run.r.ErrorTones(), 0u) << c.what;
    }
}

TEST(Mouse, WheelMovesThreeRows) {
    const std::string path = WriteSave(OldGalaxy(60));
    MouseRun down;
    down.Bytes(MouseReport(65, 10, 10)).Bytes(MouseReport(65, 10, 10));
    EXPECT_EQ(down.Run({"/old", path}).st.selected, 6);
    MouseRun up;
    up.Key({KeyDown, KeyDown, KeyDown, KeyDown}).Bytes(MouseReport(64, 10, 10)).Bytes(MouseReport(64, 10, 10));
    EditorRun run = up.Run({"/old", path});
    EXPECT_EQ(run.st.selected, 0);
    EXPECT_EQ(run.r.ErrorTones(), 0u);
    // Far down the list the view follows.
    MouseRun far;
    for (int i = 0; i < 10; ++i) far.Bytes(MouseReport(65, 10, 10));
    EditorRun f = far.Run({"/old", path});
    EXPECT_EQ(f.st.selected, 30);
    EXPECT_LE(f.st.top, 30);
    EXPECT_GT(f.st.top + 16, 30);
}

TEST(Mouse, DoubleClickEditsTheCell) {
    const std::string path = WriteSave(OldGalaxy(24));
    MouseRun m;
    m.Bytes(MouseClick(RowOf(4), CellCol(2)) + MouseClick(RowOf(4), CellCol(2)));
    m.Key({KeyEnd}).Key(Keys("1234\r"));   // the number editor: End, then digits
    EditorRun run = m.Run({"/old", path});
    EXPECT_EQ(run.st.selected, 4);
    EXPECT_EQ(run.st.Word(4, PlFactories), 65535) << run.r.Screen();   // 401234, clamped
    // Two clicks on different cells are two clicks.
    MouseRun two;
    two.Bytes(MouseClick(RowOf(4), CellCol(2)) + MouseClick(RowOf(5), CellCol(2))).Key(Keys("7"));
    EditorRun t = two.Run({"/old", path});
    EXPECT_EQ(t.st.selected, 5);
    EXPECT_EQ(t.st.Word(5, PlFactories), 50);   // '7' starts an edit: the run ends inside it
}

// Cut-off, malformed and hostile reports do nothing, reach no line editor as
// characters, and the keys after them still work.
TEST(Mouse, BrokenReportsAreDropped) {
    const std::string path = WriteSave(OldGalaxy(24));
    const std::string hostile[] = {
        "\x1b[<0;12",                       // cut off
        "\x1b[<0;99999999999;99999999999M",  // beyond every screen
        "\x1b[<0;0;0M",                     // no such cell
        "\x1b[<0;5M",                       // too few fields
        "\x1b[<0;5;6;7M",                   // too many
        "\x1b[<0:1;5;6M",                   // sub-parameters
        "\x1b[<35;5;6M",                    // motion
        "\x1b[<0;5;6X",                     // another final
        "\x1b[M !!",                        // the old form
        "\x1b[<" + std::string(200, '1') + ";5;6M",   // far too long
    };
    for (const std::string& h : hostile) {
        // In a cell edit: the number stays as typed.
        MouseRun edit;
        edit.Key({KeyRight, KeyRight, KeyDown, KeyEnter, KeyEnd}).Bytes(h).Key(Keys("5\r"));
        EditorRun e = edit.Run({"/old", path});
        EXPECT_EQ(e.st.Word(1, PlFactories), 105) << h << "\n" << e.r.Screen();
        // On the grid: nothing moves.
        MouseRun grid;
        grid.Key({KeyDown}).Bytes(h).Key({KeyDown});
        EditorRun g = grid.Run({"/old", path});
        EXPECT_EQ(g.st.selected, 2) << h;
        EXPECT_EQ(g.st.column, 0) << h;
    }
}

TEST(Mouse, ListsPickerAndHelpIndex) {
    const std::string path = WriteSave(OldGalaxy(24));
    // The owner list: a click selects, Enter takes it; a double click chooses.
    {
        MouseRun m;
        m.Key({KeyRight, KeyEnter});
        EditorRun open = m.Run({"/old", path});
        unsigned row = 0, col = 0;
        for (uint16_t y = 0; y < 25 && !row; ++y) {
            const size_t x = open.r.Row(y).find("Race#3");
            if (x != std::string::npos) {
                row = y;
                col = unsigned(x);
            }
        }
        ASSERT_GT(row, 0u) << open.r.Screen();
        MouseRun click = m;
        click.Bytes(MouseClick(row, col)).Key({KeyEnter});
        EXPECT_EQ(click.Run({"/old", path}).st.Word(0, PlOwner), 3);
        MouseRun twice = m;
        twice.Bytes(MouseClick(row, col) + MouseClick(row, col));
        EXPECT_EQ(twice.Run({"/old", path}).st.Word(0, PlOwner), 3);
    }
    // The help index: a double click on a line opens its page.
    {
        MouseRun m;
        m.Key({'H'});
        EditorRun open = m.Run({});
        unsigned row = 0;
        for (uint16_t y = 0; y < 25 && !row; ++y)
            if (open.r.Row(y).find("Undo, Find") != std::string::npos) row = y;
        ASSERT_GT(row, 0u) << open.r.Screen();
        MouseRun once = m;
        once.Bytes(MouseClick(row, 20));
        EXPECT_FALSE(once.Run({}).r.Shows("[Help - Undo, Find, Sort and Mouse]"));
        MouseRun twice = m;
        twice.Bytes(MouseClick(row, 20) + MouseClick(row, 20));
        EditorRun page = twice.Run({});
        EXPECT_TRUE(page.r.Shows("[Help - Undo, Find, Sort and Mouse]")) << page.r.Screen();
        EXPECT_TRUE(page.r.Shows("Hold <Shift> to"));
    }
}

TEST(Mouse, DetailEditorsMoveToTheClick) {
    const std::string path = WriteSave(FixtureSampleNew());
    // Hex: a click on byte 0x23 (row 2, byte 3), then digits overtype it.
    {
        MouseRun m;
        m.Key({KeyAltH});
        EditorRun open = m.Run({path});
        unsigned row = 0;
        for (uint16_t y = 0; y < 25 && !row; ++y)
            if (open.r.Row(y).find("20:") != std::string::npos) row = y;
        ASSERT_GT(row, 0u) << open.r.Screen();
        size_t x = std::string::npos;
        for (uint16_t y = 0; y < row && x == std::string::npos; ++y) x = open.r.Row(y).find("00 01 02 03");
        ASSERT_NE(x, std::string::npos) << open.r.Screen();
        MouseRun edit = m;
        edit.Bytes(MouseClick(row, unsigned(x + 9))).Key(Keys("AB\r"));
        EditorRun run = edit.Run({path});
        EXPECT_EQ(run.st.planets.at(0).bytes[0x23], 0xAB) << run.r.Screen();
    }
    // Ship form: a click on the Cost row moves the field editor there.
    {
        MouseRun m;
        m.Key(std::vector<uint16_t>(17, KeyRight)).Key({KeyAltE});
        EditorRun open = m.Run({path});
        unsigned row = 0;
        for (uint16_t y = 0; y < 25 && !row; ++y)
            if (open.r.Row(y).find("Ship Cost:") != std::string::npos) row = y;
        ASSERT_GT(row, 0u) << open.r.Screen();
        MouseRun edit = m;
        edit.Bytes(MouseClick(row, 20)).Key({KeyEnd}).Key(Keys("1\r")).Key({KeyF3, 'Y'});
        edit.Run({path});
        const std::vector<uint8_t> bytes = FixtureReadFile(path);
        EXPECT_EQ(bytes.at(FileDesigns + SdCost) | bytes.at(FileDesigns + SdCost + 1) << 8, 81);
    }
    // Technology: a click on an advance of another field focuses that field
    // and selects the advance; Space then toggles it.
    {
        MouseRun m;
        m.Key({KeyAltT});
        EditorRun open = m.Run({path});
        unsigned row = 0, col = 0;
        for (uint16_t y = 0; y < 25 && !row; ++y) {
            const size_t x = open.r.Row(y).find("Duralloy Armor");
            if (x != std::string::npos) {
                row = y;
                col = unsigned(x);
            }
        }
        ASSERT_GT(row, 0u) << open.r.Screen();
        MouseRun edit = m;
        edit.Bytes(MouseClick(row, col + 3)).Key({' '});
        Scenario s;
        s.args = {path};
        s.keys = edit.keys;
        s.input = edit.input;
        s.probe = [] {
            const int entry = TechEntryIndex(1, 10);
            if (!ScenarioGame() || entry < 0) return std::string("none");
            return std::to_string(TechIsKnown(*ScenarioGame(), 0, 1, uint16_t(entry)));
        };
        EXPECT_EQ(RunScenario(s).probe, "1");
    }
}

}  // namespace
