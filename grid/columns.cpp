// The column table: which columns the grid shows, their headers, and how
// each one displays and edits its value.
#include <array>
#include <cstring>
#include <vector>

#include "grid/gridint.h"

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

// The field each kind shows, by kind (kinds 10 and 19 are not used).
constexpr FieldId kKindField[KindShip + 1] = {
    FieldPlanetName,  FieldPopulation,   FieldMaxPop,       FieldFactories,      FieldMissileBases,
    FieldEcology,     FieldWealth,       FieldTerrain,      FieldLocationX,      FieldLocationY,
    FieldNone,        FieldStarColor,    FieldShipCredits,  FieldDefenseCredits, FieldStarIndex,
    FieldOwner,       FieldShield,       FieldBaseMaxPop,   FieldModMaxPop,      FieldNone,
    FieldFleetShips,
};
static_assert(kKindField[KindStar] == FieldStarColor && kKindField[KindSlot] == FieldStarIndex &&
              kKindField[KindModMaxPop] == FieldModMaxPop && kKindField[KindShip] == FieldFleetShips);

uint16_t FieldKind(FieldId field) {
    for (uint16_t k = 0; k <= KindShip; ++k)
        if (kKindField[k] == field && field != FieldNone) return k;
    return KindName;
}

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

FieldId KindField(uint16_t kind) { return kind <= KindShip ? kKindField[kind] : FieldNone; }

namespace {

// Each kind's offset and enumeration, taken from the table of fields once:
// every cell drawn asks for them.
struct KindPlace {
    uint16_t offset = PlName;
    const char* const* names = nullptr;
};
const std::array<KindPlace, KindShip + 1> kKindPlaces = [] {
    std::array<KindPlace, KindShip + 1> places{};
    for (uint16_t k = 0; k <= KindShip; ++k)
        if (const FieldDef* f = FieldOf(kKindField[k]); f && f->area == AreaPlanet)
            places[k] = {static_cast<uint16_t>(f->uOffset), f->ppszNames};
    return places;
}();

}  // namespace

uint16_t KindOffset(uint16_t kind) { return kind <= KindShip ? kKindPlaces[kind].offset : uint16_t(PlName); }

const char* const* KindEnum(uint16_t kind) { return kind <= KindShip ? kKindPlaces[kind].names : nullptr; }

int ColumnOfField(FieldId field, int race, int design) {
    for (uint16_t c = 0; c < ColumnCount; ++c) {
        if (KindField(Columns[c].uKind) != field) continue;
        if (field == FieldFleetShips && (Columns[c].uRace != race || Columns[c].uDesign != design)) continue;
        return c;
    }
    return -1;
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
    // The fixed columns in the table's order; Star Index comes last, after
    // the ship columns.
    const std::vector<const FieldDef*>& fixed = GridFieldOrder();
    for (size_t i = 0; i + 1 < fixed.size(); ++i)
        table.push_back(Make(FieldKind(fixed[i]->id), fixed[i]->pszUpper, fixed[i]->pszLower, 0, 0));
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
    table.push_back(Make(FieldKind(fixed.back()->id), fixed.back()->pszUpper, fixed.back()->pszLower, 0, 0));
    g_table = std::move(table);
    Columns = g_table.data();
    ColumnCount = static_cast<uint16_t>(g_table.size());
}
