// The bulk commands: sort by a column, propagate a value down, and maximum
// funding for one planet.
#include "grid/grid.h"

uint16_t SortPlanets(const ColumnDef* def, SaveGame* game) { return 0; }
uint16_t PropagateDown(uint16_t row, const ColumnDef* def, SaveGame* game) { return 0; }
uint16_t MaxFunding(uint16_t row, SaveGame* game) { return 0; }
