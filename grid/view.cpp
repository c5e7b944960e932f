// The main screen: title, headers, the grid window with its rows, the file
// and status lines, and horizontal navigation.
#include "grid/grid.h"

Window* GridWindow = nullptr;
uint16_t CurrentColumn = 0;
uint16_t ScrollOffset = 0;
uint16_t VisibleColumns = 0;
uint8_t BlankCell[2] = {' ', 0x07};

uint16_t GridRowPainter(Window* w, uint16_t planet, uint16_t row) { return 1; }
uint16_t CellAttr(uint16_t owner, bool active) { return 0x17FF; }
uint8_t OwnerAttr(uint16_t owner, bool active) { return 0x17; }
void RepaintRow(uint16_t planet) {}
void RepaintColumn(uint16_t column) {}
void RepaintHeaders() {}
void RepaintAll() {}
void RedrawBars(SaveGame* game) {}
uint16_t MoveLeft() { return 0; }
uint16_t MoveRight() { return 0; }
void JumpLeft() {}
void JumpRight() {}
bool GridHasRows() { return false; }
