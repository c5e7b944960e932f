// Text: attribute types, escapes, justification, limits, word wrap, colours.
#include "tests/screen/screen_fixture.h"

namespace {

// Checks the rows against the global set (null window) and against the set a new window copied
// from it. A type with a nonzero high byte is itself the attribute, so 0x4F00 gives 0x4F; the
// small numbers 6, 7 and 255 name no type and give 0.
TEST(Text, AttributeTypesWithBothDefaultSets) {
    struct Row {
        uint16_t type;
        uint8_t mono, colour;
    };
    // The colour column follows from the set 0xFE, 0xEE, 0x51, 0x00. Byte 2 holds the background
    // low (1) and the selected background high (5); byte 0 holds the normal foreground low (E) and
    // the bright one high (F). AttrNormal is thus 0x1E and AttrSelectHigh 0x5F. In the monochrome
    // set byte 3 is 0x01, which is not zero, so its high nibble, 0, is the selected foreground and
    // both selected types give 0x70.
    const Row rows[] = {
        {AttrNormal, 0x07, 0x1E}, {AttrHigh, 0x0F, 0x1F},   {AttrSelect, 0x70, 0x5E},
        {AttrSelectHigh, 0x70, 0x5F}, {AttrBorder, 0x07, 0x1E}, {AttrTitle, 0x07, 0x1E},
        {6, 0, 0}, {7, 0, 0}, {255, 0, 0}, {0x4F00, 0x4F, 0x4F}, {0x0100, 0x01, 0x01},
    };
    for (bool colour : {false, true}) {
        InChild([&] {
            StartScreen(25, colour);
            Window* w = ScrCreateWindow(0, 0, 5, 5, nullptr);
            for (const Row& r : rows) {
                uint8_t want = colour ? r.colour : r.mono;
                EXPECT_EQ(ScrAttr(nullptr, r.type), want) << "type " << r.type;
                EXPECT_EQ(ScrAttr(w, r.type), want) << "type " << r.type;
            }
            // A zero byte 3 leaves the selected foreground to byte 0.
            ScrSetColor(w, 3, 0, 0);
            // Byte 2 becomes 0x71, so the selected background is 7. Byte 0 becomes 0xF7, which
            // lends foreground 7 to AttrSelect and F to AttrSelectHigh.
            ScrSetColor(w, 2, 0x1, 0x7);
            ScrSetColor(w, 0, 0x7, 0xF);
            EXPECT_EQ(ScrAttr(w, AttrSelect), 0x77);
            EXPECT_EQ(ScrAttr(w, AttrSelectHigh), 0x7F);
            // Byte 3 is now 0x40. Being nonzero it takes over, and its high nibble 4 replaces the
            // 7 taken from byte 0.
            ScrSetColor(w, 3, 0, 0x4);
            EXPECT_EQ(ScrAttr(w, AttrSelect), 0x74);
        });
    }
}

TEST(Text, EscapesSwitchTheAttributeType) {
    InChild([] {
        StartScreen(25, true);
        // The result counts the characters consumed, escapes included: 4 + 4 + 4 + 5 = 17, though
        // only nine cells are drawn.
        EXPECT_EQ(ScrWriteText(nullptr, 3, 0, JustLeft, AttrNormal, "\\@01<F1>\\@00-Help"), 17u);
        EXPECT_EQ(RowText(3, 0, 10), std::string("<F1>-Help\0", 10));
        for (uint16_t c = 0; c < 4; ++c) EXPECT_EQ(MemScrAttr(3, c), 0x1F);
        for (uint16_t c = 4; c < 9; ++c) EXPECT_EQ(MemScrAttr(3, c), 0x1E);
        // StartScreen zeroed the cells, so a zero attribute here shows that drawing stopped after
        // the ninth cell.
        EXPECT_EQ(MemScrAttr(3, 9), 0x00);
        // Hex digits in either case; a backslash without '@' is shown.
        ScrWriteText(nullptr, 4, 0, JustLeft, AttrNormal, "a\\@0fb\\@0Ac\\d");
        // An escape takes exactly two digits: the b after 0f and the c after 0A are drawn,
        // although both are hex digits themselves.
        EXPECT_EQ(RowText(4, 0, 5), "abc\\d");
        EXPECT_EQ(MemScrAttr(4, 0), 0x1E);
        EXPECT_EQ(MemScrAttr(4, 1), 0x00);   // type 15 means nothing: attribute 0
        EXPECT_EQ(MemScrAttr(4, 2), 0x00);
        // An escape cut short by the end of the text ends the drawing.
        EXPECT_EQ(ScrWriteText(nullptr, 5, 0, JustLeft, AttrHigh, "xy\\@0"), 5u);
        // The incomplete escape is counted in the result of 5 but leaves no cell: columns 2 to 4
        // keep their zeros.
        EXPECT_EQ(RowText(5, 0, 5), std::string("xy\0\0\0", 5));
        // A literal type draws in that attribute.
        ScrWriteText(nullptr, 6, 0, JustLeft, 0x4E00, "lit");
        EXPECT_EQ(MemScrAttr(6, 2), 0x4E);
    });
}

// The position is in client coordinates for a window and in screen coordinates otherwise, and just
// decides what it anchors. The wanted position is the screen cell of the first character drawn.
struct JustCase {
    bool inWindow;
    uint16_t row, col, just;
    const char* text;
    uint16_t wantRow, wantCol;
};

// A centred text starts at its anchor minus half its length, rounded down: "abcde" at 40 starts at
// 40 - 2 = 38. A right-justified text ends before its anchor: client column 10 is screen column
// 21, so "abc" starts at 18. The client types replace the column, the row or both by the middle of
// the area. A start left of the screen becomes screen column 0, even for a window whose client
// area begins at 11.
TEST(Text, Justification) {
    // The window: rows 4-13, columns 10-49 (client rows 5-12, columns 11-48).
    const JustCase cases[] = {
        {false, 2, 5, JustLeft, "abcdefghij", 2, 5},
        {false, 2, 5, JustRight, "abcdefghij", 2, 0},     // not -5
        {false, 2, 40, JustRight, "abcd", 2, 36},
        {false, 2, 40, JustCenter, "abcde", 2, 38},
        {false, 2, 1, JustCenter, "abcdefgh", 2, 0},
        {false, 2, 0, JustClientCenter, "abcd", 2, 38},
        {false, 0, 7, JustClientMiddle, "abcd", 12, 5},
        {false, 0, 0, JustClientBoth, "abcde", 12, 38},
        {true, 1, 2, JustLeft, "abc", 6, 13},
        {true, 1, 10, JustRight, "abc", 6, 18},
        {true, 1, 10, JustCenter, "abcd", 6, 19},
        {true, 1, 0, JustClientCenter, "abcd", 6, 28},    // 11 + 19 - 2
        {true, 0, 3, JustClientMiddle, "ab", 9, 13},      // 5 + 4, 11 + 3 - 1
        {true, 0, 0, JustClientBoth, "abc", 9, 29},
        {true, 0, 0, JustRight, "abcdefghijklmnopqrstuvwxyz", 5, 0},   // 11 - 26 < 0
    };
    for (const JustCase& t : cases) {
        InChild([&] {
            StartScreen(25, true);
            Window* w = ScrCreateWindow(4, 10, 10, 40, nullptr);
            // The middle row depends on this height: client row 5 plus 8 / 2 is row 9.
            w->uClientHeight = 8;
            ScrWriteText(t.inWindow ? w : nullptr, t.row, t.col, t.just, AttrHigh, t.text);
            uint16_t n = uint16_t(std::strlen(t.text));
            EXPECT_EQ(RowText(t.wantRow, t.wantCol, n), t.text) << t.text << " just " << t.just;
            EXPECT_EQ(MemScrAttr(t.wantRow, t.wantCol), 0x1F);
        });
    }
}

TEST(Text, LengthLimits) {
    InChild([] {
        StartScreen(25, true);
        std::string text;
        for (int i = 0; i < 300; ++i) text += char('A' + i % 26);
        EXPECT_EQ(ScrWriteText(nullptr, 0, 0, JustLeft, AttrNormal, text.c_str()), 300u);
        // 131 characters: row 0 and 51 of row 1.
        EXPECT_EQ(MemScrRowText(0), text.substr(0, 80));
        EXPECT_EQ(RowText(1, 0, 51), text.substr(80, 51));
        EXPECT_EQ(MemScrChar(1, 51), 0);
        // The counted form caps the length at 255 and returns that, yet draws the same 131
        // characters: 80 on row 5 and 51 on row 6, the last one in column 50.
        EXPECT_EQ(ScrWriteTextN(nullptr, 5, 0, JustLeft, AttrNormal, text.c_str(), 1000), 255u);
        EXPECT_EQ(MemScrChar(6, 50), text[130]);
        EXPECT_EQ(MemScrChar(6, 51), 0);
        EXPECT_EQ(ScrWriteTextN(nullptr, 10, 0, JustLeft, AttrNormal, "short", 3), 3u);
        EXPECT_EQ(RowText(10, 0, 4), std::string("sho\0", 4));
        // The end of the string comes before the count of 9, so the result is 2.
        EXPECT_EQ(ScrWriteTextN(nullptr, 10, 0, JustLeft, AttrNormal, "ab", 9), 2u);
        EXPECT_EQ(ScrWriteRepeated(nullptr, 12, 10, JustLeft, AttrHigh, '*', 4), 4u);
        EXPECT_EQ(RowText(12, 9, 6), std::string("\0****\0", 6));
        // Repeated characters obey both limits too: 255 is returned and 131 cells are drawn.
        EXPECT_EQ(ScrWriteRepeated(nullptr, 14, 0, JustLeft, AttrHigh, '-', 70000), 255u);
        EXPECT_EQ(MemScrChar(15, 50), '-');
        EXPECT_EQ(MemScrChar(15, 51), 0);
        EXPECT_EQ(ScrWriteText(nullptr, 0, 0, JustLeft, AttrNormal, nullptr), 0u);
        EXPECT_EQ(ScrWriteTextN(nullptr, 0, 0, JustLeft, AttrNormal, nullptr, 5), 0u);
    });
}

TEST(Text, BadInputStaysOnTheScreen) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        std::string huge(100000, 'W');
        huge[500] = '\n';
        // Ten cells are left from column 70 of the last row. The rest of the text is dropped,
        // while the result still gives its full length.
        EXPECT_EQ(ScrWriteText(nullptr, 24, 70, JustLeft, AttrNormal, huge.c_str()), 100000u);
        EXPECT_EQ(ScrWriteText(nullptr, 0xFFFF, 0xFFFF, JustLeft, AttrNormal, huge.c_str()),
                  100000u);
        EXPECT_EQ(ScrWriteText(nullptr, 10, 0xFFFF, JustRight, AttrNormal, "xy"), 2u);
        Window* w = ScrCreateWindow(20, 70, 5, 10, nullptr);
        // The client area starts at row 21, and 21 + 0xFFF0 is 65541. Kept in 16 bits that would
        // be row 5, so the sum has to be wider for the text to stay off the upper rows.
        ScrWriteText(w, 0xFFF0, 0xFFF0, JustLeft, AttrNormal, "wraps?");
        ScrWriteWrapped(w, 0, 0, 0xFFFF, 7, JustLeft, AttrNormal, huge.c_str());
        ScrWriteWrapped(nullptr, 20, 0xFFF0, 0xFFFF, 0xFFFF, JustRight, AttrNormal, huge.c_str());
        // At width 1 this text needs about 100000 rows. The count stops at 0xFFFF instead of
        // wrapping round to a small number that would look valid.
        EXPECT_EQ(ScrWriteWrapped(ScrMeasureOnly, 0, 0, 1, 1, JustLeft, AttrNormal, huge.c_str()),
                  0xFFFF);   // more rows than a count can hold
        // The client size no longer agrees with the window, so the calls below must clip against
        // the screen and not rely on these fields.
        w->uClientWidth = 0xFFFF;
        w->uClientHeight = 0xFFFF;
        ScrClearWindow(w, '#', AttrNormal, 0);
        ScrWriteText(w, 0, 0, JustClientBoth, AttrNormal, huge.c_str());
        ScrWriteRepeated(w, 0, 0, JustRight, AttrNormal, 'x', 0xFFFFFFFFu);
        // Destroying the window puts back what it covered when it was created, including the W
        // cells of the first write on row 24. The order of these calls is why the check of the
        // last cell finds a W.
        ScrDestroyWindow(w);
        const std::vector<uint8_t> now = ModelBytes();
        size_t used = 25 * 80 * 2;
        EXPECT_TRUE(std::equal(now.begin() + used, now.end(), before.begin() + used));
        EXPECT_EQ(MemScrChar(24, 79), 'W');
        // Nothing wrapped around to the upper rows.
        EXPECT_TRUE(std::equal(now.begin(), now.begin() + 20 * 160, before.begin()));
    });
}

