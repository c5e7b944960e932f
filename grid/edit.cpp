// Cell editing: names in place, numbers in the line editor, enumerations
// from a pop-up list, and the increment and decrement keys.  Every change
// goes straight into the image; nothing reaches the file before a save.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grid/gridint.h"
#include "lib/Kbd1/kbd1.h"

namespace {

constexpr uint16_t kEditWidth = 9;
// A name holds 11 characters and its terminator; while it is edited the
// field reaches over the next column.
constexpr uint16_t kNameWidth = 11;

// Esc and Enter end a cell edit, and so do Up and Down (accepted like Enter).
void SetCellEditKeys() { LineEditSetKeys(nullptr, "HP", 2); }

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

uint16_t NameEdit(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey) {
    if (step != 0 || !s.Game() || planet >= s.Game()->planets.size()) return 0;
    char name[13];
    PlanetName(s, planet, name);
    char buf[kNameWidth + 1];
    const size_t len = strnlen(name, kNameWidth);
    std::memcpy(buf, name, len);
    buf[len] = '\0';
    char before[kNameWidth + 1];
    std::memcpy(before, buf, sizeof buf);
    SetCellEditKeys();
    if (LineEdit(buf, row, col, kNameWidth, 1) == 0) return 0;   // Esc: the name stays whole
    // Enter on the text as it was leaves all twelve bytes as they were.
    if (std::strcmp(buf, before) == 0) return 1;
    uint8_t* field = s.Game()->planets[planet].bytes + PlName;
    std::memset(field, 0, 12);
    std::memcpy(field, buf, std::strlen(buf));
    return 1;
}

uint16_t NumberEdit(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey) {
    uint16_t value = 0;
    if (!CellGet(s, planet, def, &value)) return 0;
    // A Star Index places the record in the file: it stays within the
    // file's slots 0 to n - 1, and a step or a number beyond them stops at
    // the end with the tone instead of wrapping.
    const bool slot = def->uKind == KindSlot;
    const uint16_t last = slot && s.Game() && !s.Game()->planets.empty()
                              ? static_cast<uint16_t>(s.Game()->planets.size() - 1)
                              : 0xFFFF;
    if (step != 0) {
        if (slot && ((step < 0 && value == 0) || (step > 0 && value >= last))) {
            ScrBeep(0);
            if (value > last) CellSet(s, planet, def, last);
            return 1;
        }
        CellSet(s, planet, def, static_cast<uint16_t>(value + step));
        return 1;
    }
    char buf[kEditWidth + 1];
    std::snprintf(buf, sizeof buf, "%u", unsigned(value));
    SetCellEditKeys();
    // Enter opens the number with the cursor on its first digit, where
    // typing inserts: the status row says so while the edit lasts.
    if (firstKey == 1) StatusHint(s, "Typing inserts at the cursor; Del erases; Enter stores; Esc cancels");
    const KeyCode done = LineEdit(buf, row, col, kEditWidth, firstKey);
    if (firstKey == 1) StatusHint(s, nullptr);
    if (done == 0) return 0;   // Esc: the cell stays
    bool clamped = false;
    uint16_t typed = static_cast<uint16_t>(ParseNumber(buf, 65535, &clamped));
    if (typed > last) {
        typed = last;
        clamped = true;
    }
    if (clamped) ScrBeep(0);
    CellSet(s, planet, def, typed);
    return 1;
}

uint16_t ChoiceEdit(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step, const ColumnDef* def, uint16_t firstKey) {
    uint16_t value = 0;
    const char* const* names = def->ppszNames;
    if (!names || !CellGet(s, planet, def, &value)) return 0;
    if (def->uKind == KindShield) value = static_cast<uint16_t>(value / 5);
    const char* items[17];
    // The list starts on the value shown; Esc leaves the value as given,
    // one list length beyond it, which tells it from a choice.
    const char* const* list = ChoiceItems(names, items);
    uint16_t n = 0;
    while (list[n]) ++n;
    const uint16_t shown = value;
    if (step == 0 && n > 0) value = static_cast<uint16_t>(value % n + n);
    PopupChoice(row, col, &value, list, step);
    if (step == 0 && value >= n) return 0;   // Esc: the field stays exactly as it was
    // Enter on the choice shown leaves the field exactly as it was (a
    // shield of 12 or an owner of 9 included).
    if (step == 0 && value == shown) return 1;
    if (def->uKind == KindOwner && value > 6) value = OwnerNobody;
    if (def->uKind == KindShield) value = static_cast<uint16_t>(value * 5);
    CellSet(s, planet, def, value);
    return 1;
}

namespace {

// The marked planets shown, when an edit of this column on this planet
// reaches them: names and Star Index stay single edits.
std::vector<uint16_t> BulkPlanets(Session& s, uint16_t planet, const ColumnDef* def) {
    if (def->uKind == KindName || def->uKind == KindSlot || !PlanetMarked(s, planet)) return {};
    std::vector<uint16_t> marked = MarkedShownPlanets(s);
    return marked.size() > 1 ? marked : std::vector<uint16_t>{};
}

std::string Planets(size_t n) { return std::to_string(n) + (n == 1 ? " planet" : " planets"); }

}  // namespace

uint32_t ParseNumber(const char* text, uint32_t max, bool* clamped) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t value = 0;
    for (; std::isdigit(*p); ++p) value = std::min<uint64_t>(value * 10u + (*p - '0'), uint64_t(max) + 1);
    *clamped = value > max || (negative && value > 0);
    if (negative) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(value, max));
}

