// A frame of the benchmark: the cells a terminal shows after a key (a
// character and its two colours each) and its cursor, as the terminal
// emulator reports them.  The anchor program reads the cells in this layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Cell {
    uint32_t ch;
    int8_t fg, bg;   // colour indexes, -1 the terminal's default
    bool operator==(const Cell& o) const { return ch == o.ch && fg == o.fg && bg == o.bg; }
};
struct Frame {
    int rows = 0, cols = 0;
    std::vector<Cell> cells;   // rows x cols
    int16_t curRow = 0, curCol = 0;
    uint8_t curShown = 0;
    uint8_t redraw = 0;   // the key asked for the whole screen to be redrawn
    const Cell& at(int r, int c) const { return cells[size_t(r) * cols + c]; }
};

inline size_t Utf8Len(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }
