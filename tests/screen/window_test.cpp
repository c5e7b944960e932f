// Windows: placement, saved cells, shadow, frame, title, thumb, moving.
#include "lib/Mem1/mem1.h"
#include "tests/screen/screen_fixture.h"

namespace {

// The position is half the free space, rounded down: (25 - 6) / 2 = 9 and (80 - 40) / 2 = 20. The
// frame takes one cell on each side, leaving a client area of 4 by 38. The shadow lies one row
// down and one column right, on row 15 and column 60.
TEST(Window, CentredWindowDrawsBlankFramedAndShadowed) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        Window* w = ScrCreateCentered(6, 40, nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->uRow, 9);
        EXPECT_EQ(w->uCol, 20);
        EXPECT_EQ(w->uClientRow, 10);
        EXPECT_EQ(w->uClientCol, 21);
        EXPECT_EQ(w->uClientHeight, 4);
        EXPECT_EQ(w->uClientWidth, 38);
        EXPECT_EQ(w->pfnPaint, ScrDefaultPaint);
        EXPECT_EQ(w->iSelected, -1);
        EXPECT_EQ(MemScrChar(9, 20), 0xC9);
        EXPECT_EQ(MemScrChar(9, 59), 0xBB);
        EXPECT_EQ(MemScrChar(14, 20), 0xC8);
        EXPECT_EQ(MemScrChar(14, 59), 0xBC);
        EXPECT_EQ(MemScrChar(9, 30), 0xCD);
        EXPECT_EQ(MemScrChar(12, 20), 0xBA);
        EXPECT_EQ(MemScrAttr(9, 20), 0x1E);
        for (uint16_t r = 10; r < 14; ++r)
            for (uint16_t c = 21; c < 59; ++c) {
                EXPECT_EQ(MemScrChar(r, c), ' ');
                EXPECT_EQ(MemScrAttr(r, c), 0x1E);
            }
        // Returns the character byte the pattern had there: the shadow changes the attribute and
        // leaves the character readable.
        auto under = [&](uint16_t r, uint16_t c) { return before[(r * 80 + c) * 2]; };
        for (uint16_t c = 21; c <= 60; ++c) {
            EXPECT_EQ(MemScrChar(15, c), under(15, c)) << c;
            EXPECT_EQ(MemScrAttr(15, c), 0x07) << c;
        }
        // The shadow starts one column in, so this cell is outside it. The check can tell, because
        // the pattern uses attributes 0x20 to 0x26 and not 0x07.
        EXPECT_NE(MemScrAttr(15, 20), 0x07);
        for (uint16_t r = 10; r <= 14; ++r) {
            EXPECT_EQ(MemScrChar(r, 60), under(r, 60));
            EXPECT_EQ(MemScrAttr(r, 60), 0x07);
        }
        EXPECT_NE(MemScrAttr(9, 60), 0x07);
        // The result is null, so a caller can assign it to its window pointer.
        EXPECT_EQ(ScrDestroyWindow(w), nullptr);
        EXPECT_TRUE(ModelBytes() == before);
    });
}

// The first four numbers are the request, the last four the window that results from it.
struct Placement {
    uint16_t row, col, height, width;
    uint16_t wantRow, wantCol, wantHeight, wantWidth;
};

