// The load and save commands: open a save file (by name or through the file
// picker) into a new image, and write the image back after a confirmation.
#pragma once
#include <cstdint>

#include "savegame/savegame.h"

// The open file's image; null when no file is open.
extern SaveGame* CurrentGame;
// The release option of the command line (0 detect, 1 old, 2 new).
extern uint16_t ReleaseOption;
// The picker's entry array, allocated once at start-up.
extern char** PickerWorkArea;
constexpr uint16_t PickerWorkEntries = 2560;

// What the commands need of the planet grid, installed by start-up so that
// the image does not depend on the grid.
struct LoadSaveView {
    void (*setRowCount)(uint16_t rows);       // the grid's item count
    uint16_t (*rowCount)();
    void (*resetView)();                      // row, top, column and scroll to 0
    void (*rebuild)(SaveGame* game);          // column table, bars, repaint
};
extern LoadSaveView LoadView;

// name null: choose through the file picker.  Returns 0.
uint16_t LoadCommand(const char* name);
uint16_t SaveCommand(SaveGame* game);