// The lines are the raw pieces of the text, with trailing spaces and escapes, and their number is
// the expected return value.
struct WrapCase {
    const char* text;
    uint16_t width;
    std::vector<std::string> lines;
};

// A line that does not hold the whole rest is cut after the last space within the width: "ab cdef"
// at 5 looks at "ab cd" and breaks after "ab ". Without a usable space it is cut at the width. A
// newline ends a line and is dropped, but at width 1 the "a" fills its line first, so the newline
// then yields an empty one.
TEST(Text, WordWrapCutsLines) {
    const WrapCase cases[] = {
        {"abc def ghi", 5, {"abc ", "def ", "ghi"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a\nb", 2, {"a", "b"}},
        {"a\nb", 5, {"a", "b"}},
        {"a\nb", 1, {"a", "", "b"}},
        {"one   two", 5, {"one  ", " two"}},   // spaces after a break begin the next line
        {"abcde", 5, {"abcde"}},             // exactly the width: one line
        {"ab cd", 5, {"ab cd"}},
        {"ab cdef", 5, {"ab ", "cdef"}},
        {" abcdef", 4, {" abc", "def"}},     // a space at position 0 is not a break
        {"a\n\nb\n", 3, {"a", "", "b"}},
        {"", 5, {}},
        {"\\@01a bcd", 6, {"\\@01a ", "bcd"}},   // escapes count toward the width
    };
    for (const WrapCase& t : cases) {
        InChild([&] {
            StartScreen(25, true);
            uint16_t n = ScrWriteWrapped(nullptr, 2, 10, 20, t.width, JustLeft, AttrNormal, t.text);
            EXPECT_EQ(n, t.lines.size()) << t.text;
            // Measuring counts the lines of the whole text: the row limit of 1 does not cut the
            // result.
            EXPECT_EQ(ScrWriteWrapped(ScrMeasureOnly, 2, 10, 1, t.width, JustLeft, AttrNormal,
                                      t.text),
                      t.lines.size());
            for (size_t i = 0; i < t.lines.size(); ++i) {
                std::string want;
                for (size_t k = 0; k < t.lines[i].size(); ++k) {
                    if (t.lines[i].compare(k, 2, "\\@") == 0) {
                        // An escape is four characters; the loop's own increment skips the last
                        // one.
                        k += 3;
                        continue;
                    }
                    want += t.lines[i][k];
                }
                std::string got = RowText(uint16_t(2 + i), 10, 12);
                // Cells not written are zero, so the first zero marks the end of the drawn line.
                got = got.substr(0, got.find('\0'));
                EXPECT_EQ(got, want) << t.text << " line " << i;
            }
        });
    }
}

TEST(Text, WrapLimitsRowsAndMeasures) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        const char* text = "aa bb cc dd ee ff gg hh ii jj kk ll";   // 12 rows at width 3
        EXPECT_EQ(ScrWriteWrapped(ScrMeasureOnly, 0, 0, 3, 3, JustLeft, AttrNormal, text), 12);
        // A row limit of 0 gives 0 even when measuring, whereas the limit of 3 above still reports
        // all 12 rows.
        EXPECT_EQ(ScrWriteWrapped(ScrMeasureOnly, 0, 0, 0, 3, JustLeft, AttrNormal, text), 0);
        EXPECT_TRUE(ModelBytes() == before);   // measuring draws nothing
        EXPECT_EQ(ScrWriteWrapped(nullptr, 0, 0, 0, 3, JustLeft, AttrNormal, text), 0);
        EXPECT_TRUE(ModelBytes() == before);
        EXPECT_EQ(ScrWriteWrapped(nullptr, 5, 0, 3, 3, JustLeft, AttrNormal, text), 3);
        // Rows 5, 6 and 7 are used, and the third line keeps its trailing space.
        EXPECT_EQ(RowText(7, 0, 3), "cc ");
        EXPECT_EQ(MemScrChar(8, 0), before[8 * 160]);
    });
}

