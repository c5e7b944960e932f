// The detail editors: ship designs, technology advances, a planet's bytes.
#pragma once
#include <cstdint>

#include "grid/grid.h"
#include "savegame/savegame.h"

void ShipEdit(SaveGame* game, const ColumnDef* column);
// With a game, Alt-R in the editor opens the races window on that race.
void TechEdit(uint16_t race, const char* raceName, SaveGame* game = nullptr, uint16_t planetRows = 0);
void TechEvenUp(uint16_t race);
void HexEdit(uint16_t row, SaveGame* game);
// The races window of a release 1.2/1.3 file, opened on one race; planetRows
// is the number of planet records the figures count over.
void RacesEdit(SaveGame* game, uint16_t planetRows, uint16_t race);
// The galaxy map over the first planetRows planets, opened on row current;
// returns the row chosen with Enter, or -1 when left with Esc.
int GalaxyMap(SaveGame* game, uint16_t planetRows, int current);
