// The column table: which columns the grid shows, their headers, and how
// each one displays and edits its value.
#include "grid/grid.h"

const char* const EnumEcology[17] = {"Hostile", "Normal", "Fertile", "Gaia", "",
    "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID", "INVALID", "INVALID"};
const char* const EnumWealth[17] = {"U-Poor", "Poor", "Normal", "Artifact", "Rich", "U-Rich",
    "4xTech", "", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID"};
const char* const EnumTerrain[17] = {"NONE", "Radiated", "Toxic", "Inferno", "Toxic", "Tundra",
    "Barren", "Minimal", "Desert", "Steppe", "Arrid", "Ocean", "Jungle", "Terran", "", "INVALID",
    "INVALID"};
const char* const EnumStar[17] = {"Yellow", "Red", "Green", "White", "Blue", "Neutron", "",
    "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID"};
const char* const EnumOwner[17] = {"Player", "Race#1", "Race#2", "Race#3", "Race#4", "Race#5",
    "Race#6", "Nobody", "", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "Nobody"};
const char* const EnumShield[17] = {"None", "Class V", "Class X", "ClassXV", "ClassXX", "",
    "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID", "INVALID"};

ColumnDef* Columns = nullptr;
uint16_t ColumnCount = 0;

void BuildColumnTable(SaveGame* game) {}
