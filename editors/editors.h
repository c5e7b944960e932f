// The detail editors and windows over the grid: ship designs, technology
// advances, a planet's bytes, the races window and the galaxy map.
#pragma once
#include <cstdint>

#include "grid/grid.h"
#include "savegame/savegame.h"

void ShipEdit(Session& s, const ColumnDef* column);
// Alt-R in the editor opens the races window on its race.  It opens on the
// catalogue entry `entry` of `field`.
void TechEdit(Session& s, uint16_t race, const char* raceName, uint16_t field = 0, uint16_t entry = 0);
void TechEvenUp(SaveGame* game, uint16_t race);
// The hex view of one planet record (an index into the game's records).
void HexEdit(Session& s, uint16_t planet);
// The races window of a release 1.2/1.3 file, opened on one race.
void RacesEdit(Session& s, uint16_t race);
// The galaxy map of the game's planets, opened on row current; returns the
// row chosen with Enter, or -1 when left with Esc.
int GalaxyMap(const SaveGame* game, int current);
