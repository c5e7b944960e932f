// Video mode, output families, cursor stack and tones.
#include "tests/screen/screen_fixture.h"

namespace {

// The buffer pointer is the model's own cell array, so direct output lands where the checks read
// it, with no copy between.
TEST(Video, InitMeasuresScreenAndInstallsDirectOutput) {
    InChild([] {
        VideoState* v = StartScreen(28, true);
        EXPECT_EQ(v, ScrGetVideo());
        EXPECT_EQ(v->uRows, 28);
        EXPECT_EQ(v->uCols, 80);
        EXPECT_EQ(v->uOrigRows, 28);
        EXPECT_EQ(v->bColor, 1);
        EXPECT_EQ(v->bModeSet, 0);
        EXPECT_EQ(v->pBuffer, PlatScreen().cells);
        EXPECT_EQ(v->bDirect, 1);
        EXPECT_EQ(ScrIsColor(), 1);
    });
}

TEST(Video, ColourSetDefaults) {
    InChild([] {
        // Must run before StartScreen, since ScrInit replaces the set according to the display.
        EXPECT_EQ(ScrColors.b[0], 0xF7);   // monochrome set at load
        StartScreen(25, true);
        const uint8_t colour[4] = {0xFE, 0xEE, 0x51, 0x00};
        EXPECT_EQ(std::memcmp(ScrColors.b, colour, 4), 0);
    });
    InChild([] {
        VideoState* v = StartScreen(25, false);
        EXPECT_EQ(v->bColor, 0);
        const uint8_t mono[4] = {0xF7, 0x77, 0x70, 0x01};
        EXPECT_EQ(std::memcmp(ScrColors.b, mono, 4), 0);
    });
}

// A return of 0 covers both a mode already set and a refused one, so the checks also look at the
// row counts. The original row count is stored at the first change only: going 25, 50, 28 leaves
// it at 25, which is what the restore returns to.
TEST(Video, SetModeAndRestore) {
    InChild([] {
        VideoState* v = StartScreen(25, true);
        MemScrSetMaxRows(50);
        EXPECT_EQ(ScrSetMode(25, 80), 0);   // already so
        EXPECT_EQ(v->bModeSet, 0);
        EXPECT_EQ(ScrSetMode(50, 80), 1);
        EXPECT_EQ(v->uRows, 50);
        EXPECT_EQ(v->uOrigRows, 25);
        EXPECT_EQ(v->bModeSet, 1);
        EXPECT_EQ(ScrSetMode(28, 80), 1);
        EXPECT_EQ(v->uRows, 28);
        EXPECT_EQ(v->uOrigRows, 25);        // the mode before the first change
        EXPECT_EQ(ScrSetMode(60, 80), 0);   // more than the display shows
        EXPECT_EQ(ScrSetMode(28, 132), 0);  // columns are always 80
        EXPECT_EQ(v->uRows, 28);
        EXPECT_EQ(PlatScreen().rows, 28);
        ScrRestoreMode();
        EXPECT_EQ(PlatScreen().rows, 25);
    });
}

TEST(Video, MonochromeNeverChangesMode) {
    InChild([] {
        VideoState* v = StartScreen(25, false);
        // The display could show 50 rows, so the refusal below comes from monochrome and not from
        // the row limit.
        MemScrSetMaxRows(50);
        EXPECT_EQ(ScrSetMode(50, 80), 0);
        EXPECT_EQ(v->uRows, 25);
        EXPECT_EQ(PlatScreen().rows, 25);
        // Restoring when no mode was set changes nothing.
        ScrRestoreMode();
        EXPECT_EQ(PlatScreen().rows, 25);
    });
}

// One series of output calls, including counts and positions past the end of
// the screen; returns the whole model afterwards plus what a read returned.
std::vector<uint8_t> RunOutputSeries() {
    // Starting from the same pattern makes the results of the three families comparable.
    FillPattern();
    const uint8_t attr = 0x4E;
    const uint8_t cell[2] = {'#', 0x13};
    const uint8_t cells[7] = {'a', 1, 'b', 2, 'c', 3, 'd'};
    // Columns 78 and 79 take "he" and the rest continues on row 1, which puts the "o" in column 2.
    ScreenOutput.OutWrtCharStrAtt(5, 0, 78, "hello", &attr);   // wraps to row 1
    ScreenOutput.OutWrtCharStr(3, 2, 10, "xyz");                // attributes stay
    ScreenOutput.OutWrtNCell(0, 3, 0, cell);                    // nothing
    ScreenOutput.OutWrtNCell(500, 24, 40, cell);                // stops at the end
    ScreenOutput.OutWrtNCell(0xFFFF, 30, 0, cell);              // past the end: nothing
    // Seven bytes are three full cells and one character: the "d" lands in column 8 and that cell
    // keeps its old attribute.
    ScreenOutput.OutWrtCellStr(7, 5, 5, cells);                 // odd byte count
    // Just one cell is left on the screen, so two source bytes are enough. The length must be
    // clipped before copying, because the array holds 7 bytes and not 0xFFFF.
    ScreenOutput.OutWrtCellStr(0xFFFF, 24, 79, cells);
    ScreenOutput.OutWrtCharStrAtt(0xFFFF, 24, 79, "q", &attr);
    uint8_t buf[400];
    std::memset(buf, 0, sizeof buf);
    // The length is in bytes: 40 bytes are 20 cells, four at the end of row 0 and sixteen on row
    // 1, so the read crosses a row end.
    uint16_t len = 40;
    ScreenOutput.OutReadCellStr(0, 76, &len, buf);
    std::vector<uint8_t> out = ModelBytes();
    out.insert(out.end(), buf, buf + 40);
    return out;
}

// Selecting a family returns its number; 0 clears bDirect, while 1 and 100 set it. The same series
// then runs through each family, and the model and the bytes read back must be equal.
TEST(Video, ThreeFamiliesWriteTheSameCells) {
    InChild([] {
        StartScreen(25, true);
        const std::vector<uint8_t> before = [] { FillPattern(); return ModelBytes(); }();
        EXPECT_EQ(ScrSelectOutput(0), 0);
        EXPECT_EQ(ScrGetVideo()->bDirect, 0);
        std::vector<uint8_t> vio = RunOutputSeries();
        EXPECT_EQ(ScrSelectOutput(1), 1);
        EXPECT_EQ(ScrGetVideo()->bDirect, 1);
        std::vector<uint8_t> cols = RunOutputSeries();
        EXPECT_EQ(ScrSelectOutput(100), 100);
        EXPECT_EQ(ScrGetVideo()->bDirect, 1);
        std::vector<uint8_t> row80 = RunOutputSeries();
        EXPECT_TRUE(vio == cols);
        EXPECT_TRUE(vio == row80);
        // Nothing past the screen changed.
        size_t used = 25 * 80 * 2;
        // The results carry 40 extra bytes from the read, so the comparison ends at the size of
        // the plain model.
        EXPECT_TRUE(std::equal(vio.begin() + used, vio.begin() + before.size(),
                               before.begin() + used));
        // Spot checks of the series.
        EXPECT_EQ(MemScrChar(1, 2), 'o');
        EXPECT_EQ(MemScrAttr(1, 2), 0x4E);
        EXPECT_EQ(MemScrChar(2, 10), 'x');
        // A cell is a character byte followed by its attribute, hence the final + 1.
        EXPECT_EQ(MemScrAttr(2, 10), before[(2 * 80 + 10) * 2 + 1]);
        EXPECT_EQ(MemScrChar(3, 0), before[3 * 80 * 2]);
        // The last cell was written three times, as "#", "a" and "q"; the latest one stays.
        EXPECT_EQ(MemScrChar(24, 79), 'q');
        EXPECT_EQ(MemScrChar(24, 40), '#');
        EXPECT_EQ(MemScrChar(5, 8), 'd');
        EXPECT_EQ(MemScrAttr(5, 8), before[(5 * 80 + 8) * 2 + 1]);
    });
}

TEST(Video, Direct80FamilyUsesRowsOf160Bytes) {
    InChild([] {
        VideoState* v = StartScreen(25, true);
        ScrSelectOutput(100);
        // With 40 columns the text would go to cell 2 * 40 + 3 = 83, which is row 1, column 3.
        // Finding it on row 2 shows that the rows are fixed at 160 bytes.
        v->uCols = 40;   // the 80-column family ignores the column count
        const uint8_t attr = 0x1F;
        ScreenOutput.OutWrtCharStrAtt(1, 2, 3, "Z", &attr);
        v->uCols = 80;
        EXPECT_EQ(MemScrChar(2, 3), 'Z');
    });
}

// A push stores the position and visibility, then shows or hides the cursor by its flag; a pop
// brings both back. The second push therefore stores a hidden cursor at (7, 8), and the first a
// visible one at (3, 4). The move to (9, 9) is not pushed and is lost at the next pop.
TEST(Video, CursorStack) {
    InChild([] {
        StartScreen();
        uint16_t r, c;
        bool visible;
        VioSetCurPos(3, 4, 0);
        ScrShowCursor(1);
        ScrPushCursor(0);
        MemScrCursor(&r, &c, &visible);
        EXPECT_FALSE(visible);
        VioSetCurPos(7, 8, 0);
        ScrPushCursor(0);
        VioSetCurPos(9, 9, 0);
        ScrPopCursor();
        MemScrCursor(&r, &c, &visible);
        EXPECT_EQ(r, 7);
        EXPECT_EQ(c, 8);
        EXPECT_FALSE(visible);
        ScrPopCursor();
        MemScrCursor(&r, &c, &visible);
        EXPECT_EQ(r, 3);
        EXPECT_EQ(c, 4);
        EXPECT_TRUE(visible);
        ScrPopCursor();   // empty: nothing
        MemScrCursor(&r, &c, &visible);
        EXPECT_EQ(r, 3);
        EXPECT_TRUE(visible);
    });
}

// The stack holds ten entries. Push number 10 comes at (9, 9), after push 9 hid the cursor with
// flag 0, so that entry is hidden. Had the eleventh been stored, the first pop would give row 10.
// Nine further pops reach the first entry, the visible cursor at (0, 0).
TEST(Video, EleventhPushStoresNothing) {
    InChild([] {
        StartScreen();
        for (uint16_t i = 0; i < 11; ++i) {
            VioSetCurPos(i, i, 0);
            ScrPushCursor(i == 10 ? 1 : i % 2);
        }
        uint16_t r, c;
        bool visible;
        MemScrCursor(&r, &c, &visible);
        EXPECT_TRUE(visible);   // the 11th push still applies its flag
        ScrPopCursor();         // restores the 10th entry
        MemScrCursor(&r, &c, &visible);
        EXPECT_EQ(r, 9);
        EXPECT_FALSE(visible);   // as it was when the 10th push came
        for (int i = 0; i < 9; ++i) ScrPopCursor();
        MemScrCursor(&r, &c, &visible);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(c, 0);
        EXPECT_TRUE(visible);
    });
}

// Kinds 1 to 5 have their own frequency; 0, 6 and 999 fall back to 123. The length is 75 ms for
// all eight.
TEST(Video, Tones) {
    InChild([] {
        StartScreen();
        MemScrClearTones();
        const uint16_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 999};
        const uint16_t freqs[] = {123, 365, 500, 700, 900, 50, 123, 123};
        for (uint16_t k : kinds) EXPECT_EQ(ScrBeep(k), 1);
        const auto& tones = MemScrTones();
        // Must stop the test on failure, since the loop indexes eight entries.
        ASSERT_EQ(tones.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(tones[i].freq, freqs[i]) << "kind " << kinds[i];
            EXPECT_EQ(tones[i].ms, 75);
        }
    });
}

}  // namespace