// The size is cut to the screen first, then the position is moved back until the window fits.
// Height 6 at row 22 would end at 28, so the row becomes 25 - 6 = 19. A 30 by 90 request at (5, 5)
// becomes 25 by 80 and can then only sit at (0, 0). Sums such as 0xFFFF + 0xFFFF must not be cut
// to 16 bits, or a far position would seem to fit.
TEST(Window, PlacementIsClampedToTheScreen) {
    const Placement cases[] = {
        {22, 0, 6, 10, 19, 0, 6, 10},           // moved up to end at the bottom
        {0, 75, 3, 10, 0, 70, 3, 10},           // moved left
        {0, 0, 30, 90, 0, 0, 25, 80},           // cut to the screen
        {5, 5, 30, 90, 0, 0, 25, 80},
        {60000, 60000, 3, 3, 22, 77, 3, 3},     // far past the edges
        {0, 0, 0, 0, 0, 0, 0, 0},               // empty
        {24, 79, 1, 1, 24, 79, 1, 1},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 25, 80},
    };
    for (const Placement& p : cases) {
        InChild([&] {
            StartScreen(25, true);
            FillPattern();
            const std::vector<uint8_t> before = ModelBytes();
            Window* w = ScrCreateWindow(p.row, p.col, p.height, p.width, nullptr);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->uRow, p.wantRow);
            EXPECT_EQ(w->uCol, p.wantCol);
            EXPECT_EQ(w->uHeight, p.wantHeight);
            EXPECT_EQ(w->uWidth, p.wantWidth);
            // Guards small windows: taking two border cells from a height of 0 or 1 would wrap a
            // 16-bit field to 65534 or 65535.
            EXPECT_LE(w->uClientHeight, w->uHeight);
            EXPECT_LE(w->uClientWidth, w->uWidth);
            // Everything a window can draw on itself stays on the screen.
            ScrClearWindow(w, 'x', AttrHigh, 0);
            ScrDrawThumb(w, 0, 1);
            ScrDrawShadow(w);
            std::vector<uint8_t> now = ModelBytes();
            size_t used = 25 * 80 * 2;
            // The rows past the screen hold the sentinel, so a write beyond the last cell shows
            // here even though it would not be visible.
            EXPECT_TRUE(std::equal(now.begin() + used, now.end(), before.begin() + used));
            ScrDestroyWindow(w);
            EXPECT_TRUE(ModelBytes() == before);
        });
    }
}

// Creation puts the window on the screen but its shadow may still fall outside: at column 70 with
// width 10 the shadow column is 80, and at row 19 with height 6 the shadow row is 25. The last two
// cases lose both parts, and the first keeps its column at 30.
TEST(Window, ShadowOutsideTheScreenIsNeitherSavedNorDrawn) {
    // Bottom edge: the shadow row would be row 25; right edge: column 80,
    // which must not spill into column 0 of the next row.
    const Placement cases[] = {
        {22, 10, 6, 20, 19, 10, 6, 20},
        {3, 75, 5, 10, 3, 70, 5, 10},
        {30, 70, 4, 10, 21, 70, 4, 10},
        {0, 0, 25, 80, 0, 0, 25, 80},
    };
    for (const Placement& p : cases) {
        InChild([&] {
            StartScreen(25, true);
            FillPattern();
            const std::vector<uint8_t> before = ModelBytes();
            Window* w = ScrCreateWindow(p.row, p.col, p.height, p.width, nullptr);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->uRow, p.wantRow);
            EXPECT_EQ(w->uCol, p.wantCol);
            std::vector<uint8_t> now = ModelBytes();
            // Only cells of the window and its on-screen shadow changed.
            for (uint32_t r = 0; r < 250; ++r)
                for (uint32_t c = 0; c < 80; ++c) {
                    // The scan goes on past row 24 into the unused rows, so a shadow drawn on row
                    // 25 counts as a stray write.
                    size_t at = (r * 80 + c) * 2;
                    bool inside = r >= w->uRow && r < uint32_t(w->uRow + w->uHeight) &&
                                  c >= w->uCol && c < uint32_t(w->uCol + w->uWidth);
                    // The shadow is the row below, from one column after the left edge through the
                    // column past the right edge, and that same column from one row after the top.
                    // Anything on row 25 or later is not accepted as shadow.
                    bool shadow = r < 25 &&
                                  ((r == uint32_t(w->uRow + w->uHeight) && c > w->uCol &&
                                    c <= uint32_t(w->uCol + w->uWidth)) ||
                                   (c == uint32_t(w->uCol + w->uWidth) && r > w->uRow &&
                                    r < uint32_t(w->uRow + w->uHeight)));
                    if (!inside && !shadow) {
                        // Stops at the first wrong cell; one stray write could otherwise report
                        // thousands.
                        ASSERT_EQ(now[at], before[at]) << r << "," << c;
                        ASSERT_EQ(now[at + 1], before[at + 1]) << r << "," << c;
                    }
                }
            // Cells left of the window changed while it is open keep their new
            // contents: a window at the right edge saved nothing past it.
            std::vector<uint8_t> want = before;
            // The full-screen window covers column 0 itself, so the marks would be overwritten
            // when it closes. In the other cases column 0 belongs neither to the window nor to its
            // shadow.
            if (w->uCol > 0) {
                for (uint16_t r = 0; r < 25; ++r) {
                    // Column 80 of one row is column 0 of the next. Had the window saved that
                    // cell, closing it would replace the Z with the old contents.
                    ScrWriteText(nullptr, r, 0, JustLeft, 0x4100, "Z");
                    want[r * 160] = 'Z';
                    want[r * 160 + 1] = 0x41;
                }
            }
            ScrDestroyWindow(w);
            EXPECT_TRUE(ModelBytes() == want);
        });
    }
}

