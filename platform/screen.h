// The screen model: the cells the program draws, the cursor, the mode.
// Both backends share it; the terminal backend only mirrors it.
#pragma once
#include <cstdint>

#include "platform/viotypes.h"

enum : uint16_t {
    ScreenCols = 80,        // the width of every mode the program asks for by default
    ScreenMaxCols = 250,    // the widest mode: a wider terminal shows the first 250 columns
    ScreenMaxRows = 250,
};

struct ScreenModel {
    uint16_t rows = 25;                 // rows the program sees
    uint16_t cols = ScreenCols;         // 80 up to ScreenMaxCols; the row stride of cells
    bool color = true;                  // adapter type is colour
    uint16_t curRow = 0, curCol = 0;
    VIOCURSORINFO cursor{6, 7, 1, 0};   // attr 0xFFFF = hidden
    // Row-major cells, two bytes each; room for the largest mode so that the
    // buffer handed out by VioGetPhysBuf never moves.
    uint8_t cells[ScreenMaxRows * ScreenMaxCols * 2] = {};
};

ScreenModel& PlatScreen();
