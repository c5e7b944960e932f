// Marks and the filter: edits that reach every marked planet shown, each one
// step of the history; a filter with a sort and a propagate against the same
// edits made row by row; marks following their planets through a sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/editor/editor_util.h"

namespace {

constexpr int ColOwner = 1, ColFactory = 2, ColShield = 4;
constexpr uint16_t StatusRow = 22;

std::vector<uint16_t> ToColumn(int column) { return std::vector<uint16_t>(size_t(column), KeyRight); }
std::vector<uint16_t> SaveKeys() { return {KeyF3, 'Y'}; }

// Six planets: the player owns P0, P2 and P4; Race#1 P1 and P5; Race#2 P3.
FixtureDesc Galaxy() {
    FixtureDesc s;
    s.layout = LayoutOld;
    const uint16_t owners[6] = {0, 1, 0, 2, 0, 1};
    for (uint16_t i = 0; i < 6; ++i)
        s.planets.push_back({"P" + std::to_string(i), owners[i],
                             {{PlFactories, uint16_t(10 * i)}, {PlShield, 5}, {PlFunding, 7}}});
    return s;
}

// The file's bytes after the keys and a save.
std::vector<uint8_t> Saved(const FixtureDesc& d, const std::vector<uint16_t>& keys, EditorRun* out = nullptr) {
    const std::string path = WriteSave(d);
    EditorRun run = RunEditor(OldFile(path), keys + SaveKeys());
    EXPECT_TRUE(run.r.completed);
    if (out) *out = run;
    return FixtureReadFile(path);
}

TEST(Marks, AnEditOnAMarkedRowReachesEveryMarkedPlanetAsOneStep) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;   // after Alt-A on P0 (marks P0, P2, P4)
        std::function<void(FixtureDesc&, uint16_t)> expect;   // on each marked planet
        const char* status;
    } cases[] = {
        {"a typed number", ToColumn(ColFactory) + Keys("200\r"),
         [](FixtureDesc& d, uint16_t i) { d.planets[i].words.push_back({PlFactories, 200}); },
         "Factory set to 200 on 3 planets"},
        {"a choice", ToColumn(ColShield) + Keys({KeyEnter, KeyDown, KeyEnter}),
         [](FixtureDesc& d, uint16_t i) { d.planets[i].words.push_back({PlShield, 10}); },
         "Shield set to Class X on 3 planets"},
        {"+", ToColumn(ColFactory) + Keys("+"),
         [](FixtureDesc& d, uint16_t i) { d.planets[i].words.push_back({PlFactories, uint16_t(10 * i + 1)}); },
         "Factory increased on 3 planets"},
        {"-", ToColumn(ColFactory) + Keys("-"),
         [](FixtureDesc& d, uint16_t i) { d.planets[i].words.push_back({PlFactories, uint16_t(10 * i - 1 + 0x10000 * (i == 0))}); },
         "Factory decreased on 3 planets"},
        {"Alt-M", Keys({KeyAltM, 'Y'}),
         [](FixtureDesc& d, uint16_t i) {
             for (uint16_t k = 0; k < 5; ++k) {
                 d.planets[i].words.push_back({uint16_t(PlFunding + 2 * k), 100});
                 d.planets[i].words.push_back({uint16_t(PlFundFlags + 2 * k), 1});
             }
         },
         "Maximum funding on 3 planets"},
        {"the owner, as a choice", ToColumn(ColOwner) + Keys({KeyEnter, KeyDown, KeyDown, KeyEnter}),
         [](FixtureDesc& d, uint16_t i) { d.planets[i].owner = 2; }, "Owner set to Race#2 on 3 planets"},
    };
    const FixtureDesc original = Galaxy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDesc want = original;
        for (uint16_t i : {0, 2, 4}) c.expect(want, i);
        const std::vector<uint16_t> edit = Keys({KeyAltA}) + c.keys;
        EditorRun run;
        Saved(original, edit, &run);
        EXPECT_EQ(FixtureDiffText(FixtureBytes(want), Saved(original, edit)), "");
        // Before the save the status row said what was done.
        EditorRun shown = RunEditor(OldFile(WriteSave(original)), edit);
        EXPECT_NE(shown.r.Row(StatusRow).find(c.status), std::string::npos) << shown.r.Screen();
        // One undo takes all of it back, one redo puts it again, byte for byte.
        EXPECT_EQ(FixtureDiffText(FixtureBytes(original), Saved(original, edit + Keys({KeyCtrlU}))), "");
        EXPECT_EQ(FixtureDiffText(FixtureBytes(want), Saved(original, edit + Keys({KeyCtrlU, KeyCtrlY}))), "");
    }
    // On an unmarked row an edit changes that row alone.
    FixtureDesc want = original;
    want.planets[1].words.push_back({PlFactories, 55});
    EXPECT_EQ(FixtureDiffText(FixtureBytes(want), Saved(original, Keys({KeyAltA, KeyDown}) + ToColumn(ColFactory) + Keys("55\r"))), "");
    // The undo says what it took back.
    EditorRun undo = RunEditor(OldFile(WriteSave(original)), Keys({KeyAltA}) + ToColumn(ColFactory) + Keys("200\r") + Keys({KeyCtrlU}));
    EXPECT_NE(undo.r.Row(StatusRow).find("Undone: Factory of 3 planets"), std::string::npos) << undo.r.Screen();
}