// Windows have to close in the reverse order of creation, because each saved the cells as the
// earlier ones had left them. Moving b in between must also exchange its saved cells, or closing
// it would restore the wrong place.
TEST(Window, NestedWindowsRestoreTheScreenExactly) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        Window* a = ScrCreateWindow(2, 3, 15, 50, nullptr);
        a->pszTitle = " First ";
        ScrDrawFrame(a);
        Window* b = ScrCreateCentered(10, 60, nullptr);
        b->pszFooter = "\\@01<Esc>\\@00 closes";
        ScrDrawFrame(b);
        ScrWriteWrapped(b, 0, 0, 8, 58, JustLeft, AttrHigh, "words and more words to wrap");
        EXPECT_EQ(ScrMoveWindow(b, 1, 1), 1);
        // Is placed at row 17, column 60, so its shadow would need row 25 and column 80, and there
        // is nothing for ScrDrawShadow to draw.
        Window* c = ScrCreateWindow(20, 70, 8, 20, nullptr);   // at the corner
        c->cShadowChar = '%';
        ScrDrawShadow(c);
        ScrDestroyWindow(c);
        ScrDestroyWindow(b);
        ScrDestroyWindow(a);
        EXPECT_TRUE(ModelBytes() == before);
    });
}

// Unlike creation, which adjusts the position, a move that does not fit together with its shadow
// returns 0 and changes nothing. With width 10, column 69 puts the shadow on column 79, the last
// one. With height 5, row 20 would put it on row 25, while 19 puts it on row 24.
TEST(Window, MoveCarriesContentsAndRefusesTheEdges) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        Window* w = ScrCreateWindow(2, 2, 5, 10, nullptr);
        ScrWriteText(w, 1, 1, JustLeft, AttrHigh, "Hi");
        const std::vector<uint8_t> drawn = ModelBytes();
        // The shadow column must stay on the screen: 70 is refused, 69 fits.
        EXPECT_EQ(ScrMoveWindow(w, 2, 70), 0);
        EXPECT_EQ(ScrMoveWindow(w, 20, 2), 0);
        EXPECT_EQ(ScrMoveWindow(nullptr, 1, 1), 0);
        EXPECT_TRUE(ModelBytes() == drawn);
        EXPECT_EQ(ScrMoveWindow(w, 19, 69), 1);
        EXPECT_EQ(w->uRow, 19);
        EXPECT_EQ(w->uCol, 69);
        EXPECT_EQ(w->uClientRow, 20);
        EXPECT_EQ(w->uClientCol, 70);
        // The text was written at client (1, 1), and the client area now starts at (20, 70).
        EXPECT_EQ(RowText(21, 71, 2), "Hi");
        EXPECT_EQ(MemScrAttr(24, 79), 0x07);   // shadow corner at the new place
        // The old place shows what it showed before.
        for (uint16_t r = 2; r < 8; ++r)
            for (uint16_t c = 2; c < 13; ++c)
                EXPECT_EQ(MemScrAttr(r, c), before[(r * 80 + c) * 2 + 1]);
        // The cells saved at the new place must go back now; those of the old place were already
        // restored by the move.
        ScrDestroyWindow(w);
        EXPECT_TRUE(ModelBytes() == before);
    });
}

