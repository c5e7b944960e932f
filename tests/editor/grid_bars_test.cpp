// The bars of the main screen character for character: title, headers,
// file line and both sets of status lines, with their places and colours,
// on every screen height the editor advertises.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

std::string Padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// Checks a status row: its text, and that exactly the key names listed in
// `high` (by their bracketed text, in order of appearance) are highlighted.
void ExpectStatusRow(const ScenarioResult& r, uint16_t row, const std::string& text,
                     std::vector<std::string> high, uint8_t normal, uint8_t bright) {
    ASSERT_EQ(r.Row(row), Padded(text)) << "row " << row;
    std::vector<bool> lit(80, false);
    size_t from = 0;
    for (const std::string& key : high) {
        const size_t at = text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key;
        for (size_t i = at; i < at + key.size(); ++i) lit[i] = true;
        from = at + key.size();
    }
    for (uint16_t x = 0; x < text.size(); ++x)
        EXPECT_EQ(r.Attr(row, x), lit[x] ? bright : normal) << "row " << row << " col " << x;
}

const char* const kStatus1 = "<F1>-Help  <F2>-Load  <F3>-Save  <Esc>-Exit  <Arrows>-Move  <Enter>-Edit";
const char* const kStatus2 = "<+>-Inc  <->-Dec  <Alt-S>-Sort  <Alt-T>-Edit Technology  <Alt-E>-Edit Ship";

TEST(GridBars, OpenFileScreenPerHeight) {
    FixtureDesc s = OldGalaxy(70);
    s.layout = LayoutNew;
    s.races.resize(1);
    const std::string path = WriteSave(s, "save3.gam");
    for (bool color : {true, false}) {
        const uint8_t normal = color ? 0x1E : 0x07, bright = color ? 0x1F : 0x0F;
        for (uint16_t rows : {uint16_t(25), uint16_t(28), uint16_t(50)}) {
            EditorRun run = RunEditor({path}, {}, rows, color);
            const ScenarioResult& r = run.r;
            ASSERT_EQ(r.rows, rows);
            EXPECT_EQ(r.Row(0), Padded("                          --Korvane Save File Editor--"));
            EXPECT_EQ(r.Row(1), Padded(""));
            EXPECT_EQ(r.Row(2),
                      Padded("    Planet                      Missile                                Ship"));
            EXPECT_EQ(r.Row(3),
                      Padded("    Name     Owner     Factory    Bases Shield   Ecology  Wealth    Credits  .."));
            EXPECT_EQ(r.Attr(3, 77), bright);
            EXPECT_EQ(r.Attr(3, 4), normal);
            const uint16_t file = uint16_t(rows - 4);
            const std::string line = "  File:  " + path + " (ver 1.0x, 70 planets)";
            EXPECT_EQ(r.Row(file), Padded(line));
            for (uint16_t x = 0; x < line.size(); ++x)
                EXPECT_EQ(r.Attr(file, x), x < 9 ? normal : bright) << x;
            // Until the first key the status row names the added keys the
            // key lines have no room for.
            EXPECT_EQ(r.Row(uint16_t(rows - 3)), Padded("  F1 Help  Alt-G Map  Alt-R Races  Ctrl-U Undo"));
            const std::vector<std::string> all1 = {"<F1>", "<F2>", "<F3>", "<Esc>", "<Arrows>", "<Enter>"};
            const std::vector<std::string> all2 = {"<+>", "<->", "<Alt-S>", "<Alt-T>", "<Alt-E>"};
            ExpectStatusRow(r, uint16_t(rows - 2), kStatus1, all1, normal, bright);
            ExpectStatusRow(r, uint16_t(rows - 1), kStatus2, all2, normal, bright);
        }
    }
}

// Without a file only F1 and F2 are highlighted; the second line, free of
// escapes, is centred on the screen.
TEST(GridBars, NoFileStatusLines) {
    for (uint16_t rows : {uint16_t(25), uint16_t(50)}) {
        EditorRun run = RunEditor({}, {KeyCtrlR}, rows);
        const ScenarioResult& r = run.r;
        ASSERT_EQ(r.rows, rows);
        EXPECT_EQ(r.Row(uint16_t(rows - 4)), Padded("  File: "));
        ExpectStatusRow(r, uint16_t(rows - 2), kStatus1, {"<F1>", "<F2>"}, 0x1E, 0x1F);
        ExpectStatusRow(r, uint16_t(rows - 1), std::string("   ") + kStatus2, {}, 0x1E, 0x1F);
    }
}

}  // namespace
