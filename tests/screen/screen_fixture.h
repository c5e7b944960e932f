// Shared helpers of the screen library tests: a fresh process per case (the
// library keeps module state), the memory screen, and snapshots of its cells.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/Scr1/scr1.h"
#include "platform/memory/memscreen.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "tests/support/child.h"

// Starts the memory screen and the library on it.
inline VideoState* StartScreen(uint16_t rows = 25, bool color = true) {
    PlatStartMemory(rows, color);
    std::memset(PlatScreen().cells, 0, sizeof PlatScreen().cells);
    return ScrInit();
}

// Every byte of the model's cell array: the screen and the unused rows past it.
inline std::vector<uint8_t> ModelBytes() {
    const ScreenModel& m = PlatScreen();
    return std::vector<uint8_t>(m.cells, m.cells + sizeof m.cells);
}

// Fills the screen with distinct cells and the model past the screen with a
// sentinel, so that any stray write shows.
inline void FillPattern() {
    ScreenModel& m = PlatScreen();
    size_t used = size_t(m.rows) * ScreenCols * 2;
    for (size_t i = 0; i < used; i += 2) {
        m.cells[i] = uint8_t('!' + (i / 2) % 90);
        m.cells[i + 1] = uint8_t(0x20 + (i / 2) % 7);
    }
    std::memset(m.cells + used, 0xA5, sizeof m.cells - used);
}

// The characters of columns [col, col + n) of a row.
inline std::string RowText(uint16_t row, uint16_t col, uint16_t n) {
    return MemScrRowText(row).substr(col, n);
}
