// The records the video services take and give: the mode, the adapter, the
// cursor's shape and the screen's buffer.  Apart from the calls (vio.h) so
// that the screen model (screen.h) can hold a cursor without leaning on the
// services that work on it.
#pragma once
#include <cstdint>

struct VIOMODEINFO {
    uint16_t cb;        // length of the record, 34
    uint8_t fbType;     // 1 = text mode
    uint8_t color;      // colour bits: 4 on a colour screen, 0 on monochrome
    uint16_t col;       // text columns
    uint16_t row;       // text rows
    uint16_t hres, vres;
    uint8_t reserved[22];
};

struct VIOCONFIGINFO {
    uint16_t cb;        // length of the record, 32
    uint16_t adapter;   // 0 = monochrome, anything else colour
    uint16_t display;
    uint32_t cbMemory;
    uint8_t reserved[22];
};

struct VIOCURSORINFO {
    uint16_t yStart;
    uint16_t cEnd;
    uint16_t cx;
    uint16_t attr;      // 0xFFFF (-1) hides the cursor
};

struct VIOPHYSBUF {
    uint32_t pBuf;      // physical address asked for (0xB8000 or 0xB0000)
    uint32_t cb;        // length asked for
    uint8_t* pScreen;   // the screen model's cell array, row-major
};
