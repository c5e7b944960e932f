// The technology editor through the whole program: the layout on 25 and 50
// lines, the keys, the even-up question, and the lists a save writes.
#include <algorithm>

#include "tests/editors/editors_support.h"

namespace {

enum { Computer = 0, Construction = 1, Weapons = 5 };

// Three races; the planet in row 0 belongs to the player.
FixtureDesc TechFixture() {
    FixtureDesc s;
    s.planets = {{"Sol", 0, {}}, {"Vega", 1, {}}, {"Rigel", 2, {}}};
    s.races.resize(3);
    s.races[0].tech[Computer] = {1, 2, 4};
    s.races[0].tech[Weapons] = {1};
    s.races[1].tech[Construction] = {1};
    return s;
}

// What a save writes for one field of a race that knows these ids (in
// catalogue order): the count, the highest id and the list's first bytes.
void ExpectTech(std::vector<uint8_t>& bytes, unsigned race, unsigned field,
                const std::vector<uint8_t>& ids) {
    FixtureSetWord(bytes, TechCountAt(race, field), uint16_t(ids.size()));
    uint8_t highest = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        bytes[TechListAt(race, field) + i] = ids[i];
        highest = std::max(highest, ids[i]);
    }
    FixtureSetWord(bytes, TechHighestAt(race, field), TechLevel(uint16_t(ids.size()), highest));
}

std::vector<uint16_t> Open() { return Keys({KeyAltT}); }

TEST(TechEdit, LayoutOn25Lines) {
    EditorRun run = RunOn(TechFixture(), Open());
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut);
    EXPECT_EQ(r.Text(0, 26, 29), "--Korvane Technology Editor--") << r.Screen();
    EXPECT_EQ(r.Text(2, 2, 8), "Computer");
    EXPECT_EQ(r.Text(2, 28, 12), "Construction");
    EXPECT_EQ(r.Text(2, 54, 11), "Force Field");
    EXPECT_EQ(r.Text(13, 2, 11), "Planetology");
    EXPECT_EQ(r.Text(13, 28, 10), "Propultion");
    EXPECT_EQ(r.Text(13, 54, 7), "Weapons");
    // Frames of 9 lines from rows 3 and 14.
    for (uint16_t top : {3, 14}) {
        const uint16_t bottom = uint16_t(top + 8);
        EXPECT_EQ(r.Char(top, 0), 0xC9);
        EXPECT_EQ(r.Char(top, 1), 0xCD);
        EXPECT_EQ(r.Char(top, 25), 0xCD);
        EXPECT_EQ(r.Char(top, 26), 0xCB);
        EXPECT_EQ(r.Char(top, 52), 0xCB);
        EXPECT_EQ(r.Char(top, 78), 0xBB);
        EXPECT_EQ(r.Char(bottom, 0), 0xC8);
        EXPECT_EQ(r.Char(bottom, 26), 0xCA);
        EXPECT_EQ(r.Char(bottom, 78), 0xBC);
        for (uint16_t row = uint16_t(top + 1); row < bottom; ++row)
            for (uint16_t col : {0, 26, 52, 78}) EXPECT_EQ(r.Char(row, col), 0xBA) << row << "," << col;
    }
    // Seven lines of Computer: known ones marked and bright, the first one selected.
    EXPECT_EQ(r.Text(4, 1, 20), "*Battle Comp Mark 1 ");
    EXPECT_EQ(r.Attr(4, 1), 0x5F);
    EXPECT_EQ(r.Attr(4, 25), 0x5F);
    EXPECT_EQ(r.Text(5, 1, 18), "*ECM Jammer Mark 1");
    EXPECT_EQ(r.Attr(5, 1), 0x1F);
    EXPECT_EQ(r.Text(7, 1, 19), " Battle Comp Mark 2");
    EXPECT_EQ(r.Attr(7, 1), 0x1E);
    EXPECT_EQ(r.Text(9, 1, 21), " Improcved Robotics 3");
    EXPECT_EQ(r.Text(10, 1, 19), " Battle Comp Mark 3");
    // The other panes show no selection.
    EXPECT_EQ(r.Text(4, 27, 15), " Titanium Armor");
    EXPECT_EQ(r.Attr(4, 27), 0x1E);
    EXPECT_EQ(r.Text(15, 53, 17), "*Lasers and Nukes");
    EXPECT_EQ(r.Attr(15, 53), 0x1F);
    // The last line: the race name in its colour, the hint with its keys bright.
    // "Player: " from column 3, the race name from column 10 over its blank.
    EXPECT_EQ(r.Text(24, 3, 13), "Player:Player");
    EXPECT_EQ(r.Attr(24, 10), 0x1F);
    EXPECT_EQ(r.Text(24, 20, 49), "<Arrows>-Move <Spc>-Toggle <Enter>-Done <+><-><G>");
    EXPECT_EQ(r.Attr(24, 20), 0x1F);
    EXPECT_EQ(r.Attr(24, 28), 0x1E);
}

