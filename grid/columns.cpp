// The column table: which columns the grid shows, their headers, and how
// each one displays and edits its value.
#include <cstring>
#include <vector>

#include "grid/gridint.h"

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

SaveGame* GridGame = nullptr;
ColumnDef* Columns = nullptr;
uint16_t ColumnCount = 0;

// Defined with the cell edits.
uint16_t NameEdit(uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey);
uint16_t NumberEdit(uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey);
uint16_t ChoiceEdit(uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey);

namespace {

std::vector<ColumnDef> g_table;

void TextDisplay(uint16_t planet, uint16_t row, uint16_t col, uint16_t attr, const ColumnDef* def) {
    if (def->uKind == KindName) {
        char name[13];
        PlanetName(planet, name);
        // Text from the file; in the wider name column a blank stays after it.
        ScrWritePlain(GridWindow, row, col, JustLeft, attr, name, NameWidth > ColumnWidth ? NameWidth - 1u : NameWidth);
        return;
    }
    uint16_t word = 0;
    const char* const* names = KindEnum(def->uKind);
    if (!names || !CellGet(planet, def, &word)) return;
    unsigned v = word;
    if (def->uKind == KindShield) v /= 5;
    ScrWriteTextN(GridWindow, row, col, JustLeft, attr, names[v < 16 ? v : 16], 9);
}

void NumberDisplay(uint16_t planet, uint16_t row, uint16_t col, uint16_t attr,
                   const ColumnDef* def) {
    uint16_t word = 0;
    if (!CellGet(planet, def, &word)) return;
    // The decimal digits, put together by hand: every number cell of a
    // repainted row comes here.
    char text[8];
    char* t = text + sizeof text;
    *--t = '\0';
    unsigned v = word;
    do {
        *--t = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    const int len = int(text + sizeof text - 1 - t);
    ScrWriteText(GridWindow, row, static_cast<uint16_t>(col + 8 - len), JustLeft, attr, t);
}

struct Fixed {
    uint16_t kind;
    const char* upper;
    const char* lower;
};
const Fixed kFixed[17] = {
    {KindName, "Planet  ", "Name    "},
    {KindOwner, "        ", "Owner   "},
    {KindFactories, "        ", " Factory"},
    {KindMissiles, " Missile", "   Bases"},
    {KindShield, "        ", "Shield  "},
    {KindEcology, "        ", "Ecology "},
    {KindWealth, "        ", "Wealth  "},
    {KindShipCredits, "    Ship", " Credits"},
    {KindDefenseCredits, " Defense", " Credits"},
    {KindPopulation, "  Popul-", "   ation"},
    {KindBaseMaxPop, "Base Max", "     Pop"},
    {KindModMaxPop, " Mod Max", "     Pop"},
    {KindMaxPop, "     Max", "     Pop"},
    {KindLocX, "   X    ", "Location"},
    {KindLocY, "   Y    ", "Location"},
    {KindTerrain, "        ", "Terrain "},
    {KindStar, "Star    ", "Color   "},
};

ColumnDef Make(uint16_t kind, const char* upper, const char* lower, uint16_t race,
               uint16_t design) {
    ColumnDef d{kind, upper, lower, NumberDisplay, NumberEdit, race, design};
    if (kind == KindName) {
        d.pfnDisplay = TextDisplay;
        d.pfnEdit = NameEdit;
    } else if (KindEnum(kind)) {
        d.pfnDisplay = TextDisplay;
        d.pfnEdit = ChoiceEdit;
    }
    return d;
}

}  // namespace

uint16_t KindOffset(uint16_t kind) {
    switch (kind) {
    case KindPopulation: return PlPopulation;
    case KindMaxPop: return PlMaxPop;
    case KindFactories: return PlFactories;
    case KindMissiles: return PlMissileBases;
    case KindEcology: return PlEcology;
    case KindWealth: return PlWealth;
    case KindTerrain: return PlTerrain;
    case KindLocX: return PlLocX;
    case KindLocY: return PlLocY;
    case KindStar: return PlStar;
    case KindShipCredits: return PlShipCredits;
    case KindDefenseCredits: return PlDefenseCredits;
    case KindSlot: return PlSlot;
    case KindOwner: return PlOwner;
    case KindShield: return PlShield;
    case KindBaseMaxPop: return PlBaseMaxPop;
    case KindModMaxPop: return PlModMaxPop;
    default: return PlName;
    }
}

const char* const* KindEnum(uint16_t kind) {
    switch (kind) {
    case KindEcology: return EnumEcology;
    case KindWealth: return EnumWealth;
    case KindTerrain: return EnumTerrain;
    case KindStar: return EnumStar;
    case KindOwner: return EnumOwner;
    case KindShield: return EnumShield;
    default: return nullptr;
    }
}

bool CellGet(uint16_t planet, const ColumnDef* def, uint16_t* value) {
    if (!GridGame || planet >= GridGame->planets.size() || !def || def->uKind == KindName) return false;
    const PlanetRecord& p = GridGame->planets[planet];
    if (def->uKind == KindShip) {
        const uint16_t* w = FleetWord(*GridGame, def->uRace, p.uSlot, def->uDesign);
        if (!w) return false;
        *value = *w;
        return true;
    }
    *value = PlanetWord(p, KindOffset(def->uKind));
    return true;
}

bool CellSet(uint16_t planet, const ColumnDef* def, uint16_t value) {
    if (!GridGame || planet >= GridGame->planets.size() || !def || def->uKind == KindName) return false;
    PlanetRecord& p = GridGame->planets[planet];
    if (def->uKind == KindShip) {
        uint16_t* w = FleetWord(*GridGame, def->uRace, p.uSlot, def->uDesign);
        if (!w) return false;
        *w = value;
        return true;
    }
    SetPlanetWord(p, KindOffset(def->uKind), value);
    return true;
}

void PlanetName(uint16_t planet, char out[13]) {
    out[0] = '\0';
    if (!GridGame || planet >= GridGame->planets.size()) return;
    std::memcpy(out, GridGame->planets[planet].bytes + PlName, 12);
    out[12] = '\0';
}

void BuildColumnTable(SaveGame* game) {
    GridGame = game;
    std::vector<ColumnDef> table;
    for (const Fixed& f : kFixed) table.push_back(Make(f.kind, f.upper, f.lower, 0, 0));
    if (game && game->uLayout == LayoutNew) {
        const uint16_t races = game->uRaceCount < RaceMax ? game->uRaceCount : uint16_t(RaceMax);
        for (uint16_t r = 0; r < races; ++r) {
            // Never more columns than the designs the race area holds.
            uint16_t designs = game->races[r].uDesignCount;
            if (designs > DesignMax) designs = DesignMax;
            for (uint16_t j = 0; j < designs; ++j)
                table.push_back(Make(KindShip, EnumOwner[r],
                                     reinterpret_cast<const char*>(game->races[r].designs[j].bytes + SdName),
                                     r, j));
        }
    }
    table.push_back(Make(KindSlot, "    Star", "   Index", 0, 0));
    g_table = std::move(table);
    Columns = g_table.data();
    ColumnCount = static_cast<uint16_t>(g_table.size());
}
