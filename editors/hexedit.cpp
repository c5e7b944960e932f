// The hex editor: a planet record's bytes as a dump that can be overtyped.
#include "editors/editors.h"

void HexEdit(uint16_t row, SaveGame* game) {}
