// The ship editor through the whole program: the form on the screen, field
// movement, clamping, Esc, names, and the bytes a save writes afterwards.
#include <cstring>

#include "tests/editors/editors_support.h"

namespace {

// Three races with planets; race 0 has two designs, race 2 one.  Columns
// 17 and 18 are race 0's designs, 19 race 2's, 20 the Star Index.
FixtureDesc ShipFixture() {
    FixtureDesc s;
    s.planets = {{"Sol", 0, {}}, {"Vega", 1, {}}, {"Rigel", 2, {}}, {"Deneb", OwnerNobody, {}}};
    s.races.resize(3);
    s.races[0].designs = {
        {"Scout",
         {{SdHitPoints, 100}, {SdCost, 50}, {SdSize, 1}, {SdEngine, 2}, {SdShield, 3}, {SdEcm, 4},
          {SdComputer, 5}, {SdArmor, 6}, {SdManeuver, 7}, {SdSpecial, 8}, {SdSpecial + 2, 9},
          {SdSpecial + 4, 10}, {SdWeapon, 11}, {SdWeapon + 2, 12}, {SdWeapon + 4, 13},
          {SdWeapon + 6, 14}, {SdWeaponCount, 15}, {SdWeaponCount + 2, 16},
          {SdWeaponCount + 4, 17}, {SdWeaponCount + 6, 18}}},
        // A stored name of 19 characters and no terminating 0 in its 20 bytes
        // (poked below); two numbers out of range.
        {"Interceptor Mark II",
         {{SdHitPoints, 100}, {SdCost, 30000}, {SdSize, 7}, {SdEngine, 2}, {SdShield, 3},
          {SdEcm, 4}, {SdComputer, 5}, {SdArmor, 6}, {SdManeuver, 7}, {SdSpecial, 8},
          {SdSpecial + 2, 9}, {SdSpecial + 4, 10}, {SdWeapon, 11}, {SdWeapon + 2, 12},
          {SdWeapon + 4, 13}, {SdWeapon + 6, 14}, {SdWeaponCount, 15}, {SdWeaponCount + 2, 16},
          {SdWeaponCount + 4, 17}, {SdWeaponCount + 6, 18}}},
    };
    s.races[2].designs = {{"Raider", {{SdHitPoints, 40}, {SdCost, 9}}}};
    s.pokes = {{DesignAt(0, 1) + 18, 0x5A49}};   // bytes 18, 19: 'I', 'Z'
    return s;
}

// Opens the form on a column.
std::vector<uint16_t> OpenForm(int column) { return Repeat(KeyRight, column) + Keys({KeyAltE}); }
// Replaces the current field's text (the cursor starts on its first character).
std::vector<uint16_t> Replace(const std::string& text) { return Repeat(KeyDel, 12) + Keys(text); }

const char* const kLabels[21] = {
    "Ship Name:", "Hit points:", "Ship Cost:", "Size (0-3):", "Engine (0-8):", "Shield (0-11):",
    "ECM (0-10):", "Computer (0-11):", "Armor (0-10):", "Manuver (0-10):", "Special#1 (0-30):",
    "Special#2 (0-30):", "Special#3 (0-30):", "Weapon#1 (0-99):", "Weapon#2 (0-99):",
    "Weapon#3 (0-99):", "Weapon#4 (0-99):", "Weapon#1 Count:", "Weapon#2 Count:",
    "Weapon#3 Count:", "Weapon#4 Count:"};

TEST(ShipEdit, FormShowsLabelsAndValuesInTheRaceColour) {
    EditorRun run = RunOn(ShipFixture(), OpenForm(19));
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut) << r.Screen();
    // 25 x 60 centred: rows 0 to 24, columns 10 to 69.
    EXPECT_EQ(r.Text(0, 35, 11), "[Edit Ship]") << r.Screen();
    EXPECT_EQ(r.Text(24, 19, 42), "[<Arrows>=move <Enter>=accept <esc>=abort]");
    EXPECT_EQ(r.Char(0, 10), 0xC9);
    EXPECT_EQ(r.Char(24, 69), 0xBC);
    for (int f = 0; f < 21; ++f) {
        const uint16_t len = uint16_t(std::strlen(kLabels[f]));
        EXPECT_EQ(r.Text(uint16_t(f + 2), uint16_t(30 - len), len), kLabels[f]);
        EXPECT_EQ(r.Char(uint16_t(f + 2), 30), ' ');
    }
    EXPECT_EQ(r.Text(2, 31, 12), "Raider      ");
    EXPECT_EQ(r.Text(3, 31, 12), "40          ");
    EXPECT_EQ(r.Text(4, 31, 12), "9           ");
    // Race 2's colour: light magenta on blue; the labels in the normal colour.
    for (uint16_t c = 31; c < 43; ++c) EXPECT_EQ(r.Attr(4, c), 0x1D) << c;
    EXPECT_EQ(r.Attr(2, 20), 0x1E);
    EXPECT_TRUE(r.cursorVisible);
    EXPECT_EQ(r.cursorRow, 2);
    EXPECT_EQ(r.cursorCol, 31);
}

struct ClampCase {
    int field;
    uint16_t offset;
    const char* typed;
    uint16_t stored;
};

