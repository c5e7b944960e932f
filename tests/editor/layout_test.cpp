// The main screen laid out for the display's size on the memory screen: a
// resize while the main loop waits for a command lays everything out again,
// an 80-column screen stays exactly as it is, a wide one shows more grid
// columns, and the active cell stays in view.  Keys F5 to F7 of the script
// are hot keys that resize the memory display, as a terminal resize does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Kbd0/kbd0.h"
#include "platform/memory/memscreen.h"
#include "platform/screen.h"
#include "tests/editor/editor_util.h"

namespace {

KeyCode To200x40(KeyCode) {
    MemScrResizeDisplay(40, 200);
    return 0;
}
KeyCode To80x25(KeyCode) {
    MemScrResizeDisplay(25, 80);
    return 0;
}
KeyCode To80x16(KeyCode) {
    MemScrResizeDisplay(16, 80);
    return 0;
}

void ResizeKeys() {
    KeyAddHot(KeyF7, To200x40);
    KeyAddHot(KeyF6, To80x25);
    KeyAddHot(KeyF5, To80x16);
}

// Every row of the screen as it is at the end, at its own width.
std::string WholeScreen() {
    std::string s;
    const ScreenModel& m = PlatScreen();
    s += std::to_string(m.rows) + "x" + std::to_string(m.cols) + "\n";
    for (uint16_t r = 0; r < m.rows; ++r) {
        for (uint16_t c = 0; c < m.cols; ++c) {
            s += char(MemScrChar(r, c));
        }
        s += "\n";
    }
    s += "attrs\n";
    for (uint16_t r = 0; r < m.rows; ++r)
        for (uint16_t c = 0; c < m.cols; ++c) s += char(MemScrAttr(r, c));
    return s;
}

struct Shot {
    uint16_t rows = 0, cols = 0;
    std::vector<std::string> text;
    std::string attrs;
    uint8_t Attr(uint16_t r, uint16_t c) const { return uint8_t(attrs[size_t(r) * cols + c]); }
    // The screen column of the active cell on the row (background 5), or -1.
    int ActiveCol(uint16_t r) const {
        for (uint16_t c = 0; c < cols; ++c)
            if ((Attr(r, c) >> 4) == 5) return c;
        return -1;
    }
    int RowOf(const std::string& name) const {
        for (size_t r = 0; r < text.size(); ++r)
            if (text[r].find("\xba " + name + " ") != std::string::npos) return int(r);
        return -1;
    }
};

Shot RunShot(const std::vector<uint16_t>& keys, const std::string& file = "") {
    static std::string path;
    if (path.empty()) path = WriteSave(FixtureDemo(), "layout.gam");
    Scenario s;
    s.args = {file.empty() ? path : file};
    s.keys = keys;
    s.setup = ResizeKeys;
    s.probe = WholeScreen;
    ScenarioResult r = RunScenario(s);
    Shot shot;
    EXPECT_TRUE(r.completed);
    const std::string& p = r.probe;
    size_t at = p.find('\n');
    shot.rows = uint16_t(std::stoi(p.substr(0, p.find('x'))));
    shot.cols = uint16_t(std::stoi(p.substr(p.find('x') + 1, at)));
    for (uint16_t row = 0; row < shot.rows; ++row) {
        shot.text.push_back(p.substr(at + 1, shot.cols));
        at += 1 + shot.cols;
    }
    shot.attrs = p.substr(p.find("attrs\n") + 6);
    return shot;
}

TEST(Layout, EightyColumnsStayExactlyAsTheyAreAfterAWideDetour) {
    const std::vector<uint16_t> moves = Keys({KeyDown, KeyDown, KeyRight, KeyRight, KeyRight});
    const Shot plain = RunShot(moves);
    const Shot detour = RunShot(Keys({KeyF7}) + moves + Keys({KeyF6}));
    ASSERT_EQ(plain.cols, 80);
    ASSERT_EQ(detour.cols, 80);
    EXPECT_EQ(plain.text, detour.text);
    EXPECT_EQ(plain.attrs, detour.attrs);
}

TEST(Layout, AWideScreenShowsMoreColumnsAndCentresTheBars) {
    const Shot narrow = RunShot({});
    const Shot wide = RunShot(Keys({KeyF7}));
    ASSERT_EQ(wide.cols, 200);
    ASSERT_EQ(wide.rows, 40);
    // The grid frame: columns 2 to 77 at 80, 2 to 197 at 200 (the names
    // twelve wide, then 20 columns of nine instead of 7).
    EXPECT_EQ(uint8_t(narrow.text[4][77]), 0xBB);
    EXPECT_EQ(uint8_t(wide.text[4][2]), 0xC9);
    EXPECT_EQ(uint8_t(wide.text[4][197]), 0xBB) << wide.text[4];
    EXPECT_EQ(wide.text[4].find_first_not_of(' ', 198), std::string::npos);
    EXPECT_NE(wide.text[2].substr(4 + 12 + 9 * 19, 9), std::string(9, ' ')) << wide.text[2];
    // Title, file line and key lines: the title 60 columns to the right of
    // where it is at 80, the file line on row R - 4; the key lines carry
    // every added key after the designed ones, centred on the 200.
    EXPECT_EQ(wide.text[0].substr(60, 80), narrow.text[0]);
    const std::string keys1 = "<F1>-Help  <F2>-Load  <F3>-Save  <Esc>-Exit  <Arrows>-Move  <Enter>-Edit  "
                              "<Alt-G>-Map  <Ctl-U>-Undo  <Alt-V>-Versions  <Alt-F>-Filter";
    const std::string keys2 = "<+>-Inc  <->-Dec  <Alt-S>-Sort  <Alt-T>-Edit Technology  <Alt-E>-Edit Ship  "
                              "<Alt-R>-Races  </>-Find  <Alt-D>-Changes  <Space>-Mark";
    EXPECT_EQ(wide.text[38].substr((200 - keys1.size()) / 2, keys1.size()), keys1) << wide.text[38];
    EXPECT_EQ(wide.text[39].substr((200 - keys2.size()) / 2, keys2.size()), keys2) << wide.text[39];
    // At 80 columns the designed key lines stay as they are.
    EXPECT_NE(narrow.text[23].find("<Enter>-Edit"), std::string::npos);
    EXPECT_EQ(narrow.text[23].find("<Alt-G>"), std::string::npos);
    EXPECT_EQ(wide.text[36].substr(0, 80), narrow.text[21]);
}

// Names hold 11 characters: from 100 columns the name column is 12 wide and
// shows them whole; below, it keeps its 9.
TEST(Layout, ElevenCharacterNamesShowWholeFromAHundredColumns) {
    FixtureDesc d = FixtureDemo();
    d.planets[0].name = "New Teivexa";
    const std::string path = WriteSave(d, "names.gam");
    const Shot narrow = RunShot({}, path), wide = RunShot(Keys({KeyF7}), path);
    EXPECT_EQ(narrow.text[5].substr(4, 15), "New TeivePlayer") << narrow.text[5];
    EXPECT_EQ(wide.text[5].substr(4, 18), "New Teivexa Player") << wide.text[5];
    EXPECT_EQ(wide.text[3].substr(16, 8), "Owner   ") << wide.text[3];
}

TEST(Layout, TheActiveCellStaysInViewWhenTheScreenShrinksAndGrows) {
    // Row 40 (Nunki), column 24, on a 200-column screen; then 16 lines, 80
    // columns; then back.
    const std::vector<uint16_t> go = Keys({KeyF7}) + std::vector<uint16_t>(40, KeyDown) +
                                     std::vector<uint16_t>(24, KeyRight);
    for (const auto& keys : {go, go + Keys({KeyF5}), go + Keys({KeyF5, KeyF7}), go + Keys({KeyF5, KeyF6})}) {
        const Shot s = RunShot(keys);
        SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
        const int row = s.RowOf("Nunki");
        ASSERT_GE(row, 5);
        EXPECT_LT(row, s.rows - 5);
        EXPECT_GT(s.ActiveCol(uint16_t(row)), 4);
        // The key lines on the last two rows, the file line above the status row.
        EXPECT_NE(s.text[s.rows - 1].find("<+>-Inc"), std::string::npos);
        EXPECT_NE(s.text[s.rows - 4].find("File:"), std::string::npos);
    }
}

}  // namespace
