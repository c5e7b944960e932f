// The detail editors: ship designs, technology advances, a planet's bytes.
#pragma once
#include <cstdint>

#include "grid/grid.h"
#include "savegame/savegame.h"

void ShipEdit(SaveGame* game, const ColumnDef* column);
void TechEdit(SaveGame* game, uint16_t race, const char* raceName);
void TechEvenUp(SaveGame* game, uint16_t race);
void HexEdit(uint16_t row, SaveGame* game);