TEST(Marks, SpaceMarksAndMovesAndTheMarkShowsBesideTheName) {
    const std::string path = WriteSave(Galaxy());
    EditorRun run = RunEditor(OldFile(path), Keys({KeySpace, KeyDown, KeySpace}));
    ASSERT_TRUE(run.r.completed);
    EXPECT_EQ(run.st.selected, 3);
    EXPECT_EQ(run.r.Char(GridTopRow, 3), '*') << run.r.Screen();
    EXPECT_EQ(run.r.Attr(GridTopRow, 3), 0x1F);            // the player's row colours
    EXPECT_EQ(run.r.Char(GridTopRow + 1, 3), ' ');
    EXPECT_EQ(run.r.Char(GridTopRow + 2, 3), '*');
    EXPECT_EQ(run.r.Attr(GridTopRow + 2, 3), 0x1F);
    EXPECT_NE(run.r.Row(StatusRow).find("2 marked"), std::string::npos) << run.r.Screen();
    // Alt-A with marks present clears them all, and the column is blank again.
    EditorRun cleared = RunEditor(OldFile(path), Keys({KeySpace, KeyAltA}));
    EXPECT_EQ(cleared.r.Char(GridTopRow, 3), ' ');
    EXPECT_EQ(cleared.r.Row(StatusRow).find("marked"), std::string::npos);
}

TEST(Marks, MarksFollowTheirPlanetsThroughASortAndTheMarkedFilter) {
    const std::string path = WriteSave(Galaxy());
    // Mark P1, sort by Factory descending: P1 goes to row 4.
    const auto keys = Keys({KeyDown, KeySpace}) + ToColumn(ColFactory) + Keys({KeyAltS, KeyAltS});
    EditorRun run = RunEditor(OldFile(path), keys);
    ASSERT_TRUE(run.r.completed);
    EXPECT_EQ(run.st.Name(4), "P1");
    EXPECT_EQ(run.r.Char(GridTopRow + 4, 3), '*') << run.r.Screen();
    EXPECT_EQ(run.r.Char(GridTopRow + 1, 3), ' ');
    // The filter of marked planets shows it alone; Alt-F, All planets, all six.
    EditorRun marked = RunEditor(OldFile(path), keys + Keys({KeyAltF, KeyDown, KeyEnter}));
    EXPECT_EQ(marked.st.rows, 1);
    EXPECT_EQ(marked.r.Text(GridTopRow, CellCol(0), 2), "P1") << marked.r.Screen();
    EXPECT_NE(marked.r.Row(StatusRow).find("Showing 1 of 6 planets: Marked"), std::string::npos);
    EditorRun all = RunEditor(OldFile(path), keys + Keys({KeyAltF, KeyDown, KeyEnter, KeyAltF, KeyHome, KeyEnter}));
    EXPECT_EQ(all.st.rows, 6);
}

TEST(Marks, AFilterWithASortAndAPropagateEditsWhatTheSameEditsRowByRowDo) {
    const FixtureDesc original = Galaxy();
    // Race#1 owns P1 and P5: shown, sorted by Factory descending (P5, P1),
    // then P5's factories copied down onto P1; every row shown again.
    const auto filtered = Keys({KeyAltF, KeyDown, KeyDown, KeyDown, KeyEnter}) + ToColumn(ColFactory) +
                          Keys({KeyAltS, KeyAltS, KeyHome, KeyAltEnter, KeyAltF, KeyHome, KeyEnter});
    EditorRun run;
    const std::vector<uint8_t> viaFilter = Saved(original, filtered, &run);
    // By hand: P1's factories set to P5's.
    const std::vector<uint8_t> byHand = Saved(original, Keys({KeyDown}) + ToColumn(ColFactory) + Keys("50\r"));
    EXPECT_EQ(FixtureDiffText(byHand, viaFilter), "");
    // The hidden rows kept their places; the two shown swapped theirs.
    ASSERT_EQ(run.st.rows, 6);
    const char* order[6] = {"P0", "P5", "P2", "P3", "P4", "P1"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(run.st.Name(uint16_t(i)), order[i]) << i;
    // While filtered the status row says what is shown, and marked rows
    // hidden by it are counted.
    EditorRun shown = RunEditor(OldFile(WriteSave(original)),
                                Keys({KeyAltA, KeyAltF, KeyDown, KeyDown, KeyDown, KeyEnter}));
    EXPECT_EQ(shown.st.rows, 2);
    EXPECT_NE(shown.r.Row(StatusRow).find("Showing 2 of 6 planets: Race#1  3 marked, 3 hidden"), std::string::npos)
        << shown.r.Screen();
}

// A click in column 3, between the frame and the name, marks or unmarks
// that row without moving the active cell.
TEST(Marks, AClickBesideTheNameMarksThatRow) {
    const std::string path = WriteSave(Galaxy());
    Scenario s;
    s.args = OldFile(path);
    s.input = {MouseClick(GridTopRow + 2, 3), MouseClick(GridTopRow + 4, 3), MouseClick(GridTopRow + 2, 3)};
    s.keys = {ScriptBytes(0), ScriptBytes(1)};
    s.probe = ProbeState;
    ScenarioResult r = RunScenario(s);
    EXPECT_EQ(r.Char(GridTopRow + 2, 3), '*') << r.Screen();
    EXPECT_EQ(r.Char(GridTopRow + 4, 3), '*');
    EXPECT_EQ(ParseState(r.probe).selected, 0);
    EXPECT_NE(r.Row(StatusRow).find("2 marked"), std::string::npos) << r.Screen();
    s.keys = {ScriptBytes(0), ScriptBytes(1), ScriptBytes(2)};
    r = RunScenario(s);
    EXPECT_EQ(r.Char(GridTopRow + 2, 3), ' ') << r.Screen();
    EXPECT_NE(r.Row(StatusRow).find("1 marked"), std::string::npos) << r.Screen();
}

}  // namespace
