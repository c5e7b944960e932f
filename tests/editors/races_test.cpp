// The races window through the whole program: its rows and figures, the
// leader's name and the treasury edited in place (the treasury clamped), what a save writes (the four bytes
// of a changed treasury, nothing for an unchanged one), the way in from the
// technology editor, and the refusal for a release 1.0 file.
#include <cstring>

#include "tests/editors/editors_support.h"

namespace {

size_t TreasuryAt(unsigned race) { return 29716 + 3540 * race; }

void PutLong(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

// Three races; the planet in row 0 belongs to race 1.
FixtureDesc RacesFixture() {
    FixtureDesc s;
    s.planets = {{"Vega", 1, {{PlPopulation, 40}, {PlFactories, 7}}},
                 {"Sol", 0, {{PlPopulation, 100}, {PlFactories, 200}}},
                 {"Mira", 0, {{PlPopulation, 65535}, {PlFactories, 65535}}},
                 {"Rigel", 2, {}},
                 {"Deneb", OwnerNobody, {{PlPopulation, 9}}}};
    s.races.resize(3);
    s.races[0].designs = {{"Scout"}, {"Fighter"}};
    s.races[0].treasury = 123456;
    s.races[1].designs = {{"Raider"}};
    s.races[1].treasury = 7;
    s.races[2].treasury = 0xFFFFFFFFu;
    s.races[0].leader = "Aurel Vance";
    s.races[1].leader = "Ssirik";
    s.races[2].leader = "\\@4FRed";   // text of the file, never an attribute escape
    return s;
}

std::vector<uint16_t> Open() { return Keys({KeyAltR}); }

TEST(Races, ShowsOneRowPerRaceInItsColour) {
    EditorRun run = RunOn(RacesFixture(), Open());
    const ScenarioResult& r = run.r;
    // Centred: 6 lines of 75 columns from row 9, column 2; the title names
    // the current race and its leader.
    EXPECT_EQ(r.Text(9, 27, 24), "[Races - Race#1: Ssirik]") << r.Screen();
    EXPECT_EQ(r.Text(10, 3, 71), " Race    Leader         Planets Population Factories Designs   Treasury");
    EXPECT_EQ(r.Text(11, 3, 71), " Player  Aurel Vance          2      65635     65735       2     123456");
    EXPECT_EQ(r.Text(12, 3, 71), " Race#1  Ssirik               1         40         7       1          7");
    EXPECT_EQ(r.Text(13, 3, 71), " Race#2  \\@4FRed              1          0         0       0 4294967295");
    EXPECT_TRUE(r.Shows("[<Arrows>=move <Enter>=edit leader or treasury <Esc>=close]"));
    // Each row in its race's grid colour; the treasury of the current row's
    // race (row 0 is Race#1's) in the active colours.
    EXPECT_EQ(r.Attr(11, 8), 0x1F);
    EXPECT_EQ(r.Attr(12, 8), 0x1E);
    EXPECT_EQ(r.Attr(13, 8), 0x1D);
    EXPECT_EQ(r.Attr(13, 12), 0x1D) << "the leader's name is drawn as it stands";
    EXPECT_EQ(r.Attr(12, 65), 0x5E);
    EXPECT_EQ(r.Attr(11, 65), 0x1F);
    EXPECT_EQ(r.ErrorTones(), 0u);
}

// The leader's name is edited as a planet name is: Left chooses it, Enter
// edits it, a save writes its 15 bytes; Esc, or Enter on the name as it
// was, changes nothing.
TEST(Races, TheLeadersNameIsEditedLikeAPlanetName) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;   // inside the window, which starts on Race#1
        unsigned race;
        const char* name;             // written; null when nothing may change
    } cases[] = {
        {"typed in front", Keys({KeyLeft, KeyEnter}) + Keys("Kzin\r"), 1, "KzinSsirik"},
        {"the whole field", Keys({KeyLeft, KeyEnter, KeyDel, KeyDel, KeyDel, KeyDel, KeyDel, KeyDel}) +
                                Keys("Fourteen chars!\r"), 1, "Fourteen chars"},
        {"the player's", Keys({KeyUp, KeyRight, KeyEnter, KeyEnd}) + Keys(" II\r"), 0,
         "Aurel Vance II"},
        {"Esc", Keys({KeyLeft, KeyEnter}) + Keys("Zz\x1b"), 1, nullptr},
        {"Enter on the name as it was", Keys({KeyLeft, KeyEnter, KeyEnter}), 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run = RunOn(RacesFixture(), Open() + c.keys + Keys({KeyEsc}) + SaveKeys());
        std::vector<uint8_t> expected = run.before;
        if (c.name) {
            for (size_t i = 0; i < 15; ++i)
                expected.at(57786 + 15 * c.race + i) = i < std::strlen(c.name) ? uint8_t(c.name[i]) : 0;
        }
        EXPECT_EQ(FixtureDiffText(expected, run.after), "");
    }
    // One step of the history.
    EditorRun undone = RunOn(RacesFixture(), Open() + Keys({KeyLeft, KeyEnter}) + Keys("Kzin\r") +
                                                 Keys({KeyEsc, KeyCtrlU}) + SaveKeys());
    EXPECT_EQ(FixtureDiffText(undone.before, undone.after), "");
    undone = RunOn(RacesFixture(), Open() + Keys({KeyLeft, KeyEnter}) + Keys("Kzin\r") + Keys({KeyEsc, KeyCtrlU}));
    EXPECT_TRUE(undone.r.Shows("Undone: leader of Race#1")) << undone.r.Screen();
}

struct EditCase {
    const char* what;
    std::vector<uint16_t> keys;   // inside the window, which starts on Race#1
    unsigned race;
    uint32_t value;               // the treasury written; unchanged when equal to the file's
    size_t tones;
};

TEST(Races, TheTreasuryIsEditedLikeANumberCellAndASaveWritesItsFourBytes) {
    const EditCase cases[] = {
        {"a digit starts a fresh number", Keys("1000000\r"), 1, 1000000, 0},
        {"Enter edits the number shown", Keys("\r") + Keys({KeyEnd}) + Keys("5\r"), 1, 75, 0},
        {"Up to the player", Keys({KeyUp}) + Keys("1000000\r"), 0, 1000000, 0},
        {"the largest value", Keys("4294967295\r"), 1, 0xFFFFFFFFu, 0},
        {"a larger value clamps with the tone", Keys("9999999999\r"), 1, 0xFFFFFFFFu, 1},
        {"a negative value clamps to 0 with the tone", Keys("\r-\r"), 1, 0, 1},
        {"text without digits gives 0", Keys("\r") + Keys({KeyDel}) + Keys("abc\r"), 1, 0, 0},
        {"letters outside the field sound the tone", Keys("ab"), 1, 7, 2},
        {"Esc in the field keeps the value", Keys("99\x1b"), 1, 7, 0},
        {"Down accepts like Enter", Keys("12") + Keys({KeyDown}), 1, 12, 0},
        {"+ steps by one", Keys("++"), 1, 9, 0},
        {"- stops at 0 with the tone", Keys("--------"), 1, 0, 1},
        {"+ stops at the largest value", Keys({KeyDown}) + Keys("+"), 2, 0xFFFFFFFFu, 1},
        {"nothing typed", {}, 1, 7, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run = RunOn(RacesFixture(), Open() + c.keys + Keys({KeyEsc}) + SaveKeys());
        EXPECT_FALSE(run.r.Shows("[Races]")) << run.r.Screen();
        EXPECT_EQ(run.r.ErrorTones(), c.tones);
        std::vector<uint8_t> expected = run.before;
        PutLong(expected, TreasuryAt(c.race), c.value);
        EXPECT_EQ(FixtureDiffText(expected, run.after), "");
    }
}

// Every key of the window: the moves between races (a move that goes
// nowhere sounds the tone), the change of field, the three edit keys, and
// the keys the leader's field refuses.  The title follows the chosen race.
TEST(Races, EachKeyMovesEditsOrSoundsTheTone) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;   // inside the window, which starts on Race#1's treasury
        const char* title;            // shown when the keys have run; null: not checked
        unsigned race;
        uint32_t treasury;            // written to that race; unchanged when equal to the file's
        const char* leader;           // written to that race; null when nothing may change
        size_t tones;
    } cases[] = {
        {"End: the last race", Keys({KeyEnd}) + Keys("5\r"), "[Races - Race#2: \\@4FRed]", 2, 5, nullptr, 0},
        {"PgDn, then Home: the first", Keys({KeyPgDn, KeyHome}) + Keys("5\r"),
         "[Races - Player: Aurel Vance]", 0, 5, nullptr, 0},
        {"PgUp: the first", Keys({KeyPgUp}) + Keys("5\r"), "[Races - Player: Aurel Vance]", 0, 5, nullptr, 0},
        {"Down: the next", Keys({KeyDown}) + Keys("5\r"), "[Races - Race#2: \\@4FRed]", 2, 5, nullptr, 0},
        {"Up on the first race", Keys({KeyUp, KeyUp}), "[Races - Player: Aurel Vance]", 0, 123456, nullptr, 1},
        {"Home on the first race", Keys({KeyHome, KeyHome}), "[Races - Player: Aurel Vance]", 0, 123456, nullptr, 1},
        {"Down and PgDn on the last race", Keys({KeyEnd, KeyDown, KeyPgDn}), "[Races - Race#2: \\@4FRed]", 2,
         0xFFFFFFFFu, nullptr, 2},
        {"End on the last race", Keys({KeyEnd, KeyEnd}), "[Races - Race#2: \\@4FRed]", 2, 0xFFFFFFFFu, nullptr, 1},
        {"Del edits the number shown", Keys({KeyDel, KeyEnd}) + Keys("5\r"), "[Races - Race#1: Ssirik]", 1, 75,
         nullptr, 0},
        {"Alt-Minus edits the number shown", Keys({KeyAltMinus, KeyEnd}) + Keys("5\r"),
         "[Races - Race#1: Ssirik]", 1, 75, nullptr, 0},
        {"on the leader digits, + and - sound the tone", Keys({KeyTab}) + Keys("5+-"),
         "[Races - Race#1: Ssirik]", 1, 7, nullptr, 3},
        {"Tab twice: the treasury again", Keys({KeyTab, KeyTab}) + Keys("5\r"), "[Races - Race#1: Ssirik]", 1, 5,
         nullptr, 0},
        {"Right, then Left: the treasury again", Keys({KeyRight, KeyLeft}) + Keys("+"),
         "[Races - Race#1: Ssirik]", 1, 8, nullptr, 0},
        {"Alt-Minus edits the leader", Keys({KeyRight, KeyAltMinus}) + Keys("X\r"), nullptr, 1, 7,
         "XSsirik", 0},
        {"Del edits the leader of the race moved to", Keys({KeyTab, KeyHome, KeyDel}) + Keys("X\r"),
         nullptr, 0, 123456, "XAurel Vance", 0},
        {"other keys on either field", Keys({KeyF7, KeyTab, KeyF7, 'q'}), "[Races - Race#1: Ssirik]", 1, 7,
         nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun open = RunOn(RacesFixture(), Open() + c.keys);
        if (c.title) {
            EXPECT_TRUE(open.r.Shows(c.title)) << open.r.Screen();
        }
        EXPECT_EQ(open.r.ErrorTones(), c.tones);
        EditorRun run = RunOn(RacesFixture(), Open() + c.keys + Keys({KeyEsc}) + SaveKeys());
        std::vector<uint8_t> expected = run.before;
        PutLong(expected, TreasuryAt(c.race), c.treasury);
        if (c.leader) {
            for (size_t i = 0; i < 15; ++i)
                expected.at(57786 + 15 * c.race + i) = i < std::strlen(c.leader) ? uint8_t(c.leader[i]) : 0;
        }
        EXPECT_EQ(FixtureDiffText(expected, run.after), "");
    }
}

TEST(Races, ATreasuryEditIsOneStepToUndoAndRedo) {
    const std::vector<uint16_t> edit = Open() + Keys("1000000\r") + Keys({KeyEsc});
    EditorRun run = RunOn(RacesFixture(), edit + Keys({KeyCtrlU}) + SaveKeys());
    EXPECT_EQ(FixtureDiffText(run.before, run.after), "") << "undone";
    run = RunOn(RacesFixture(), edit + Keys({KeyCtrlU, KeyCtrlY}) + SaveKeys());
    std::vector<uint8_t> expected = run.before;
    PutLong(expected, TreasuryAt(1), 1000000);
    EXPECT_EQ(FixtureDiffText(expected, run.after), "") << "redone";
}

// A click chooses a race's row; a double click edits its treasury.
TEST(Races, ClicksChooseARaceAndEditItsTreasury) {
    const std::string path = FixtureTempPath("click.gam");
    const std::vector<uint8_t> before = FixtureBytes(RacesFixture());
    ASSERT_TRUE(FixtureWriteFile(path, before));
    Scenario s;
    s.args = {std::filesystem::relative(path).string()};
    // Rows 11 to 13 hold the races: a double click on the player's treasury.
    s.input = {MouseClick(11, 68) + MouseClick(11, 68)};
    s.keys = Open() + Keys({ScriptBytes(0)}) + Keys({KeyEnd}) + Keys("9\r") + Keys({KeyEsc}) + SaveKeys();
    const ScenarioResult r = RunScenario(s);
    EXPECT_TRUE(r.keysRanOut) << r.Screen();
    std::vector<uint8_t> expected = before;
    PutLong(expected, TreasuryAt(0), 1234569);
    EXPECT_EQ(FixtureDiffText(expected, FixtureReadFile(path)), "");
}

TEST(Races, ANewValueShowsWhenTheWindowOpensAgain) {
    EditorRun run = RunOn(RacesFixture(), Open() + Keys("1000000\r") + Keys({KeyEsc}) + Open());
    EXPECT_EQ(run.r.Text(12, 3, 71), " Race#1  Ssirik               1         40         7       1    1000000")
        << run.r.Screen();
}

TEST(Races, TheTechnologyEditorOpensItOnItsRace) {
    // The technology editor of the player (row 1), Alt-R there, then back.
    EditorRun run = RunOn(RacesFixture(), Keys({KeyDown, KeyAltT, KeyAltR}) + Keys("42\r") +
                                              Keys({KeyEsc}));
    EXPECT_TRUE(run.r.Shows("--Korvane Technology Editor--")) << run.r.Screen();
    EXPECT_FALSE(run.r.Shows("[Races]"));
    EXPECT_EQ(run.r.Text(4, 1, 20), " Battle Comp Mark 1 ") << "the cells under the window are back";
    run = RunOn(RacesFixture(), Keys({KeyDown, KeyAltT, KeyAltR}) + Keys("42\r") +
                                    Keys({KeyEsc, KeyEnter}) + SaveKeys());
    std::vector<uint8_t> expected = run.before;
    PutLong(expected, TreasuryAt(0), 42);
    EXPECT_EQ(FixtureDiffText(expected, run.after), "");
}

TEST(Races, AReleaseOneFileIsRefusedAsForTheTechnologyEditor) {
    FixtureDesc s = FixtureSampleOld();
    EditorRun run = RunOn(s, Open());
    EXPECT_TRUE(run.r.Shows("[Error]")) << run.r.Screen();
    EXPECT_TRUE(run.r.Shows("You need be patched to v1.02 or 1.03 of KRV"));
    EXPECT_FALSE(run.r.Shows("[Races]"));
}

}  // namespace
