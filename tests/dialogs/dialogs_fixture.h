// Shared helpers of the dialog tests: a fresh process per case, the memory
// screen, and a way to look at a modal box while it waits for a key.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "platform/memory/memscreen.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "tests/support/child.h"

// Thrown when a dialog asks for a key after the queued ones are used up:
// the dialog is still on the screen at that moment.
struct KeysRanOut {};

inline VideoState* StartScreen(uint16_t rows = 25, bool color = true) {
    PlatStartMemory(rows, color);
    VideoState* v = ScrInit();
    MemScrSetNoKeysHook([] { throw KeysRanOut{}; });
    return v;
}

// Queues keys that count as typed while the dialog is open: the waiting
// tests of its type-ahead flush see none of them.
inline void TypeWhileOpen(const std::vector<uint16_t>& keys) {
    MemScrNoKeyPolls(1000);
    MemScrQueueKeys(keys);
}

// Fills the screen with distinct cells, so that restoring shows.
inline void FillPattern() {
    ScreenModel& m = PlatScreen();
    size_t used = size_t(m.rows) * ScreenCols * 2;
    for (size_t i = 0; i < used; i += 2) {
        m.cells[i] = uint8_t('!' + (i / 2) % 90);
        m.cells[i + 1] = uint8_t(0x20 + (i / 2) % 7);
    }
}

inline std::vector<uint8_t> ScreenBytes() {
    const ScreenModel& m = PlatScreen();
    return std::vector<uint8_t>(m.cells, m.cells + size_t(m.rows) * ScreenCols * 2);
}

inline std::string RowText(uint16_t row, uint16_t col, uint16_t n) {
    return MemScrRowText(row).substr(col, n);
}

inline size_t TonesOf(uint16_t freq) {
    size_t n = 0;
    for (const MemTone& t : MemScrTones())
        if (t.freq == freq) ++n;
    return n;
}

// Where a window's frame lies on the screen, found from its corners.
struct Box {
    int row = -1, col = -1, height = 0, width = 0;
};

// Finds the box whose top-left corner (0xC9) is the first one on the screen
// and measures it by its other corners.
inline Box FindBox() {
    Box b;
    uint16_t rows = PlatScreen().rows;
    for (uint16_t r = 0; r < rows && b.row < 0; ++r)
        for (uint16_t c = 0; c < ScreenCols; ++c)
            if (MemScrChar(r, c) == 0xC9) {
                b.row = r;
                b.col = c;
                break;
            }
    if (b.row < 0) return b;
    for (uint16_t c = uint16_t(b.col + 1); c < ScreenCols; ++c)
        if (MemScrChar(uint16_t(b.row), c) == 0xBB) {
            b.width = c - b.col + 1;
            break;
        }
    for (uint16_t r = uint16_t(b.row + 1); r < rows; ++r)
        if (MemScrChar(r, uint16_t(b.col)) == 0xC8) {
            b.height = r - b.row + 1;
            break;
        }
    return b;
}