TEST(TechEdit, FiftyLinesShowNineteenEntriesAndLongNamesAreCut) {
    // Bar to Computer's "Hyperspace Communications" (entry 20), then to
    // Propultion's "Interphase drive (Warp 8)" (entry 22).
    EditorRun run = RunOn(TechFixture(), Open() + Repeat(KeyDown, 20) + Repeat(KeyRight, 4) +
                                             Repeat(KeyDown, 22), 50);
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut);
    // h = 21: frames on rows 3 to 23 and 26 to 46, 19 lines each.
    EXPECT_EQ(r.Char(23, 0), 0xC8) << r.Screen();
    EXPECT_EQ(r.Char(26, 0), 0xC9);
    EXPECT_EQ(r.Char(46, 0), 0xC8);
    EXPECT_EQ(r.Text(25, 2, 11), "Planetology");
    EXPECT_EQ(r.Text(49, 3, 13), "Player:Player");
    // Computer scrolled by 2: entries 2 to 20 on rows 4 to 22.
    EXPECT_EQ(r.Text(4, 2, 18), "Deep Space Scanner");
    EXPECT_EQ(r.Text(22, 1, 26), " Hyperspace Communication\xBA");
    EXPECT_EQ(r.Attr(22, 2), 0x1E);   // its bar went with the focus
    // Propultion scrolled by 4: entry 22 on row 45, selected.
    EXPECT_EQ(r.Text(45, 27, 26), " Interphase drive (Warp 8\xBA");
    EXPECT_EQ(r.Attr(45, 28), 0x5E);
    // Construction shows its entries 0 to 18.
    EXPECT_EQ(r.Text(4, 28, 14), "Titanium Armor");
    EXPECT_EQ(r.Text(22, 28, 17), "Reduced Waste 20%");
}

TEST(TechEdit, SpaceOnTheLastEntryTogglesItAndKeepsTheBar) {
    EditorRun run = RunOn(TechFixture(), Open() + Keys({KeyEnd, KeySpace}));
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut);
    EXPECT_EQ(r.ErrorTones(), 1u);
    // 32 entries, 7 shown: the last one on row 10, marked and still selected.
    EXPECT_EQ(r.Text(10, 1, 24), "*Battle Computer Mark 11") << r.Screen();
    EXPECT_EQ(r.Attr(10, 1), 0x5F);
    EXPECT_EQ(r.Attr(9, 1), 0x1E);
}

struct KeyCase {
    const char* what;
    std::vector<uint16_t> keys;   // inside the editor
    void (*expect)(std::vector<uint8_t>& bytes);
};

TEST(TechEdit, KeysChangeTheKnownListsASaveWrites) {
    const KeyCase cases[] = {
        {"+ on the first entry marks only it", Keys({KeyTab, '+', KeyEsc}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Construction, {1}); }},
        {"- on the first entry clears the field", Keys({'-', KeyEnter}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {}); }},
        {"+ marks up to the bar", Repeat(KeyDown, 3) + Keys({'+', KeyEnter}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {1, 2, 4, 5}); }},
        {"- clears from the bar down", Keys({KeyDown, '-', KeyEnter}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {1}); }},
        {"Space on the last entry", Keys({KeyEnd, KeySpace, KeyEnter}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {1, 2, 4, 50}); }},
        {"each field remembers its line",
         Repeat(KeyDown, 2) + Keys({KeyTab, KeyDown, KeyLeft, KeySpace, KeyRight, KeySpace, KeyEnter}),
         [](std::vector<uint8_t>& b) {
             ExpectTech(b, 0, Computer, {1, 2});
             ExpectTech(b, 0, Construction, {3});
         }},
        {"Left from the first field reaches the last", Keys({KeyLeft, KeyDown, KeySpace, KeyEnter}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Weapons, {1, 2}); }},
        {"g answered y evens up every race", Keys({'g', 'y', KeyEnter}),
         [](std::vector<uint8_t>& b) {
             for (unsigned race : {1u, 2u}) {
                 ExpectTech(b, race, Computer, {1, 2, 4});
                 ExpectTech(b, race, Construction, {});
                 ExpectTech(b, race, Weapons, {1});
             }
         }},
        {"G answered N", Keys({'G', 'N', KeyEnter}), [](std::vector<uint8_t>&) {}},
        {"G answered Enter", Keys({'G', KeyEnter, KeyEnter}), [](std::vector<uint8_t>&) {}},
        {"G answered Esc", Keys({'G', KeyEsc, KeyEnter}), [](std::vector<uint8_t>&) {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run = RunOn(TechFixture(), Open() + c.keys + SaveKeys());
        EXPECT_FALSE(run.r.Shows("--Korvane Technology Editor--"));
        std::vector<uint8_t> expected = run.before;
        c.expect(expected);
        EXPECT_EQ(FixtureDiffText(expected, run.after), "");
    }
}

