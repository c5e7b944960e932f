// The ship editor: a form over one ship design of a race.
#include "editors/editors.h"

void ShipEdit(SaveGame* game, const ColumnDef* column) {}
