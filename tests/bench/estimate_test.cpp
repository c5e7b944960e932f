// The benchmark's estimate of the least bytes per frame: its moves and
// colour changes against the terminal's sequences counted by hand, and
// whole frames whose cheapest bytes are plain to see.
#include <gtest/gtest.h>

#include <string>

#include "tools/bench/estimate.h"

namespace {

TEST(BenchEstimate, MovesAreTheShortestSequence) {
    struct Case {
        int r0, c0, r1, c1;
        size_t bytes;
        const char* how;
    } cases[] = {
        {3, 4, 3, 4, 0, "already there"},
        {3, 4, 3, 5, 3, "\\e[C"},
        {3, 4, 3, 9, 4, "\\e[5C"},
        {3, 4, 3, 3, 1, "\\b"},
        {3, 40, 3, 30, 5, "\\e[10D"},
        {3, 40, 3, 0, 1, "\\r"},
        {3, 40, 3, 2, 5, "\\r\\e[2C"},
        {3, 4, 4, 4, 1, "\\n"},
        {3, 4, 5, 0, 3, "\\r\\n\\n"},
        {3, 4, 2, 4, 3, "\\e[A"},
        {0, 0, 20, 60, 8, "\\e[21;61H"},
        {20, 60, 0, 0, 3, "\\e[H"},
        {20, 60, 0, 9, 6, "\\e[;10H"},
        {3, 80, 4, 0, 2, "\\r\\n after the last column"},
        {3, 80, 3, 78, 1, "\\b from the last column"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveBytes(c.r0, c.c0, c.r1, c.c1, 80), c.bytes) << c.how;
}

TEST(BenchEstimate, ColourChangesAreTheShortestSequence) {
    struct Case {
        Pen from, to;
        size_t bytes;
        const char* how;
    } cases[] = {
        {{7, 4}, {7, 4}, 0, "no change"},
        {{7, 4}, {3, 4}, 5, "\\e[33m"},
        {{7, 4}, {11, 4}, 5, "\\e[93m"},
        {{7, 4}, {7, 5}, 5, "\\e[45m"},
        {{7, 4}, {7, 13}, 6, "\\e[105m"},
        {{7, 4}, {14, 5}, 8, "\\e[96;45m"},
        {{kPenUnknown, kPenUnknown}, {15, 12}, 9, "\\e[97;104m"},
        {{7, 4}, {-1, -1}, 3, "\\e[m"},
        {{7, 4}, {-1, 4}, 5, "\\e[39m"},
        {{7, 4}, {kPenUnknown, 1}, 5, "\\e[41m, the foreground left"},
    };
    for (const Case& c : cases) EXPECT_EQ(SgrBytes(c.from, c.to), c.bytes) << c.how;
}

// A 24 x 80 screen of white on blue blanks, the cursor hidden.
Frame Blank() {
    Frame f;
    f.rows = 24;
    f.cols = 80;
    f.cells.assign(size_t(24) * 80, Cell{' ', 7, 4});
    return f;
}

void Put(Frame* f, int r, int c, const std::string& text, int8_t fg = 7) {
    for (size_t i = 0; i < text.size(); ++i) f->cells[size_t(r) * f->cols + c + i] = {uint32_t(text[i]), fg, 4};
}

// The estimate from a to b, the terminal's cursor at (row, col) and its pen
// white on blue.
size_t Estimate(const Frame& a, const Frame& b, int row = 0, int col = 0) {
    EstimateState st;
    st.pen = {7, 4};
    st.row = row;
    st.col = col;
    return EstimateBytes(a, b, &st);
}

// Rows of text that all differ, with a heading above and a status line
// below, as the grid has them.
Frame Rows() {
    Frame f = Blank();
    Put(&f, 0, 0, "Heading of the screen");
    Put(&f, 1, 0, "Column names");
    for (int r = 2; r < 22; ++r) Put(&f, r, 4, "row " + std::to_string(r) + " of the grid, its cells");
    Put(&f, 22, 0, "Status line");
    Put(&f, 23, 0, "Keys line");
    return f;
}

TEST(BenchEstimate, OneCellIsAMoveAColourAndTheGlyph) {
    const Frame a = Rows();
    struct Case {
        int row, col;   // the cursor
        int8_t fg;
        size_t bytes;
        const char* how;
    } cases[] = {
        {0, 0, 7, 9, "\\e[11;41H x"},
        {0, 0, 14, 14, "\\e[11;41H \\e[96m x"},
        {10, 40, 7, 1, "x where the cursor is"},
        {10, 41, 7, 2, "\\b x"},
    };
    for (const Case& c : cases) {
        Frame b = a;
        Put(&b, 10, 40, "x", c.fg);
        EXPECT_EQ(Estimate(a, b, c.row, c.col), c.bytes) << c.how;
    }
}

TEST(BenchEstimate, BlanksToTheEndOfTheRowAreErased) {
    const Frame a = Rows();
    Frame b = a;
    for (int c = 10; c < 80; ++c) b.cells[size_t(5) * 80 + c] = {' ', 7, 4};
    // \e[6;11H and \e[K
    EXPECT_EQ(Estimate(a, b), 10u);
    // In another background \e[41m first.
    for (int c = 10; c < 80; ++c) b.cells[size_t(5) * 80 + c].bg = 1;
    EXPECT_EQ(Estimate(a, b), 15u);
}

TEST(BenchEstimate, ARowScrolledInIsTheRegionAndTheNewRow) {
    const Frame a = Rows();
    Frame b = a;
    for (int r = 2; r < 21; ++r)
        for (int c = 0; c < 80; ++c) b.cells[size_t(r) * 80 + c] = a.at(r + 1, c);
    for (int c = 0; c < 80; ++c) b.cells[size_t(21) * 80 + c] = {' ', 7, 4};
    Put(&b, 21, 0, "XXXXXXXXXX");
    // \e[3;22r \e[1S \e[r, the new row blank in the pen's blue, then \e[22H
    // and its ten cells.
    EXPECT_EQ(Estimate(a, b), 7u + 4 + 3 + 5 + 10);
    // The same down: \e[3;22r \e[1T \e[r, \e[3;5H and the text of row 2.
    EXPECT_EQ(Estimate(b, a), 7u + 4 + 3 + 6 + std::string("row 2 of the grid, its cells").size());
}

TEST(BenchEstimate, CellsMovedAlongARowAreDeletedAndInserted) {
    Frame a = Blank();
    std::string text;
    for (int c = 0; c < 80; ++c) text.push_back(char(c % 2 ? 'a' + c % 26 : 'A' + c % 23));
    Put(&a, 5, 0, text);
    // Cells 10..12 gone, the rest up to 42 moved left, "xyz" in at 40.
    Frame b = a;
    for (int c = 10; c < 40; ++c) b.cells[size_t(5) * 80 + c] = a.at(5, c + 3);
    Put(&b, 5, 40, "xyz");
    // \e[6;11H \e[3P \e[30C \e[3@ xyz
    EXPECT_EQ(Estimate(a, b), 7u + 4 + 5 + 4 + 3);
}

TEST(BenchEstimate, ARedrawPaintsTheWholeScreen) {
    const Frame a = Rows();
    Frame b = a;
    EXPECT_EQ(Estimate(a, b), 0u);
    b.redraw = 1;
    // Erased (\e[2J), then every row's text with a move to it: more than
    // the glyphs, at most all of each row's text and a cup.
    size_t glyphs = 0, texts = 0;
    for (int r = 0; r < 24; ++r) {
        int first = -1, last = -1;
        for (int c = 0; c < 80; ++c)
            if (b.at(r, c).ch != ' ') {
                ++glyphs;
                if (first < 0) first = c;
                last = c;
            }
        if (first >= 0) texts += size_t(last - first + 1) + 8;
    }
    const size_t est = Estimate(a, b);
    EXPECT_GT(est, glyphs + 4);
    EXPECT_LE(est, texts + 4);
}

}  // namespace
