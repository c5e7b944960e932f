// Cell editing: names in place, numbers in the line editor, enumerations
// from a pop-up list, and the increment and decrement keys.  Every change
// goes straight into the image; nothing reaches the file before a save.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "grid/gridint.h"
#include "lib/Kbd1/kbd1.h"

namespace {

constexpr uint16_t kEditWidth = 9;
// A name holds 11 characters and its terminator; while it is edited the
// field reaches over the next column.
constexpr uint16_t kNameWidth = 11;

// Esc and Enter end a cell edit, and so do Up and Down (accepted like Enter).
void SetCellEditKeys() { LineEditSetKeys(nullptr, "HP", 2); }

// Decimal conversion: optional blanks, an optional sign, digits up to the
// first other character; no digits give 0.  A number above 65535 gives
// 65535 and a negative one 0, each with *clamped set.
uint16_t ParseWord(const char* text, bool* clamped) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t value = 0;
    for (; std::isdigit(*p); ++p) value = std::min<uint32_t>(value * 10u + (*p - '0'), 65536u);
    *clamped = value > 65535u || (negative && value > 0);
    if (negative) return 0;
    return static_cast<uint16_t>(std::min<uint32_t>(value, 65535u));
}

// The names a choice list offers: the entries before the empty one.
const char* const* ChoiceItems(const char* const* names, const char* out[17]) {
    int n = 0;
    while (n < 16 && names[n][0] != '\0') {
        out[n] = names[n];
        ++n;
    }
    out[n] = nullptr;
    return out;
}

}  // namespace

void NameEdit(uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey) {
    if (step != 0 || !GridGame || planet >= GridGame->planets.size()) return;
    char name[13];
    PlanetName(planet, name);
    char buf[kNameWidth + 1];
    const size_t len = strnlen(name, kNameWidth);
    std::memcpy(buf, name, len);
    buf[len] = '\0';
    char before[kNameWidth + 1];
    std::memcpy(before, buf, sizeof buf);
    SetCellEditKeys();
    if (LineEdit(buf, row, col, kNameWidth, 1) == 0) return;   // Esc: the name stays whole
    // Enter on the text as it was leaves all twelve bytes as they were.
    if (std::strcmp(buf, before) == 0) return;
    uint8_t* field = GridGame->planets[planet].bytes + PlName;
    std::memset(field, 0, 12);
    std::memcpy(field, buf, std::strlen(buf));
}

void NumberEdit(uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey) {
    uint16_t value = 0;
    if (!CellGet(planet, def, &value)) return;
    // A Star Index places the record in the file: it stays within the
    // file's slots 0 to n - 1, and a step or a number beyond them stops at
    // the end with the tone instead of wrapping.
    const bool slot = def->uKind == KindSlot;
    const uint16_t last = slot && GridGame && !GridGame->planets.empty()
                              ? static_cast<uint16_t>(GridGame->planets.size() - 1)
                              : 0xFFFF;
    if (step != 0) {
        if (slot && ((step < 0 && value == 0) || (step > 0 && value >= last))) {
            ScrBeep(0);
            if (value > last) CellSet(planet, def, last);
            return;
        }
        CellSet(planet, def, static_cast<uint16_t>(value + step));
        return;
    }
    char buf[kEditWidth + 1];
    std::snprintf(buf, sizeof buf, "%u", unsigned(value));
    SetCellEditKeys();
    if (LineEdit(buf, row, col, kEditWidth, firstKey) == 0) return;   // Esc: the cell stays
    bool clamped = false;
    uint16_t typed = ParseWord(buf, &clamped);
    if (typed > last) {
        typed = last;
        clamped = true;
    }
    if (clamped) ScrBeep(0);
    CellSet(planet, def, typed);
}

void ChoiceEdit(uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey) {
    uint16_t value = 0;
    const char* const* names = KindEnum(def->uKind);
    if (!names || !CellGet(planet, def, &value)) return;
    if (def->uKind == KindShield) value = static_cast<uint16_t>(value / 5);
    const char* items[17];
    const uint16_t shown = value;
    PopupChoice(row, col, &value, ChoiceItems(names, items), step);
    // Esc, or Enter on the choice shown, leaves the field exactly as it was
    // (a shield of 12 or an owner of 9 included).
    if (step == 0 && value == shown) return;
    if (def->uKind == KindOwner && value > 6) value = OwnerNobody;
    if (def->uKind == KindShield) value = static_cast<uint16_t>(value * 5);
    CellSet(planet, def, value);
}

uint16_t EditActiveCell(int step, uint16_t firstKey) {
    if (!GridHasRows() || GridWindow->iSelected < 0 ||
        uint32_t(GridWindow->iSelected) >= GridWindow->uItemCount) {
        ScrBeep(0);
        return 0;
    }
    const uint16_t current = static_cast<uint16_t>(GridWindow->iSelected);
    const uint16_t row = GridScreenRow(static_cast<uint16_t>(current - GridWindow->uTop));
    const uint16_t slot = CurrentColumn == 0 ? 0 : static_cast<uint16_t>(CurrentColumn - ScrollOffset);
    const uint16_t col = GridScreenCol(static_cast<uint16_t>(ColumnWidth * slot));
    const ColumnDef* def = &Columns[CurrentColumn];
    GridStepBeginCell(GridGame, CellWhat(current, def), current, def);
    def->pfnEdit(current, row, col, step, def, firstKey);
    GridStepEnd(GridGame);
    RepaintRow(current);
    return 0;
}