uint16_t EditActiveCell(Session& s, int step, uint16_t firstKey) {
    if (!GridHasRows(s) || s.grid.window->iSelected < 0 ||
        uint32_t(s.grid.window->iSelected) >= s.grid.window->uItemCount) {
        ScrBeep(0);
        return 0;
    }
    const uint16_t current = static_cast<uint16_t>(s.grid.window->iSelected);
    const uint16_t planet = RowPlanet(s, current);
    const uint16_t row = GridScreenRow(s, static_cast<uint16_t>(current - s.grid.window->uTop));
    const uint16_t slot = s.grid.column == 0 ? 0 : static_cast<uint16_t>(s.grid.column - s.grid.scroll);
    const uint16_t col = GridScreenCol(s, SlotX(s, slot));
    const ColumnDef* def = &s.grid.columns[s.grid.column];
    const std::vector<uint16_t> bulk = BulkPlanets(s, planet, def);
    if (bulk.empty()) {
        // A single cell's step looks only at what the edit can touch.
        GridStepBeginCell(s, CellWhat(s, planet, def), planet, def);
        def->pfnEdit(s, planet, row, col, step, def, firstKey);
        GridStepEnd(s);
        RepaintRow(s, current);
        return 0;
    }
    // An edit on a marked row reaches every marked planet shown, as one
    // step: a step goes to each planet by its own rules, a value given on
    // this planet is stored in each (where the planet has that cell).
    const std::string name = ColumnName(def);
    GridStepBegin(s, name + " of " + Planets(bulk.size()));
    size_t reached = 0;
    if (step != 0) {
        for (uint16_t p : bulk) reached += def->pfnEdit(s, p, row, col, step, def, firstKey) ? 1 : 0;
    } else if (def->pfnEdit(s, planet, row, col, 0, def, firstKey)) {
        uint16_t value = 0;
        if (CellGet(s, planet, def, &value))
            for (uint16_t p : bulk) reached += CellSet(s, p, def, value) ? 1 : 0;
        GridStepEnd(s);
        RepaintAll(s);
        if (reached) {
            char shown[24] = "";
            const char* const* names = def->ppszNames;
            if (names) {
                const unsigned v = def->uKind == KindShield ? value / 5u : value;
                std::snprintf(shown, sizeof shown, "%s", names[v < 16 ? v : 16]);
            } else {
                std::snprintf(shown, sizeof shown, "%u", unsigned(value));
            }
            StatusShow(s, (name + " set to " + shown + " on " + Planets(reached)).c_str());
        }
        return 0;
    }
    GridStepEnd(s);
    RepaintAll(s);
    if (reached)
        StatusShow(s, (name + (step > 0 ? " increased" : " decreased") + " on " + Planets(reached)).c_str());
    return 0;
}