TEST(Window, ClearingTheClientLeavesDecorations) {
    InChild([] {
        StartScreen(25, true);
        Window* w = ScrCreateWindow(3, 3, 12, 30, nullptr);
        w->pszTitle = "Title";
        // Fifty items exceed the ten client rows, which is what makes a thumb appear.
        w->uItemCount = 50;
        w->bThumb = 1;
        // The last argument asks for the decorations as well; with 0, as below, only the client
        // area is filled.
        ScrClearWindow(w, ' ', AttrNormal, 1);
        const std::vector<uint8_t> drawn = ModelBytes();
        ScrClearWindow(w, '.', AttrHigh, 0);
        const std::vector<uint8_t> now = ModelBytes();
        for (uint16_t r = 0; r < 25; ++r)
            for (uint16_t c = 0; c < 80; ++c) {
                // The window covers rows 3 to 14 and columns 3 to 32, so without the frame rows 4
                // to 13 and columns 4 to 31 remain. All other cells, title and shadow included,
                // must keep their contents.
                bool client = r >= 4 && r < 14 && c >= 4 && c < 32;
                size_t at = (r * 80 + c) * 2;
                if (client) {
                    EXPECT_EQ(now[at], '.');
                    EXPECT_EQ(now[at + 1], 0x1F);
                } else {
                    EXPECT_EQ(now[at], drawn[at]);
                    EXPECT_EQ(now[at + 1], drawn[at + 1]);
                }
            }
        // The thumb sits in the right border, column 32, and the second clear must leave it there.
        EXPECT_EQ(MemScrChar(4, 32), 0xD7);   // thumb at the top
    });
}

// Without a window the whole screen is the area: blank inside, with frame corners in its first and
// last cells. The attribute 0x07 comes from the global monochrome set.
TEST(Window, ClearingTheNullWindowClearsTheScreenAndFramesIt) {
    InChild([] {
        StartScreen(25, false);
        FillPattern();
        ScrClearWindow(nullptr, ' ', AttrNormal, 1);
        EXPECT_EQ(MemScrChar(0, 0), 0xC9);
        EXPECT_EQ(MemScrChar(24, 79), 0xBC);
        EXPECT_EQ(MemScrChar(12, 40), ' ');
        EXPECT_EQ(MemScrAttr(12, 40), 0x07);
    });
}

struct ThumbCase {
    uint32_t items, top;
    int wantRow;   // client row, -1 for no thumb
};

// The last possible top is the item count less the ten visible rows, and it maps to client row 9:
// 90 of 100 items, but also 1 of 11. Halfway, at 45 of 100, the thumb is on row 4. For two billion
// items 10 * 1999999990 is about 2 * 10^10, above the 32-bit limit of 4294967295, so the product
// needs a wider type.
TEST(Window, ThumbRows) {
    const ThumbCase cases[] = {
        {5, 0, -1},     // everything fits
        {10, 0, -1},
        {100, 0, 0},
        {100, 90, 9},   // scrolled to the end: last client row
        {100, 45, 4},
        {11, 1, 9},
        // Long lists: the height times the top passes 32 bits.
        {100000, 99990, 9},
        {2000000000, 1999999990, 9},
        {2000000000, 999999995, 4},
    };
    for (const ThumbCase& t : cases) {
        InChild([&] {
            StartScreen(25, true);
            Window* w = ScrCreateWindow(2, 10, 12, 20, nullptr);   // 10 client rows
            w->uItemCount = t.items;
            // Taken before a thumb is drawn, so it shows the plain border that removal has to
            // bring back.
            const std::vector<uint8_t> before = ModelBytes();
            ScrDrawThumb(w, t.top, 1);
            for (uint16_t r = 0; r < 10; ++r) {
                uint8_t want = (t.wantRow == r) ? 0xD7 : 0xBA;
                // Client rows start at screen row 3, and column 29 is the right border: 10 + 20 -
                // 1.
                EXPECT_EQ(MemScrChar(uint16_t(3 + r), 29), want) << "items " << t.items;
                EXPECT_EQ(MemScrAttr(uint16_t(3 + r), 29), 0x1E);
            }
            if (t.wantRow < 0) {
                EXPECT_TRUE(ModelBytes() == before);
            }
            // With a last argument of 0 the border character replaces the thumb, or stays where
            // there was none.
            ScrDrawThumb(w, t.top, 0);
            EXPECT_TRUE(ModelBytes() == before);
            // The thumb is part of the border, so a window without one shows no thumb whatever its
            // item count.
            w->bBorder = 0;
            ScrDrawThumb(w, t.top, 1);
            EXPECT_TRUE(ModelBytes() == before);
        });
    }
}