// The anchor is derived from the column and the wrap width. With width 5 the lines are "abc " and
// "defg", four characters each, so right justification starts at 15 - 4 = 11 and centring at 12 -
// 2 = 10. With JustClientMiddle both lines land on the same cells, and "defg" remains because it
// is drawn last.
TEST(Text, WrapAnchorsByJustification) {
    struct Case {
        uint16_t just;
        uint16_t row;   // where the second line lands
        uint16_t col;   // where "defg" starts
    };
    const Case cases[] = {
        {JustLeft, 3, 10},
        {JustRight, 3, 11},           // ends before 10 + 5
        {JustCenter, 3, 10},          // centred on 10 + 5 / 2
        {JustClientCenter, 3, 38},    // centred on 40
        {JustClientMiddle, 12, 8},    // centred on 10, every line on row 12
    };
    for (const Case& t : cases) {
        InChild([&] {
            StartScreen(25, true);
            EXPECT_EQ(ScrWriteWrapped(nullptr, 2, 10, 5, 10, t.just, AttrNormal, "abc defg"), 1);
            EXPECT_EQ(ScrWriteWrapped(nullptr, 2, 10, 5, 5, t.just, AttrNormal, "abc defg"), 2);
            EXPECT_EQ(RowText(t.row, t.col, 4), "defg") << "just " << t.just;
        });
    }
}