// The mouse in the editor: the wheel moves the bar of the focused field
// wherever the pointer is, a left press chooses an advance of any field,
// other buttons choose nothing.  Space then toggles the advance chosen.  On
// 25 lines the top fields' first lines are on row 4, Computer from column 1,
// Construction from column 27.
TEST(TechEdit, TheMouseChoosesTheAdvanceSpaceToggles) {
    const KeyCase cases[] = {
        {"the wheel down over the field", Keys({ScriptBytes(0)}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {1, 2, 4, 5}); }},
        {"the wheel over another field moves the focused one", Keys({ScriptBytes(1)}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {1, 2, 4, 5}); }},
        {"down twice and up once", Keys({ScriptBytes(0), ScriptBytes(0), ScriptBytes(2)}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {1, 2, 4, 5}); }},
        {"a left press on another field's advance", Keys({ScriptBytes(3)}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Construction, {3}); }},
        {"a right press chooses nothing", Keys({ScriptBytes(4)}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {2, 4}); }},
        {"a press on a field's title chooses nothing", Keys({ScriptBytes(5)}),
         [](std::vector<uint8_t>& b) { ExpectTech(b, 0, Computer, {2, 4}); }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = FixtureTempPath("techmouse.gam");
        const std::vector<uint8_t> before = FixtureBytes(TechFixture());
        ASSERT_TRUE(FixtureWriteFile(path, before));
        Scenario s;
        s.args = {std::filesystem::relative(path).string()};
        s.input = {MouseReport(65, 6, 10), MouseReport(65, 6, 30), MouseReport(64, 6, 10),
                   MouseClick(5, 30), MouseReport(2, 4, 30), MouseClick(2, 30)};
        s.keys = Open() + c.keys + Keys({KeySpace, KeyEnter}) + SaveKeys();
        const ScenarioResult r = RunScenario(s);
        EXPECT_TRUE(r.keysRanOut) << r.Screen();
        EXPECT_EQ(r.ErrorTones(), 0u);
        std::vector<uint8_t> expected = before;
        c.expect(expected);
        EXPECT_EQ(FixtureDiffText(expected, FixtureReadFile(path)), "");
    }
}

TEST(TechEdit, EvenUpAsksFirstAndOtherKeysSoundTheTone) {
    EditorRun run = RunOn(TechFixture(), Open() + Keys({KeyF7, 'X', KeyUp, 'G'}));
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut);
    EXPECT_EQ(r.ErrorTones(), 3u);   // F7, X, and Up on the first line
    EXPECT_TRUE(r.Shows("[Even up Technology]")) << r.Screen();
    EXPECT_TRUE(r.Shows("Do you want to make this technoloty"));
    EXPECT_TRUE(r.Shows("[press 'Y' or 'N']"));
}

TEST(TechEdit, TooSmallAScreenIsRefusedWithAMessage) {
    EditorRun run = RunOn(TechFixture(), Open(), 12);
    ASSERT_TRUE(run.r.keysRanOut);
    EXPECT_TRUE(run.r.Shows("The screen is too small")) << run.r.Screen();
    EXPECT_TRUE(run.r.Shows("for the technology editor (13 lines)"));
    EXPECT_FALSE(run.r.Shows("--Korvane Technology Editor--"));
}

}  // namespace
