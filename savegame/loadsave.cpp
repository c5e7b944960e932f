// The load and save commands.
#include "savegame/loadsave.h"

SaveGame* CurrentGame = nullptr;
uint16_t ReleaseOption = 0;
char** PickerWorkArea = nullptr;
LoadSaveView LoadView = {};

uint16_t LoadCommand(const char* name) { return 0; }
uint16_t SaveCommand(SaveGame* game) { return 0; }