// The third argument goes to the low nibble and the fourth to the high one, so 3 and 4 make 0x43.
// Setting and getting return 0 on success and 1 for a bad index. Index -1 is accepted by the
// setter but refused by the getter.
TEST(Text, SetAndGetColour) {
    InChild([] {
        StartScreen(25, true);
        Window* w = ScrCreateWindow(0, 0, 5, 5, nullptr);
        uint8_t lo = 0, hi = 0;
        EXPECT_EQ(ScrSetColor(w, 2, 0x3, 0x4), 0);
        EXPECT_EQ(w->cColors.b[2], 0x43);
        EXPECT_EQ(ScrColors.b[2], 0x51);   // the global set is apart
        EXPECT_EQ(ScrGetColor(w, 2, &lo, &hi), 0);
        EXPECT_EQ(lo, 0x3);
        EXPECT_EQ(hi, 0x4);
        EXPECT_EQ(ScrSetColor(nullptr, 0, 0x2, 0x6), 0);
        EXPECT_EQ(ScrColors.b[0], 0x62);
        EXPECT_EQ(ScrSetColor(w, -1, 0, 0), 0);   // copy of the global set
        EXPECT_EQ(w->cColors.b[0], 0x62);
        EXPECT_EQ(w->cColors.b[2], 0x51);
        // With no window there is nothing to copy into: the call succeeds and the global byte 0
        // stays 0x62, as the window created below shows.
        EXPECT_EQ(ScrSetColor(nullptr, -1, 0, 0), 0);
        EXPECT_EQ(ScrSetColor(w, 4, 0, 0), 1);
        EXPECT_EQ(ScrSetColor(w, -2, 0, 0), 1);
        EXPECT_EQ(ScrGetColor(w, -1, &lo, &hi), 1);
        EXPECT_EQ(ScrGetColor(nullptr, 4, &lo, &hi), 1);
        Window* later = ScrCreateWindow(6, 6, 5, 5, nullptr);
        EXPECT_EQ(later->cColors.b[0], 0x62);
    });
}

}  // namespace
