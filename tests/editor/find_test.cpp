// Find a planet (/ or Ctrl-F) and the sort that goes the other way.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

// Searches for planets by part of their name and sorts the grid by a column, then checks the
// selected row, the row order and the status line. Each test writes one save and runs the program
// on it several times or once; the keys never save, so every run starts from the same order. The
// saves built here give each planet a factory count, which serves as the sort key.
FixtureDesc Named(std::vector<std::pair<const char*, uint16_t>> planets) {
    FixtureDesc s;
    s.layout = LayoutOld;
    for (auto& [name, factories] : planets) s.planets.push_back({name, 0, {{PlFactories, factories}}});
    return s;
}

uint16_t StatusRow(uint16_t rows) { return uint16_t(rows - 3); }

TEST(Find, NextMatchIgnoringCaseAndWrapping) {
    const std::string path = WriteSave(Named({{"Alpha", 1}, {"Steiver", 2}, {"Gamma", 3},
                                              {"TEIVE", 4}, {"Epsilon", 5}}));
    // The search starts below the current row, so from row 0 the first match for teive is Steiver
    // in row 1, and a repeat goes on to TEIVE in row 3. KeyRight comes first so that a search that
    // reset the column to 0 would be noticed. The Esc case starts on row 1, where an accepted
    // search would have moved to row 3.
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t row;
    } cases[] = {
        {Keys({KeyRight, '/'}) + Keys("teive\r"), 1},
        {Keys({KeyRight, KeyCtrlF}) + Keys("teive\r") + Keys({'/', KeyEnter}), 3},      // the last text again
        {Keys({KeyRight, KeyEnd, '/'}) + Keys("teive\r"), 1},                          // wraps past the end
        {Keys({KeyRight, KeyDown, KeyDown, KeyDown, '/'}) + Keys("ALP\r"), 0},
        {Keys({KeyRight, KeyDown, '/'}) + Keys("teive") + Keys({KeyEsc}), 1},           // Esc: no move
    };
    for (const Case& c : cases) {
        EditorRun run = RunEditor(OldFile(path), c.keys);
        EXPECT_EQ(run.st.selected, c.row) << run.r.Screen();
        EXPECT_EQ(run.st.column, 1);   // the column stays
        EXPECT_EQ(run.r.ErrorTones(), 0u);
    }
}

TEST(Find, PromptOnTheStatusRowAndNoMatch) {
    const std::string path = WriteSave(Named({{"Alpha", 1}, {"Beta", 2}}));
    EditorRun prompt = RunEditor(OldFile(path), Keys({'/'}) + Keys("be"));
    EXPECT_EQ(prompt.r.Text(StatusRow(25), 2, 15), "Find planet: be") << prompt.r.Screen();
    // Starting from row 1 tells a selection that stayed apart from one that fell back to row 0.
    EditorRun none = RunEditor(OldFile(path), Keys({KeyDown, '/'}) + Keys("zeta\r"));
    EXPECT_EQ(none.st.selected, 1);
    EXPECT_EQ(none.r.ErrorTones(), 1u);
    EXPECT_EQ(none.r.Text(StatusRow(25), 2, 28), "No planet name contains zeta") << none.r.Screen();
}

TEST(Find, ScrollsTheRowIntoView) {
    const std::string path = WriteSave(OldGalaxy(60));
    EditorRun run = RunEditor(OldFile(path), Keys({'/'}) + Keys("p55\r"));
    EXPECT_EQ(run.st.selected, 55);
    EXPECT_LE(run.st.top, 55);
    EXPECT_GT(run.st.top + 16, 55);
    // A row's place on the screen is counted from the first visible one: with a top of 41, planet
    // 55 is drawn on row 5 + 14 = 19.
    EXPECT_NE(run.r.Row(uint16_t(GridTopRow + 55 - run.st.top)).find("P55"), std::string::npos) << run.r.Screen();
}

// Sorted again on the same column, the rows go the other way; equal keys keep
// the order they had.
TEST(SortBothWays, DescendingIsStableAndSaysSo) {
    // Three planets share 5 and two share 1, so ties show whether the sort is stable. Descending
    // must give ACFDBE; merely reversing the ascending BEDACF would give FCADEB.
    const std::string path = WriteSave(Named({{"A", 5}, {"B", 1}, {"C", 5}, {"D", 3}, {"E", 1}, {"F", 5}}));
    std::vector<uint16_t> toFactory = {KeyRight, KeyRight};
    auto names = [](const EditorState& st) {
        std::string s;
        for (uint16_t i = 0; i < st.rows; ++i) s += st.Name(i);
        return s;
    };
    EditorRun up = RunEditor(OldFile(path), toFactory + Keys({KeyAltS}));
    EXPECT_EQ(names(up.st), "BEDACF");
    EXPECT_TRUE(up.r.Shows("Sorted by Factory, ascending")) << up.r.Screen();
    EditorRun down = RunEditor(OldFile(path), toFactory + Keys({KeyAltS, KeyAltS}));
    EXPECT_EQ(names(down.st), "ACFDBE");
    EXPECT_TRUE(down.r.Shows("Sorted by Factory, descending")) << down.r.Screen();
    EditorRun third = RunEditor(OldFile(path), toFactory + Keys({KeyAltS, KeyAltS, KeyAltS}));
    EXPECT_EQ(names(third.st), "BEDACF");
    // Another sort in between, or a change of the order, starts ascending again.
    EditorRun other = RunEditor(OldFile(path), toFactory + Keys({KeyAltS, KeyLeft, KeyLeft, KeyAltS,
                                                                 KeyRight, KeyRight, KeyAltS}));
    EXPECT_EQ(names(other.st), "BEDACF");
    EditorRun undone = RunEditor(OldFile(path), toFactory + Keys({KeyAltS, KeyCtrlU, KeyAltS}));
    EXPECT_EQ(names(undone.st), "BEDACF");
}

}  // namespace