struct TitleCase {
    uint16_t col, width;
    const char* title;
    uint16_t wantStart;
};

// The start is the window column plus half its width, less half the length of the raw string, all
// rounded down. The escaped title has 11 characters of which 3 are shown: 10 + 10 - 5 = 15, so it
// appears left of the true middle. For the 19-character title the start would be 0 + 5 - 9 = -4,
// and it becomes 0.
TEST(Window, TitleAndFooterAreCentredOnTheFrame) {
    const TitleCase cases[] = {
        {20, 40, "Help", 38},                   // 20 + 20 - 2
        {20, 41, "Abc", 39},                    // 20 + 20 - 1
        {0, 10, "A much longer title", 0},      // never left of column 0
        {30, 10, "Longer than it", 28},         // runs over the corners
        {10, 20, "\\@01K\\@00ey", 15},          // escapes counted: 10 + 10 - 5
    };
    for (const TitleCase& t : cases) {
        InChild([&] {
            StartScreen(25, true);
            Window* w = ScrCreateWindow(5, t.col, 6, t.width, nullptr);
            // Byte 1 holds the border foreground low and the title foreground high. On background
            // 1 the title gets 0x1C.
            ScrSetColor(w, 1, 0x0E, 0x0C);   // title red on the blue background
            w->pszTitle = t.title;
            w->pszFooter = t.title;
            ScrDrawFrame(w);
            std::string shown;
            // Drops the four-character escapes to get the text as it should appear on the screen.
            for (const char* p = t.title; *p;) {
                if (p[0] == '\\' && p[1] == '@') {
                    p += 4;
                    continue;
                }
                shown += *p++;
            }
            EXPECT_EQ(RowText(5, t.wantStart, uint16_t(shown.size())), shown) << t.title;
            // Row 10 is the bottom border, 5 + 6 - 1; the footer follows the same rule as the
            // title.
            EXPECT_EQ(RowText(10, t.wantStart, uint16_t(shown.size())), shown) << t.title;
            // An escape sets its own attribute type, so the title colour is checked just for plain
            // titles.
            if (std::strchr(t.title, '\\') == nullptr) {
                EXPECT_EQ(MemScrAttr(5, t.wantStart), 0x1C);
            }
        });
    }
}

