// The hex editor through the whole program: the dump, the cursor, typed
// digits, and the planet bytes a save writes afterwards.
#include <cstdio>
#include <string>

#include "tests/editors/editors_support.h"

namespace {

// Three planets, so the tests can open the dump on a row other than the first. The factory word
// 0x1234 has two different bytes, so a dump that swapped them would not match the file.
FixtureDesc HexFixture() {
    FixtureDesc s;
    s.planets = {{"Sol", 0, {{PlFactories, 0x1234}}}, {"Vega", 1, {}}, {"Rigel", OwnerNobody, {}}};
    s.races.resize(2);
    return s;
}

// On 25 lines the 18 x 60 window lies at row 3, column 10; its client area
// starts at row 4, column 11.  Screen position of a digit (row 0-11, digit
// column 0-31).
uint16_t DigitRow(int row) { return uint16_t(7 + row); }
// Two digits and a space make three columns per byte, with one more space after every fourth byte.
// Digit 9 is the low half of byte 4: 16 + 12 + 1 + 1 = column 30. Digit 31 lands on column 65, the
// end of the heading row.
uint16_t DigitCol(int k) { return uint16_t(16 + 3 * (k / 2) + (k / 2) / 4 + k % 2); }

// Upper case and zero padded, as the dump prints a byte.
std::string Hex2(uint8_t b) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", b);
    return t;
}

// The keys run out with the window still open, so the screen examined is the editor itself.
TEST(HexEdit, DumpShowsAllBytesOfTheActivePlanet) {
    EditorRun run = RunOn(HexFixture(), Keys({KeyAltH}));
    const ScenarioResult& r = run.r;
    ASSERT_TRUE(r.keysRanOut);
    EXPECT_EQ(r.Text(3, 34, 13), "[Edit Offset]") << r.Screen();
    EXPECT_EQ(r.Text(20, 26, 28), "[<Enter>=accept <esc>=abort]");
    EXPECT_EQ(r.Text(5, 16, 50), "00 01 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F");
    EXPECT_EQ(r.Text(6, 11, 56), " " + std::string(54, '-') + " ");
    for (int row = 0; row < 12; ++row) {
        char label[4];
        std::snprintf(label, sizeof label, "%X0:", row);
        EXPECT_EQ(r.Text(DigitRow(row), 12, 3), label);
    }
    // A planet record is 184 bytes: eleven full rows of 16 and a last row of 8. Byte 183 falls on
    // row 11, digit 14, column 38.
    for (int n = 0; n < 184; ++n) {
        const int row = n / 16, k = 2 * (n % 16);
        EXPECT_EQ(r.Text(DigitRow(row), DigitCol(k), 2), Hex2(run.before[PlanetAt(0) + n])) << n;
        EXPECT_EQ(r.Attr(DigitRow(row), DigitCol(k)), 0x1E);
    }
    EXPECT_EQ(r.Text(DigitRow(0), DigitCol(0), 12), "53 6F 6C 00 ");   // "Sol"
    // The last row ends after its eighth byte.
    EXPECT_EQ(r.Text(DigitRow(11), DigitCol(16) - 1, 26), std::string(26, ' '));
    EXPECT_TRUE(r.cursorVisible);
    EXPECT_EQ(r.cursorRow, DigitRow(0));
    EXPECT_EQ(r.cursorCol, DigitCol(0));
}

// Keys pressed after Alt-H, and the dump row and digit where the cursor must then stand.
struct CursorCase {
    const char* what;
    std::vector<uint16_t> keys;
    int row, digit;
};

// The cursor moves over 12 x 32 = 384 positions, the blank half of the last row included, so Left
// from the start lands on row 11, digit 31.
TEST(HexEdit, CursorWrapsAcrossRowsAndAroundTheDump) {
    const CursorCase cases[] = {
        {"start", {}, 0, 0},
        {"Left on the first digit", Keys({KeyLeft}), 11, 31},
        {"back with Right", Keys({KeyLeft, KeyRight}), 0, 0},
        {"Up on row 0", Keys({KeyUp}), 11, 0},
        {"Down twelve times", Repeat(KeyDown, 12), 0, 0},
        {"Right on the last digit of row 5", Repeat(KeyDown, 5) + Repeat(KeyRight, 32), 6, 0},
        {"Left on the first digit of row 6", Repeat(KeyDown, 6) + Keys({KeyLeft}), 5, 31},
        {"a typed digit moves on", Repeat(KeyRight, 31) + Keys("7"), 1, 0},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run = RunOn(HexFixture(), Keys({KeyAltH}) + c.keys);
        ASSERT_TRUE(run.r.keysRanOut);
        EXPECT_EQ(run.r.cursorRow, DigitRow(c.row));
        EXPECT_EQ(run.r.cursorCol, DigitCol(c.digit));
        // Wrapping is an ordinary move and sounds no tone.
        EXPECT_EQ(run.r.ErrorTones(), 0u);
    }
}

