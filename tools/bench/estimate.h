// The estimate of the least bytes a terminal (xterm-256color, UTF-8) needs
// to go from one frame to the next: what a renderer better than ours could
// get away with, using cursor moves, colour changes in 16-colour mode,
// erases, the scroll region and deleting and inserting characters.
#pragma once
#include <cstddef>

#include "tools/bench/frame.h"

// A colour of the pen not known (before anything was sent).
constexpr int kPenUnknown = -2;

// The colours the terminal writes and erases with.
struct Pen {
    int fg = kPenUnknown, bg = kPenUnknown;
    bool operator==(const Pen& o) const { return fg == o.fg && bg == o.bg; }
};

// What the terminal holds between two frames as the estimate leaves it: the
// pen, and the cursor (row -1: where the frame says).
struct EstimateState {
    Pen pen;
    int row = -1, col = -1;
};

// The estimated least bytes from frame a to frame b (a frame asked to be
// redrawn is repainted from a cleared screen); *st is where a leaves the
// terminal and becomes where b does.
size_t EstimateBytes(const Frame& a, const Frame& b, EstimateState* st);

// The parts, for the tests.  The bytes of the shortest colour change, and
// of the shortest cursor move on a screen of cols columns (c0 == cols: the
// cursor waits at the end of row r0 after its last column was written).
size_t SgrBytes(Pen from, Pen to);
size_t MoveBytes(int r0, int c0, int r1, int c1, int cols);
