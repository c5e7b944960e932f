// The motion searches of the terminal renderer: rows that the model shows
// moved up or down since the frame last sent, and runs of cells moved along
// their rows; and the frame as the terminal shows it once they are moved.
// Pure functions over rows of cells: the renderer (render.cpp) sends the
// scrolls and the character deletes and inserts they find.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/screen.h"

// The frame last sent as the searches read and keep it: rows of W cells,
// two bytes each, and per row whether it is what the terminal shows and the
// fold of its cells (RowHash).
struct TermFrame {
    uint8_t* cells;
    uint8_t* known;
    uint64_t* folds;
    int W;
};

// Rows top to bottom (the scroll region) move by n: up (index) when n > 0,
// down (reverse index) when n < 0.
struct TermScroll {
    int top, bottom, n;
};

// Looks for rows of the model (rows of them take part) that the frame shows
// shifted up or down, where scrolling them costs less than drawing them;
// differ per row is 1 where the model's row differs from the frame's.
// loose: the frame has rows left out of frames cut short, which are to be
// drawn anyway; they may move with the rows around them, and two rows that
// come for free are worth a scroll.
bool TermFindScroll(const uint8_t* model, const TermFrame& f, int rows, const uint8_t* differ, TermScroll* found,
                    bool loose = false);
// How many cells of two rows of n cells are equal.
int TermSameCells(const uint8_t* a, const uint8_t* b, int n);

// The frame once the terminal has scrolled: the rows moved, the ones
// brought in unknown.
void TermScrollFrame(const TermFrame& f, const TermScroll& s);

// The shifts along a row that are looked for: up to this many cells either way.
constexpr int TermShiftReach = 24;
// Room for a row with TermShiftReach blank cells either side of it, which
// the shift searches work in; it starts blank.
constexpr size_t TermShiftPadBytes = (ScreenMaxCols + 2 * TermShiftReach) * 2;

// The shift of cells along the rows, found once on the first changed row
// (rowDiffers) with many changed cells; 0 when none brings enough of them
// into place.
int TermFindShift(const uint8_t* model, const TermFrame& f, int rows, const bool* rowDiffers, uint8_t* pad);
// For one row (a: the model's, b: the frame's, W cells): the run that the
// shift brings into place, [*start, *start + *len), where moving it leaves
// fewer cells to send than drawing them.
bool TermShiftRun(const uint8_t* a, const uint8_t* b, int W, int shift, uint8_t* pad, int* start, int* len);
// The frame's row b once the terminal has deleted and inserted the run's
// cells: the run moved, and the cells opened unlike the model's row a, so
// that they are drawn.
void TermShiftFrameRow(uint8_t* b, const uint8_t* a, int shift, int start, int len);