// The first run stops before Enter to look at the colours; the second accepts and saves to look at
// the file.
TEST(HexEdit, TypedDigitsShowBrightAndEnterStoresThem) {
    EditorRun shown = RunOn(HexFixture(), Keys({KeyAltH}) + Keys("aB"));
    const ScenarioResult& r = shown.r;
    EXPECT_EQ(r.Text(DigitRow(0), DigitCol(0), 2), "AB");
    EXPECT_EQ(r.Attr(DigitRow(0), DigitCol(0)), 0x1F);
    EXPECT_EQ(r.Attr(DigitRow(0), DigitCol(1)), 0x1F);
    EXPECT_EQ(r.Attr(DigitRow(0), DigitCol(2)), 0x1E);
    EXPECT_EQ(r.cursorCol, DigitCol(2));   // the high digit of byte 1

    // On the second row of the grid: byte 0 and the last byte, 183.
    EditorRun run = RunOn(HexFixture(), Keys({KeyDown, KeyAltH}) + Keys("aB") +
                                            Repeat(KeyLeft, 20) + Keys("cd") + Keys({KeyEnter}) +
                                            SaveKeys());
    // Comparing the whole file also catches a stray write outside the two bytes. After "aB" the
    // cursor is on digit 2; 20 times Left wraps to 384 - 18 = 366, the high digit of byte 183.
    std::vector<uint8_t> expected = run.before;
    expected[PlanetAt(1) + 0] = 0xAB;
    expected[PlanetAt(1) + 183] = 0xCD;
    EXPECT_EQ(FixtureDiffText(expected, run.after), "");
}

// Two Lefts reach digit 382, in the place of byte 191, past the record's end. The second E wraps
// the cursor to the start.
TEST(HexEdit, DigitsInTheBlankTailShowButAreNotStored) {
    EditorRun shown = RunOn(HexFixture(), Keys({KeyAltH, KeyLeft, KeyLeft}) + Keys("EE"));
    EXPECT_EQ(shown.r.Text(DigitRow(11), DigitCol(30), 2), "EE");
    EXPECT_EQ(shown.r.Attr(DigitRow(11), DigitCol(30)), 0x1F);
    EXPECT_EQ(shown.r.cursorRow, DigitRow(0));
    EXPECT_EQ(shown.r.cursorCol, DigitCol(0));
}

// Each script must end by closing the editor, because F3 and Y follow it.
struct UnchangedCase {
    const char* what;
    std::vector<uint16_t> keys;   // inside the editor
    size_t tones;
};

// The last case sends ten refused keys, one tone for each, and the Enter after them adds none.
TEST(HexEdit, RecordUnchangedWithoutTypingAfterEscOrForRefusedKeys) {
    const UnchangedCase cases[] = {
        {"Enter without typing", Keys({KeyEnter}), 0},
        {"Esc after typing", Keys("12") + Keys({KeyEsc}), 0},
        {"digits in the blank tail", Keys({KeyLeft, KeyLeft}) + Keys("EE") + Keys({KeyEnter}), 0},
        {"extended and other keys",
         Keys({KeyF7, 322, 323, 324, KeyHome, KeyPgDn, KeyAltH, KeyTab, 'G', ' '}) + Keys({KeyEnter}),
         10},
    };
    for (const UnchangedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run = RunOn(HexFixture(), Keys({KeyAltH}) + c.keys + SaveKeys());
        EXPECT_FALSE(run.r.Shows("[Edit Offset]"));
        EXPECT_EQ(run.r.ErrorTones(), c.tones);
        EXPECT_EQ(FixtureDiffText(run.before, run.after), "");
    }
}

// RunOn always passes a file to the program, so this test builds its scenario directly.
TEST(HexEdit, RefusedWithoutAFile) {
    Scenario none;
    none.keys = Keys({KeyAltH});
    ScenarioResult r = RunScenario(none);
    EXPECT_EQ(r.ErrorTones(), 1u);
    EXPECT_FALSE(r.Shows("[Edit Offset]"));
}

}  // namespace

// Eighteen Lefts from the start reach byte 183 again. Only the saved byte is checked on 17 lines,
// since DigitRow and DigitCol hold for a 25-line screen.
TEST(HexEdit, NeedsSeventeenLines) {
    EditorRun small = RunOn(HexFixture(), Keys({KeyAltH}), 16);
    EXPECT_TRUE(small.r.Shows("The screen is too small")) << small.r.Screen();
    EXPECT_TRUE(small.r.Shows("for the hex editor (17 lines)"));
    EXPECT_FALSE(small.r.Shows("[Edit Offset]"));

    // On 17 lines the last dump row is still shown and edited.
    EditorRun fits = RunOn(HexFixture(), Keys({KeyAltH}) + Repeat(KeyLeft, 18) + Keys("5A") +
                                             Keys({KeyEnter}) + SaveKeys(), 17);
    std::vector<uint8_t> expected = fits.before;
    expected[PlanetAt(0) + 183] = 0x5A;
    EXPECT_EQ(FixtureDiffText(expected, fits.after), "");
}
