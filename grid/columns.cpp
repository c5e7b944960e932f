// The column table: which columns the grid shows, their headers, and how
// each one displays and edits its value.
#include <cstring>
#include <vector>

#include "grid/gridint.h"

// Defined with the cell edits.
uint16_t NameEdit(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey);
uint16_t NumberEdit(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey);
uint16_t ChoiceEdit(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey);

namespace {

// How many characters of a planet's name show: in the wider name column a
// blank stays after it.
unsigned NameShown(const Session& s) {
    return s.grid.nameWidth > ColumnWidth ? s.grid.nameWidth - 1u : s.grid.nameWidth;
}

// The choice text a choice column shows for a planet, or null where it shows
// none.
const char* ChoiceText(Session& s, uint16_t planet, const ColumnDef* def) {
    uint16_t word = 0;
    const char* const* names = def->ppszNames;
    if (!names || !CellGet(s, planet, def, &word)) return nullptr;
    unsigned v = word;
    if (def->uKind == KindShield) v /= 5;
    return names[v < 16 ? v : 16];
}

// The decimal digits of a word, put together by hand backwards from `end`
// (every number cell of a repainted row comes here); returns their start.
char* PutDigits(uint16_t word, char* end) {
    unsigned v = word;
    do {
        *--end = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    return end;
}

void TextDisplay(Session& s, uint16_t planet, uint16_t row, uint16_t col, uint16_t attr, const ColumnDef* def) {
    if (def->uKind == KindName) {
        char name[13];
        PlanetName(s, planet, name);
        ScrWritePlain(s.grid.window, row, col, JustLeft, attr, name, NameShown(s));   // text from the file
        return;
    }
    if (const char* text = ChoiceText(s, planet, def)) ScrWriteTextN(s.grid.window, row, col, JustLeft, attr, text, 9);
}

// Right-justified to the cell's eighth position.
void NumberDisplay(Session& s, uint16_t planet, uint16_t row, uint16_t col, uint16_t attr,
                   const ColumnDef* def) {
    uint16_t word = 0;
    if (!CellGet(s, planet, def, &word)) return;
    char text[8];
    text[7] = '\0';
    const char* t = PutDigits(word, text + 7);
    const int len = int(text + 7 - t);
    ScrWriteText(s.grid.window, row, static_cast<uint16_t>(col + 8 - len), JustLeft, attr, t);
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

// What the table of fields gives each kind's columns, looked up once.
struct KindFacts {
    uint16_t offset;
    const char* const* names;
};
const KindFacts& FactsOf(uint16_t kind) {
    static const std::vector<KindFacts> facts = [] {
        std::vector<KindFacts> v;
        for (uint16_t k = 0; k <= KindShip; ++k) v.push_back({KindOffset(k), KindEnum(k)});
        return v;
    }();
    return facts[kind];
}

ColumnDef Make(uint16_t kind, const char* upper, const char* lower, uint16_t race,
               uint16_t design) {
    const KindFacts& f = FactsOf(kind);
    ColumnDef d{kind, upper, lower, NumberDisplay, NumberEdit, race, design, f.offset, f.names};
    if (kind == KindName) {
        d.pfnDisplay = TextDisplay;
        d.pfnEdit = NameEdit;
    } else if (d.ppszNames) {
        d.pfnDisplay = TextDisplay;
        d.pfnEdit = ChoiceEdit;
    }
    return d;
}

// The fixed columns in the table's order (Star Index last), the same for
// every game: made once.
const std::vector<ColumnDef>& FixedColumns() {
    static const std::vector<ColumnDef> fixed = [] {
        std::vector<ColumnDef> v;
        for (const FieldDef* f : GridFieldOrder()) v.push_back(Make(FieldKind(f->id), f->pszUpper, f->pszLower, 0, 0));
        return v;
    }();
    return fixed;
}

}  // namespace

FieldId KindField(uint16_t kind) { return kind <= KindShip ? kKindField[kind] : FieldNone; }

namespace {

// The planet field a kind shows, from the table of fields (null for the
// ship columns and the kinds not used).
const FieldDef* KindPlanetField(uint16_t kind) {
    const FieldDef* f = FieldOf(KindField(kind));
    return f && f->area == AreaPlanet ? f : nullptr;
}

}  // namespace

uint16_t KindOffset(uint16_t kind) {
    const FieldDef* f = KindPlanetField(kind);
    return f ? static_cast<uint16_t>(f->uOffset) : uint16_t(PlName);
}

const char* const* KindEnum(uint16_t kind) {
    const FieldDef* f = KindPlanetField(kind);
    return f ? f->ppszNames : nullptr;
}

int ColumnOfField(Session& s, FieldId field, int race, int design) {
    for (uint16_t c = 0; c < s.grid.ColumnCount(); ++c) {
        if (KindField(s.grid.columns[c].uKind) != field) continue;
        if (field == FieldFleetShips && (s.grid.columns[c].uRace != race || s.grid.columns[c].uDesign != design)) continue;
        return c;
    }
    return -1;
}

bool CellGet(Session& s, uint16_t planet, const ColumnDef* def, uint16_t* value) {
    if (!s.Game() || planet >= s.Game()->planets.size() || !def || def->uKind == KindName) return false;
    const PlanetRecord& p = s.Game()->planets[planet];
    if (def->uKind == KindShip) {
        const uint16_t* w = FleetWord(*s.Game(), def->uRace, p.uSlot, def->uDesign);
        if (!w) return false;
        *value = *w;
        return true;
    }
    *value = PlanetWord(p, def->uOffset);
    return true;
}

bool CellSet(Session& s, uint16_t planet, const ColumnDef* def, uint16_t value) {
    if (!s.Game() || planet >= s.Game()->planets.size() || !def || def->uKind == KindName) return false;
    PlanetRecord& p = s.Game()->planets[planet];
    if (def->uKind == KindShip) {
        uint16_t* w = FleetWord(*s.Game(), def->uRace, p.uSlot, def->uDesign);
        if (!w) return false;
        *w = value;
        return true;
    }
    SetPlanetWord(p, def->uOffset, value);
    return true;
}

bool ColumnCellText(Session& s, uint16_t planet, const ColumnDef* def, char* cell, unsigned width) {
    std::memset(cell, ' ', width);
    // What TextDisplay and NumberDisplay draw, as characters.
    if (def->pfnDisplay == TextDisplay && def->uKind == KindName) {
        char name[13];
        PlanetName(s, planet, name);
        const size_t n = strnlen(name, NameShown(s));
        if (n > width) return false;
        std::memcpy(cell, name, n);
        return true;
    }
    if (def->pfnDisplay == TextDisplay) {
        const char* text = ChoiceText(s, planet, def);
        if (!text) return true;
        const size_t n = strnlen(text, 9);
        if (n > width || std::memchr(text, '\\', n)) return false;   // an escape: the writer must see it
        std::memcpy(cell, text, n);
        return true;
    }
    if (def->pfnDisplay != NumberDisplay || width < 8) return false;
    uint16_t word = 0;
    if (CellGet(s, planet, def, &word)) PutDigits(word, cell + 8);
    return true;
}

void PlanetName(Session& s, uint16_t planet, char out[13]) {
    out[0] = '\0';
    if (!s.Game() || planet >= s.Game()->planets.size()) return;
    std::memcpy(out, s.Game()->planets[planet].bytes + PlName, 12);
    out[12] = '\0';
}

void BuildColumnTable(Session& s) {
    const SaveGame* game = s.Game();
    // The fixed columns, then the ship columns before Star Index, which
    // comes last.
    const std::vector<ColumnDef>& fixed = FixedColumns();
    uint16_t races = 0;
    size_t ships = 0;
    if (game && game->uLayout == LayoutNew) {
        races = game->uRaceCount < RaceMax ? game->uRaceCount : uint16_t(RaceMax);
        for (uint16_t r = 0; r < races; ++r)
            ships += game->races[r].uDesignCount < DesignMax ? game->races[r].uDesignCount : uint16_t(DesignMax);
    }
    std::vector<ColumnDef> table;
    table.reserve(fixed.size() + ships);
    table.assign(fixed.begin(), fixed.end() - 1);
    for (uint16_t r = 0; r < races; ++r) {
        // Never more columns than the designs the race area holds.
        uint16_t designs = game->races[r].uDesignCount;
        if (designs > DesignMax) designs = DesignMax;
        for (uint16_t j = 0; j < designs; ++j)
            table.push_back(Make(KindShip, EnumOwner[r],
                                 reinterpret_cast<const char*>(game->races[r].designs[j].bytes + SdName), r, j));
    }
    table.push_back(fixed.back());
    s.grid.columns = std::move(table);
}
