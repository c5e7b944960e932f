// Selection lists: navigation keys, scrolling with only the exposed items
// repainted, pulling the list back after it shrank, and the pop-up choice.
#include <string>
#include <vector>

#include "tests/dialogs/dialogs_fixture.h"

namespace {

// Owns the characters that g_items points to, so it must stay unchanged for as long as a window
// shows the list.
std::vector<std::string> g_texts;
std::vector<const char*> g_items;
// Paint calls since the last reset; the tests use it to tell a partial repaint from a full one.
unsigned g_paints = 0;

// Stands in for the default paint routine of a window: counts the call and passes its result on,
// so what appears on the screen is the same.
uint16_t CountingPaint(Window* w, uint32_t item, uint16_t row) {
    ++g_paints;
    return ScrDefaultPaint(w, item, row);
}

void MakeItems(int n) {
    g_texts.clear();
    g_items.clear();
    // All texts are made before the first pointer is taken, because a growing vector moves its
    // strings and would leave earlier c_str() pointers dangling.
    for (int i = 0; i < n; ++i) g_texts.push_back("Item " + std::to_string(i));
    for (const std::string& s : g_texts) g_items.push_back(s.c_str());
    // Ends the array for PopupChoice, which is given no count.
    g_items.push_back(nullptr);
}

// A framed list of n items with a client area of 10 rows and 20 columns at
// screen row 1, column 1.
Window* MakeList(int n, int32_t selected, uint32_t top) {
    MakeItems(n);
    // The frame takes one cell on each side, so 12 by 22 leaves the 10 by 20 client area.
    Window* w = ScrCreateWindow(0, 0, 12, 22, CountingPaint);
    w->ppszItems = g_items.data();
    w->uItemCount = uint32_t(n);
    w->iSelected = selected;
    w->uTop = top;
    w->bThumb = 1;
    // Draws the starting state, since the fields above were set directly; the counter is cleared
    // afterwards so that a test sees just the paints it causes itself.
    ScrPaintItem(w, PaintAllClear);
    g_paints = 0;
    return w;
}

// The client area shows items uTop.. with the bar on the selection only.
void ExpectShown(const Window* w) {
    // Compares text and colour of each client row with what uTop, uItemCount and iSelected say. It
    // reads the window's fields anew, so it can be called after any step of a test.
    uint8_t normal = ScrAttr(nullptr, AttrNormal), select = ScrAttr(nullptr, AttrSelect);
    for (uint16_t r = 0; r < w->uClientHeight; ++r) {
        unsigned i = w->uTop + r;
        // Rows past the last item are expected to be blank.
        std::string expect = i < w->uItemCount ? g_texts[i] : "";
        expect.resize(w->uClientWidth, ' ');
        uint16_t sr = uint16_t(w->uClientRow + r);
        EXPECT_EQ(RowText(sr, w->uClientCol, w->uClientWidth), expect) << "client row " << r;
        uint8_t attr = int(i) == w->iSelected ? select : normal;
        // Checking the first and the last column shows that the bar spans the whole width.
        EXPECT_EQ(MemScrAttr(sr, w->uClientCol), attr) << "client row " << r;
        EXPECT_EQ(MemScrAttr(sr, uint16_t(w->uClientCol + w->uClientWidth - 1)), attr);
    }
}

// With 30 items and 10 rows the top can be at most 20. PgDn moves bar and view by ten, so 5 with
// top 0 becomes 15 with top 10; Ctrl-End also goes ten items on but scrolls just enough, to 15 - 9
// = 6. Ctrl-Down and Ctrl-Up go to the last and first visible item, 19 and 10 for a top of 10. A
// move past the end is cut: PgDn from 25 stops at 29.
TEST(ListKey, MovesTheBarAndTheView) {
    struct Case {
        int selected;
        uint16_t top;
        KeyCode key;
        int expectSelected;
        uint16_t expectTop;
        size_t tones;
    };
    const Case cases[] = {
        {0, 0, KeyPgDn, 10, 10, 0},
        {0, 0, KeyEnd, 29, 20, 0},
        {29, 20, KeyDown, 29, 20, 1},
        {5, 0, KeyCtrlEnd, 15, 6, 0},
        {5, 0, KeyPgDn, 15, 10, 0},
        {12, 10, KeyCtrlDown, 19, 10, 0},
        {12, 10, KeyCtrlUp, 10, 10, 0},
        {0, 0, KeyHome, 0, 0, 0},
        {0, 0, KeyUp, 0, 0, 1},
        {0, 0, KeyPgUp, 0, 0, 1},
        {0, 0, KeyCtrlHome, 0, 0, 1},
        {15, 10, KeyPgUp, 5, 0, 0},
        {3, 0, KeyCtrlHome, 0, 0, 0},
        {25, 20, KeyCtrlHome, 15, 15, 0},
        {10, 10, KeyUp, 9, 9, 0},
        {19, 10, KeyDown, 20, 11, 0},
        {25, 20, KeyPgDn, 29, 20, 0},
        {25, 20, KeyHome, 0, 0, 0},
        // Without a selection the keys only scroll.
        {-1, 0, KeyDown, -1, 1, 0},
        {-1, 20, KeyDown, -1, 20, 1},
        {-1, 0, KeyPgDn, -1, 10, 0},
        {-1, 15, KeyPgDn, -1, 20, 0},
        {-1, 0, KeyEnd, -1, 20, 0},
        {-1, 5, KeyHome, -1, 0, 0},
        {-1, 5, KeyCtrlUp, -1, 5, 1},
        {-1, 5, KeyCtrlDown, -1, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " top " << c.top
                                        << " key " << c.key);
        InChild([&] {
            StartScreen();
            Window* w = MakeList(30, c.selected, c.top);
            // A key that the list understands counts as taken even if nothing can move; the tone
            // of 123 is then the sole effect.
            EXPECT_EQ(ScrListKey(w, c.key), 1);
            EXPECT_EQ(w->iSelected, c.expectSelected);
            EXPECT_EQ(w->uTop, c.expectTop);
            EXPECT_EQ(TonesOf(123), c.tones);
            ExpectShown(w);
        });
    }
}

// A list longer than 16 bits count: every item is reached, shown with the
// bar where it belongs, and the thumb placed for it.
TEST(ListKey, LongListsReachEveryItem) {
    // The cases step over 32767 and 65535, where a 16-bit index would turn negative or wrap. The
    // highest top is 100000 - 10 = 99990.
    constexpr int kItems = 100000;
    struct Case {
        int32_t selected;
        uint32_t top;
        KeyCode key;
        int32_t expectSelected;
        uint32_t expectTop;
    };
    const Case cases[] = {
        {0, 0, KeyEnd, 99999, 99990},
        {32766, 32757, KeyDown, 32767, 32758},
        {32767, 32758, KeyDown, 32768, 32759},
        {65535, 65526, KeyDown, 65536, 65527},
        {32760, 32755, KeyPgDn, 32770, 32765},
        {99999, 99990, KeyPgUp, 99989, 99980},
        {65536, 65536, KeyUp, 65535, 65535},
        {99999, 99990, KeyHome, 0, 0},
        {-1, 0, KeyEnd, -1, 99990},
        {-1, 65530, KeyPgDn, -1, 65540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " top " << c.top
                                        << " key " << c.key);
        InChild([&] {
            StartScreen();
            Window* w = MakeList(kItems, c.selected, c.top);
            EXPECT_EQ(ScrListKey(w, c.key), 1);
            EXPECT_EQ(w->iSelected, c.expectSelected);
            EXPECT_EQ(w->uTop, c.expectTop);
            EXPECT_TRUE(MemScrTones().empty());
            ExpectShown(w);
            // The thumb's place is the top's share of its range, scaled to rows 0 to 9 and rounded
            // down: a top of 32758 gives 9 * 32758 / 99990 = 2, and 99990 gives 9. The thumb is
            // drawn as 0xD7 in the right frame column, whose other cells stay 0xBA.
            const uint16_t thumbRow =
                uint16_t(w->uClientRow + uint64_t(w->uClientHeight - 1) * w->uTop / (kItems - 10));
            for (uint16_t r = w->uClientRow; r < w->uClientRow + w->uClientHeight; ++r)
                EXPECT_EQ(MemScrChar(r, uint16_t(w->uCol + w->uWidth - 1)), r == thumbRow ? 0xD7 : 0xBA)
                    << "frame row " << r;
        });
    }
    // A click selects the item under it, far down the list.
    InChild([] {
        StartScreen();
        Window* w = MakeList(kItems, 70000, 69995);
        MouseEvent ev{};
        ev.kind = MousePress;
        ev.clicks = 1;
        // Client row 8 under a top of 69995 is item 70003.
        ev.row = uint16_t(w->uClientRow + 8);
        ev.col = w->uClientCol;
        EXPECT_EQ(ScrListMouse(w, ev), 1);
        EXPECT_EQ(w->iSelected, 70003);
        ExpectShown(w);
    });
}

// A return of 0 tells the caller that the key is still free for other use, so the list must
// neither repaint nor sound a tone for it.
TEST(ListKey, OtherKeysAndEmptyListsAreNotTaken) {
    InChild([] {
        StartScreen();
        Window* w = MakeList(30, 4, 0);
        EXPECT_EQ(ScrListKey(w, 'a'), 0);
        EXPECT_EQ(ScrListKey(w, KeyLeft), 0);
        EXPECT_EQ(w->iSelected, 4);
        EXPECT_EQ(g_paints, 0u);
        // The item array is still filled here; the count alone makes the list empty.
        w->uItemCount = 0;
        EXPECT_EQ(ScrListKey(w, KeyDown), 0);
        EXPECT_EQ(ScrListKey(nullptr, KeyDown), 0);
        EXPECT_TRUE(MemScrTones().empty());
    });
}

// Scrolling by less than a page keeps the rows that are still visible and paints just the new
// ones: 3 items for a step of 3. A step of a page or more paints all ten. Steps are cut at both
// ends, so 18 + 5 stops at 20 and paints 2, and 20 - 25 stops at 0.
TEST(ScrollList, RepaintsOnlyTheExposedItems) {
    struct Case {
        uint16_t top, n;
        bool forward;
        uint16_t expectTop;
        unsigned paints;
    };
    const Case cases[] = {
        {0, 3, true, 3, 3},
        {10, 3, false, 7, 3},
        {0, 15, true, 15, 10},
        {20, 25, false, 0, 10},
        {18, 5, true, 20, 2},   // cut at the last useful top
        {20, 1, true, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " n " << c.n);
        InChild([&] {
            StartScreen();
            Window* w = MakeList(30, -1, c.top);
            ScrScrollList(w, c.n, c.forward);
            EXPECT_EQ(w->uTop, c.expectTop);
            EXPECT_EQ(g_paints, c.paints);
            ExpectShown(w);
            // The thumb follows the top: first client row at 0, last at the end.
            uint16_t thumbRow = uint16_t(w->uClientRow + (w->uClientHeight - 1) * w->uTop / 20);
            for (uint16_t r = w->uClientRow; r < w->uClientRow + w->uClientHeight; ++r)
                EXPECT_EQ(MemScrChar(r, uint16_t(w->uCol + w->uWidth - 1)),
                          r == thumbRow ? 0xD7 : 0xBA)
                    << "frame row " << r;
        });
    }
}

TEST(ScrollList, TwoLineItemsScrollByTwoRows) {
    InChild([] {
        StartScreen();
        Window* w = MakeList(30, -1, 0);
        // Ten rows now hold five items. MakeList has already painted with one line per item, so
        // the window is painted again and the counter cleared.
        w->uLinesPerItem = 2;
        ScrPaintItem(w, PaintAllClear);
        g_paints = 0;
        // Both the distance and uTop count items, not rows: two items move the text by four rows
        // and cost two paints.
        ScrScrollList(w, 2, 1);
        EXPECT_EQ(w->uTop, 2);
        EXPECT_EQ(g_paints, 2u);
        // Looks at the first row of each item; seven characters take in "Item 2" and a blank
        // behind it.
        for (uint16_t k = 0; k < 5; ++k)
            EXPECT_EQ(RowText(uint16_t(w->uClientRow + 2 * k), w->uClientCol, 7),
                      (g_texts[w->uTop + k] + "   ").substr(0, 7));
    });
}

TEST(SelectItem, MovesTheBarAndScrollsOnlyAsFarAsNeeded) {
    InChild([] {
        StartScreen();
        Window* w = MakeList(30, 2, 0);
        // Item 7 is already visible, so the view stays and just two rows change.
        EXPECT_EQ(ScrSelectItem(w, 7, 1), 1);
        EXPECT_EQ(g_paints, 2u);   // the old item and the new one
        ExpectShown(w);
        EXPECT_EQ(ScrSelectItem(w, 12, 1), 1);
        // Item 12 is put on the last row: 12 - 9 = 3.
        EXPECT_EQ(w->uTop, 3);
        ExpectShown(w);
        // Selecting -1 takes the bar away; the 0 returned here means that no item is selected, and
        // the view still has to be drawn correctly.
        EXPECT_EQ(ScrSelectItem(w, -1, 1), 0);
        ExpectShown(w);
        // From no selection every visible item is repainted.
        g_paints = 0;
        EXPECT_EQ(ScrSelectItem(w, 5, 1), 1);
        EXPECT_EQ(g_paints, 11u);
        ExpectShown(w);
        // Index 31 lies beyond the 30 items and is refused.
        EXPECT_EQ(ScrEnsureVisible(w, 31), 0);
        EXPECT_EQ(ScrSelectItem(nullptr, 1, 1), 0);
    });
}

// The count is changed directly in the window, as by an owner that removed items. The top is then
// pulled back until the last page is full: 25 - 10 = 15. With 4 items, less than a page, it
// becomes 0. The return value tells whether the top had to move.
TEST(FitListEnd, PullsAShrunkListBack) {
    InChild([] {
        StartScreen();
        Window* w = MakeList(30, 25, 20);
        w->uItemCount = 25;
        EXPECT_EQ(ScrFitListEnd(w), 1);
        EXPECT_EQ(w->uTop, 15);
        w->uItemCount = 4;
        EXPECT_EQ(ScrFitListEnd(w), 1);
        EXPECT_EQ(w->uTop, 0);
        EXPECT_EQ(ScrFitListEnd(w), 0);
        EXPECT_EQ(ScrFitListEnd(nullptr), 0);
    });
}

TEST(DefaultPaint, FillsTheRowAndStopsAtTheEnd) {
    InChild([] {
        StartScreen();
        Window* w = MakeList(3, 1, 0);
        // Item 3 is one past the last, so nothing is painted. The call aims at row 0, which must
        // still show item 0 when the screen is checked below.
        EXPECT_EQ(ScrDefaultPaint(w, 3, 0), 0);
        w->ppszItems = nullptr;
        EXPECT_EQ(ScrDefaultPaint(w, 0, 0), 0);
        // ExpectShown compares against g_texts, but the window gets its array back so that it is
        // complete again.
        w->ppszItems = g_items.data();
        ExpectShown(w);
        // Rows below the last item stay as they were (blank after the clear).
        EXPECT_EQ(RowText(uint16_t(w->uClientRow + 3), w->uClientCol, 20), std::string(20, ' '));
    });
}

// A step other than 0 moves the value round the list without opening a window: 0 - 1 becomes 4 and
// 4 + 1 becomes 0. A value outside the list is brought into it, as 65535 is 0 mod 5 and one step
// leads to 1.
TEST(PopupChoice, StepsCycleWithoutAWindow) {
    struct Case {
        uint16_t value;
        int step;
        uint16_t expect;
    };
    const Case cases[] = {
        {0, -1, 4}, {4, 1, 0}, {2, -1, 1}, {0, 1, 1}, {3, 1, 4}, {0xFFFF, 1, 1},
    };
    for (const Case& c : cases) {
        InChild([&] {
            StartScreen();
            FillPattern();
            std::vector<uint8_t> before = ScreenBytes();
            MakeItems(5);
            uint16_t v = c.value;
            EXPECT_EQ(PopupChoice(5, 5, &v, g_items.data(), c.step), c.expect);
            EXPECT_EQ(v, c.expect);
            EXPECT_EQ(ScreenBytes(), before);
        });
    }
}

// With no choices there is nothing to reduce the value by, so 7 comes back as it is, whether the
// list is empty or the pointer null, and with or without a step.
TEST(PopupChoice, NoChoicesLeaveTheValueAlone) {
    InChild([] {
        StartScreen();
        FillPattern();
        std::vector<uint8_t> before = ScreenBytes();
        const char* none[] = {nullptr};
        uint16_t v = 7;
        EXPECT_EQ(PopupChoice(5, 5, &v, none, 0), 7);
        EXPECT_EQ(PopupChoice(5, 5, &v, none, 1), 7);
        EXPECT_EQ(PopupChoice(5, 5, &v, nullptr, 0), 7);
        EXPECT_EQ(v, 7);
        EXPECT_EQ(ScreenBytes(), before);
    });
}

// Seven rows are five choices and the frame; 13 columns are 9 characters, a blank on each side and
// the frame. The box opens one row above the cell, but not above row 0. At 23,78 it is moved to
// cover rows 17 to 23 and columns 66 to 78, which leaves the last row and column free.
TEST(PopupChoice, WindowOpensAtTheCellAndStaysOnTheScreen) {
    struct Case {
        uint16_t row, col;
        int boxRow, boxCol;
    };
    // Five choices, the longest 9 characters: a window of 7 rows, 13 columns.
    const Case cases[] = {
        {5, 10, 4, 10},
        {23, 78, 17, 66},   // moved up and left, the shadow on the screen
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
        InChild([&] {
            StartScreen();
            const char* items[] = {"Nobody", "Red", "Blue", "Longest 9", "Green", nullptr};
            uint16_t v = 3;
            // No keys are queued, so the first wait throws and leaves the window on the screen to
            // be measured.
            try {
                PopupChoice(c.row, c.col, &v, items, 0);
            } catch (KeysRanOut&) {
            }
            Box b = FindBox();
            EXPECT_EQ(b.row, c.boxRow);
            EXPECT_EQ(b.col, c.boxCol);
            EXPECT_EQ(b.height, 7);
            EXPECT_EQ(b.width, 13);
            // Choices start two columns in; the current one has the bar.
            EXPECT_EQ(RowText(uint16_t(b.row + 1), uint16_t(b.col + 2), 9), "Nobody   ");
            // The frame takes the box's first row, so choice 3 is on row 4.
            EXPECT_EQ(RowText(uint16_t(b.row + 4), uint16_t(b.col + 2), 9), "Longest 9");
            EXPECT_EQ(MemScrAttr(uint16_t(b.row + 4), uint16_t(b.col + 2)),
                      ScrAttr(nullptr, AttrSelect));
            EXPECT_EQ(MemScrChar(uint16_t(b.row + 1), uint16_t(b.col + 1)), ' ');
        });
    }
}

// The starting value 7 is shown as 7 mod 5 = 2, so Down and Enter give 3, and Enter alone stores
// 2. Esc leaves the 7 unreduced. In the third case Down on the last choice and the unknown key 'x'
// each sound a tone, and the window stays open for the Enter that follows.
TEST(PopupChoice, EnterTakesTheBarEscKeepsTheValue) {
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t expect;
        size_t tones;
    };
    const Case cases[] = {
        {{KeyDown, '\r'}, 3, 0},
        {{KeyDown, 27}, 7, 0},
        {{KeyEnd, KeyDown, 'x', '\r'}, 4, 2},
        {{KeyHome, '\r'}, 0, 0},
        {{'\r'}, 2, 0},
    };
    for (const Case& c : cases) {
        InChild([&] {
            StartScreen();
            FillPattern();
            std::vector<uint8_t> before = ScreenBytes();
            MakeItems(5);
            uint16_t v = 7;   // shown as 7 mod 5
            MemScrQueueKeys(c.keys);
            EXPECT_EQ(PopupChoice(10, 10, &v, g_items.data(), 0), c.expect);
            EXPECT_EQ(v, c.expect);
            EXPECT_EQ(TonesOf(123), c.tones);
            // The cells under the window must be back however the choice ended.
            EXPECT_EQ(ScreenBytes(), before);
        });
    }
}

}  // namespace