// A set has exactly seven characters, in this order: top left, top right, bottom left, bottom
// right, horizontal, vertical, thumb. Other lengths return 1 and leave the set as it was. A window
// with its own set ignores the global one.
TEST(Window, FrameCharacters) {
    InChild([] {
        StartScreen(25, true);
        EXPECT_EQ(ScrSetFrameChars(nullptr, "abc"), 1);
        EXPECT_EQ(ScrSetFrameChars(nullptr, "12345678"), 1);
        // A char literal is used because 0xC9 as an int would not equal a char on platforms where
        // char is signed.
        EXPECT_EQ(ScrFrameChars[0], '\xC9');
        Window* w = ScrCreateWindow(1, 1, 4, 6, nullptr);
        EXPECT_EQ(ScrSetFrameChars(w, "+-*#=|T"), 0);
        ScrDrawFrame(w);
        EXPECT_EQ(RowText(1, 1, 6), "+====-");
        EXPECT_EQ(RowText(2, 1, 1), "|");
        EXPECT_EQ(RowText(4, 1, 6), "*====#");
        // The argument is the window's current copy, so the new copy must be made before the old
        // one is released.
        EXPECT_EQ(ScrSetFrameChars(w, w->pszFrame), 0);   // its own copy again
        ScrDrawFrame(w);
        EXPECT_EQ(RowText(1, 1, 6), "+====-");
        EXPECT_EQ(ScrSetFrameChars(w, nullptr), 0);   // back to the global set
        ScrDrawFrame(w);
        EXPECT_EQ(MemScrChar(1, 1), 0xC9);
        // The window gave up its own set, so changing the global one alters its next frame.
        EXPECT_EQ(ScrSetFrameChars(nullptr, "ABCDEFG"), 0);
        ScrDrawFrame(w);
        EXPECT_EQ(RowText(1, 1, 6), "AEEEEB");
        // Null for the global set brings back the built-in characters.
        EXPECT_EQ(ScrSetFrameChars(nullptr, nullptr), 0);
        EXPECT_EQ(std::string(ScrFrameChars), "\xC9\xBB\xC8\xBC\xCD\xBA\xD7");
        EXPECT_EQ(ScrSetFrameChars(w, "+-*#=|T"), 0);
        ScrDestroyWindow(w);   // releases its own copy
    });
}

// Without saved cells a restore returns 0 and draws nothing, and closing the window leaves it on
// the screen. The calls at the end accept a null window.
TEST(Window, FreedSavedCellsRestoreNothing) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        Window* w = ScrCreateWindow(4, 4, 5, 20, nullptr);
        const std::vector<uint8_t> drawn = ModelBytes();
        ScrFreeSaved(w);
        EXPECT_EQ(w->pSaved, nullptr);
        EXPECT_EQ(ScrRestoreRect(w, 1), 0);
        EXPECT_EQ(ScrRestoreRect(nullptr, 1), 0);
        ScrSwapSaved(w, 1);   // keeps the new buffer, releases nothing
        EXPECT_NE(w->pSaved, nullptr);
        // The swap stored the window's own picture. Freeing it again returns the window to the
        // state with nothing to restore.
        ScrFreeSaved(w);
        EXPECT_EQ(ScrDestroyWindow(w), nullptr);
        EXPECT_TRUE(ModelBytes() == drawn);
        EXPECT_EQ(ScrDestroyWindow(nullptr), nullptr);
        ScrDrawShadow(nullptr);
        ScrDrawThumb(nullptr, 0, 1);
        ScrSwapSaved(nullptr, 1);
        ScrFreeSaved(nullptr);
    });
}

// A lasting window is the window ScrCreateWindow makes and draws, with
// nothing under it saved.
TEST(Window, ALastingWindowIsDrawnAlikeAndSavesNothing) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        Window* made = ScrCreateWindow(4, 70, 5, 20, nullptr);   // clamped to the screen
        const std::vector<uint8_t> drawn = ModelBytes();
        ScrDestroyWindow(made);
        // The pattern must be back first, so that both windows are drawn over equal cells and the
        // pictures can be compared.
        ASSERT_TRUE(ModelBytes() == before);
        Window* w = ScrCreateLasting(4, 70, 5, 20, nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(ModelBytes() == drawn);
        EXPECT_EQ(w->pSaved, nullptr);
        // Clamped like an ordinary window: 80 - 20 = 60.
        EXPECT_EQ(w->uCol, 60);
        EXPECT_EQ(w->uClientWidth, 18);
        EXPECT_EQ(w->bShadow, 1);
        EXPECT_EQ(w->pfnPaint, ScrDefaultPaint);
        EXPECT_EQ(ScrRestoreRect(w, 1), 0);
        EXPECT_EQ(ScrDestroyWindow(w), nullptr);
        EXPECT_TRUE(ModelBytes() == drawn);   // nothing to put back
    });
}