TEST(ShipEdit, AcceptedNumbersAreConvertedAndClamped) {
    const ClampCase cases[] = {
        {3, SdSize, "7", 3},
        {3, SdSize, "-4", 0},
        {3, SdSize, "abc", 0},
        {13, SdWeapon, "12abc", 12},
        {1, SdHitPoints, "25001", 25000},
        {1, SdHitPoints, "99999999999", 25000},
        {4, SdEngine, "  +5", 5},
        {17, SdWeaponCount, "10001", 10000},
        {2, SdCost, "", 0},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        EditorRun run = RunOn(ShipFixture(), OpenForm(17) + Repeat(KeyDown, c.field) +
                                                 Replace(c.typed) + Keys({KeyEnter}) + SaveKeys());
        std::vector<uint8_t> expected = run.before;
        FixtureSetWord(expected, DesignAt(0, 0) + c.offset, c.stored);
        EXPECT_EQ(FixtureDiffText(expected, run.after), "");
    }
}

TEST(ShipEdit, AcceptClampsUntouchedFieldsAndCutsALongName) {
    // The stored name has no 0 in its 20 bytes: the form shows 12 characters.
    EditorRun shown = RunOn(ShipFixture(), OpenForm(18));
    EXPECT_EQ(shown.r.Text(2, 31, 13), "Interceptor  ") << shown.r.Screen();
    EXPECT_EQ(shown.r.Text(4, 31, 12), "30000       ");

    EditorRun run = RunOn(ShipFixture(), OpenForm(18) + Keys({KeyEnter}) + SaveKeys());
    std::vector<uint8_t> expected = run.before;
    expected[DesignAt(0, 1) + 12] = 0;   // cut to 12; bytes 13 to 19 stay
    FixtureSetWord(expected, DesignAt(0, 1) + SdCost, 25000);
    FixtureSetWord(expected, DesignAt(0, 1) + SdSize, 3);
    EXPECT_EQ(FixtureDiffText(expected, run.after), "");
}

TEST(ShipEdit, TwelveCharacterNameIsStoredWholeAndTheNextFieldKeepsItsText) {
    EditorRun run = RunOn(ShipFixture(), OpenForm(17) + Replace("ABCDEFGHIJKLM") +
                                             Keys({KeyTab, KeyEnter}) + SaveKeys());
    EXPECT_GE(run.r.ErrorTones(), 1u);   // the 13th character is refused
    std::vector<uint8_t> expected = run.before;
    std::memcpy(&expected[DesignAt(0, 0)], "ABCDEFGHIJKL", 13);
    EXPECT_EQ(FixtureDiffText(expected, run.after), "");
}

TEST(ShipEdit, FieldsWrapAroundAndTheNewNameHeadsTheColumn) {
    // Up from Ship Name reaches Weapon#4 Count; Down there comes back to Ship Name.
    EditorRun run = RunOn(ShipFixture(), OpenForm(19) + Keys({KeyUp}) + Replace("7") +
                                             Keys({KeyDown}) + Replace("Corsair") +
                                             Keys({KeyEnter}));
    ASSERT_TRUE(run.r.keysRanOut);
    EXPECT_FALSE(run.r.Shows("[Edit Ship]"));
    EXPECT_NE(run.r.Row(3).find("Corsair"), std::string::npos) << run.r.Screen();

    EditorRun saved = RunOn(ShipFixture(), OpenForm(19) + Keys({KeyUp}) + Replace("7") +
                                               Keys({KeyDown}) + Replace("Corsair") +
                                               Keys({KeyEnter}) + SaveKeys());
    std::vector<uint8_t> expected = saved.before;
    std::memcpy(&expected[DesignAt(2, 0)], "Corsair", 8);
    FixtureSetWord(expected, DesignAt(2, 0) + SdWeaponCount + 6, 7);
    EXPECT_EQ(FixtureDiffText(expected, saved.after), "");
}

TEST(ShipEdit, EscDiscardsEveryFieldOfTheForm) {
    EditorRun run = RunOn(ShipFixture(), OpenForm(18) + Replace("Q") + Keys({KeyTab}) +
                                             Replace("3") + Keys({KeyTab, KeyEsc}) + SaveKeys());
    EXPECT_FALSE(run.r.Shows("[Edit Ship]"));
    EXPECT_EQ(FixtureDiffText(run.before, run.after), "");
}

TEST(ShipEdit, RefusedOffAShipColumnAndWithoutAFile) {
    EditorRun planet = RunOn(ShipFixture(), Keys({KeyAltE}));
    EXPECT_TRUE(planet.r.Shows("[Error]")) << planet.r.Screen();
    EXPECT_TRUE(planet.r.Shows("You need to be on a ship column"));
    EXPECT_FALSE(planet.r.Shows("[Edit Ship]"));

    Scenario none;
    none.keys = Keys({KeyAltE});
    ScenarioResult r = RunScenario(none);
    EXPECT_EQ(r.ErrorTones(), 1u);
    EXPECT_FALSE(r.Shows("[Error]"));
    EXPECT_FALSE(r.Shows("[Edit Ship]"));
}

TEST(ShipEdit, NeedsTwentyFourLines) {
    EditorRun small = RunOn(ShipFixture(), OpenForm(17), 23);
    EXPECT_TRUE(small.r.Shows("The screen is too small")) << small.r.Screen();
    EXPECT_TRUE(small.r.Shows("for the ship editor (24 lines)"));
    EXPECT_FALSE(small.r.Shows("[Edit Ship]"));

    // On 24 lines the last field lies just above the frame.
    EditorRun fits = RunOn(ShipFixture(), OpenForm(17) + Keys({KeyUp}) + Replace("9") +
                                              Keys({KeyEnter}) + SaveKeys(), 24);
    std::vector<uint8_t> expected = fits.before;
    FixtureSetWord(expected, DesignAt(0, 0) + SdWeaponCount + 6, 9);
    EXPECT_EQ(FixtureDiffText(expected, fits.after), "");
}

}  // namespace
