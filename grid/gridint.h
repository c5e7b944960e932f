// Helpers shared by the grid's source files.
#pragma once
#include <cstdint>

#include "grid/grid.h"

// The word a column shows for a planet row: a planet field, or for a ship
// column the fleet-table word of its race and design at the planet's slot.
// False when there is none (no file, the name column, or a slot outside the
// fleet tables); CellSet then changes nothing.
bool CellGet(Session& s, uint16_t planet, const ColumnDef* def, uint16_t* value);
bool CellSet(Session& s, uint16_t planet, const ColumnDef* def, uint16_t value);
// The characters a cell of the column shows for a planet row, as its
// display draws them: `width` of them from `cell`, blank where it draws
// nothing.  False when they cannot stand for the drawing (a text with the
// writer's attribute escapes): the display draws the cell then.
bool ColumnCellText(Session& s, uint16_t planet, const ColumnDef* def, char* cell, unsigned width);
// The field offset of a kind (kinds that name a planet word).
uint16_t KindOffset(uint16_t kind);
// The enumeration of a choice kind, or null.
const char* const* KindEnum(uint16_t kind);
// Screen position of a grid client cell.
uint16_t GridScreenRow(Session& s, uint16_t clientRow);
uint16_t GridScreenCol(Session& s, uint16_t clientCol);