// With automatic clearing off a window is created and its background saved, but nothing is drawn
// until ScrClearWindow is called. The setting is global and is turned on again at once.
TEST(Window, AutoClearOffDrawsNothing) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        ScrSetAutoClear(0);
        Window* w = ScrCreateWindow(4, 4, 5, 20, nullptr);
        ScrSetAutoClear(1);
        EXPECT_TRUE(ModelBytes() == before);
        w->bShadow = 0;
        ScrClearWindow(w, ' ', AttrNormal, 1);
        // The first shadow cell would be row 4 + 5 = 9, column 4 + 1 = 5.
        EXPECT_EQ(MemScrAttr(9, 5), before[(9 * 80 + 5) * 2 + 1]);   // no shadow
        ScrDestroyWindow(w);   // the shadow place comes back anyway
        EXPECT_TRUE(ModelBytes() == before);
    });
}

// Client coordinates count from inside the frame, here (6, 11), and window coordinates from the
// corner, (5, 10). Client (2, 3) is therefore screen (8, 14).
TEST(Window, CursorAndCoordinates) {
    InChild([] {
        StartScreen(25, true);
        Window* w = ScrCreateWindow(5, 10, 6, 20, nullptr);
        ScrSetCursor(w, 2, 3);
        uint16_t r, c;
        bool visible;
        MemScrCursor(&r, &c, &visible);
        EXPECT_EQ(r, 8);
        EXPECT_EQ(c, 14);
        ScrGetCursor(w, &r, &c);
        EXPECT_EQ(r, 2);
        EXPECT_EQ(c, 3);
        ScrSetCursor(nullptr, 1, 2);
        ScrGetCursor(nullptr, &r, &c);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(c, 2);
        // The conversions change both values in place, and each call below continues from the
        // previous result: (1, 1) to (6, 11) and back, then to (7, 12) and back.
        r = 1, c = 1;
        ScrWinToScreen(w, &r, &c);
        EXPECT_EQ(r, 6);
        EXPECT_EQ(c, 11);
        ScrScreenToWin(w, &r, &c);
        EXPECT_EQ(r, 1);
        ScrClientToScreen(w, &r, &c);
        EXPECT_EQ(r, 7);
        EXPECT_EQ(c, 12);
        ScrScreenToClient(w, &r, &c);
        EXPECT_EQ(c, 1);
        // With a null window the coordinates already are screen coordinates and stay as they are.
        ScrWinToScreen(nullptr, &r, &c);
        ScrClientToScreen(nullptr, &r, &c);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(c, 1);
    });
}

// Allocation that fails from the nth call on.
int g_allocsLeft = 0;
MemAllocFn g_realAlloc = nullptr;
// Stands in for MemOps.pfnAlloc and lets g_allocsLeft calls through to the real allocator. With 1,
// the first call sees 1 and succeeds; the second sees 0 and gets null, as do all later ones until
// the counter is set again.
void* FailingAlloc(size_t size, const char* module, unsigned line) {
    if (g_allocsLeft-- <= 0) return nullptr;
    return g_realAlloc(size, module, line);
}

TEST(Window, FailedAllocationsDoNotCrash) {
    InChild([] {
        StartScreen(25, true);
        FillPattern();
        const std::vector<uint8_t> before = ModelBytes();
        // The real function must be stored before the hook is installed; the other way round
        // FailingAlloc would call itself.
        g_realAlloc = MemOps.pfnAlloc;
        MemOps.pfnAlloc = FailingAlloc;
        g_allocsLeft = 0;   // no record
        EXPECT_EQ(ScrCreateWindow(2, 2, 5, 10, nullptr), nullptr);
        EXPECT_TRUE(ModelBytes() == before);
        // The record is allocated first and the saved cells second, so one successful call gives a
        // window that cannot restore its background.
        g_allocsLeft = 1;   // a record but no saved cells
        Window* w = ScrCreateWindow(2, 2, 5, 10, nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pSaved, nullptr);
        EXPECT_EQ(MemScrChar(2, 2), 0xC9);   // drawn all the same
        // The counter is used up, so the move has to work without saved cells or a new buffer.
        EXPECT_EQ(ScrMoveWindow(w, 10, 10), 1);
        ScrDestroyWindow(w);
        MemOps.pfnAlloc = g_realAlloc;
    });
}

}  // namespace
