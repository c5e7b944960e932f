// Video services: the text screen as the rest of the program sees it.
//
// Every call takes the video handle last (always 0) and works on the screen
// model (platform/screen.h): cells of two bytes, code page 437 character then
// PC attribute, rows x 80 columns.  Writing and reading continue on the next
// row past the right edge and stop at the end of the screen; nothing is ever
// written outside the model.  Results are 0 for done, non-zero for refused.
#pragma once
#include <cstdint>

#include "platform/viotypes.h"

uint16_t VioGetConfig(uint16_t reserved, VIOCONFIGINFO* info, uint16_t hvio);
uint16_t VioGetMode(VIOMODEINFO* mode, uint16_t hvio);
uint16_t VioSetMode(VIOMODEINFO* mode, uint16_t hvio);
uint16_t VioScrLock(uint16_t wait, uint8_t* status, uint16_t hvio);
uint16_t VioScrUnLock(uint16_t hvio);
uint16_t VioGetPhysBuf(VIOPHYSBUF* buf, uint16_t reserved);
uint16_t VioGetCurType(VIOCURSORINFO* info, uint16_t hvio);
uint16_t VioSetCurType(const VIOCURSORINFO* info, uint16_t hvio);
uint16_t VioGetCurPos(uint16_t* row, uint16_t* col, uint16_t hvio);
uint16_t VioSetCurPos(uint16_t row, uint16_t col, uint16_t hvio);

// len is in bytes (two per cell) and comes back as the number of bytes read.
uint16_t VioReadCellStr(uint8_t* buf, uint16_t* len, uint16_t row, uint16_t col, uint16_t hvio);
// len is in characters and comes back as the number read.
uint16_t VioReadCharStr(char* buf, uint16_t* len, uint16_t row, uint16_t col, uint16_t hvio);
uint16_t VioWrtCellStr(const uint8_t* cells, uint16_t len, uint16_t row, uint16_t col, uint16_t hvio);
uint16_t VioWrtCharStr(const char* chars, uint16_t count, uint16_t row, uint16_t col, uint16_t hvio);
uint16_t VioWrtCharStrAtt(const char* chars, uint16_t count, uint16_t row, uint16_t col,
                          const uint8_t* attr, uint16_t hvio);
uint16_t VioWrtNCell(const uint8_t* cell, uint16_t count, uint16_t row, uint16_t col, uint16_t hvio);

// The rectangle (top, left) to (bottom, right), cut to the screen, moves by
// lines (or columns); freed cells get the fill cell.  lines 0xFFFF over
// 0,0 - 0xFFFF,0xFFFF clears the whole screen.
uint16_t VioScrollUp(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                     uint16_t lines, const uint8_t* cell, uint16_t hvio);
uint16_t VioScrollDn(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                     uint16_t lines, const uint8_t* cell, uint16_t hvio);
uint16_t VioScrollLf(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                     uint16_t cols, const uint8_t* cell, uint16_t hvio);
uint16_t VioScrollRt(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                     uint16_t cols, const uint8_t* cell, uint16_t hvio);
