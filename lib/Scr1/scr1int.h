// Helpers shared by the screen library's own sources (video, windows, text).
// Not for callers outside lib/Scr1.
#pragma once
#include <cstdint>

#include "lib/Scr1/scr1.h"

// Turns a position that may lie past the right edge into the screen row and
// column where output continues (the next row, as the video services do).
// False when the position lies at or past the end of the screen.
bool ScrScreenPos(uint32_t row, uint32_t col, uint16_t* outRow, uint16_t* outCol);

// Writes count copies of one cell from (row, col) through OutWrtNCell; a
// position past the end of the screen writes nothing.
void ScrPutNCell(uint32_t row, uint32_t col, uint32_t count, const uint8_t* cell);

// The frame characters a window draws with: its own, or the global ones.
const char* ScrFrameOf(const Window* w);
