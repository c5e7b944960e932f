// Marks and the filter of the grid.
//
// A mark belongs to a planet record, kept by its Star Index so that it
// follows the record through sorts; marks are not part of the file and a
// load clears them.  The filter shows a chosen set of rows: the grid
// window's items are then the positions of those records in the game's row
// order, and every grid command works on the rows shown.
#include <algorithm>
#include <string>
#include <vector>

#include "grid/gridint.h"
#include "platform/platform.h"

namespace {

std::vector<uint8_t> g_marks;       // by Star Index
std::vector<uint16_t> g_shown;      // grid row -> row of the records, while filtered
bool g_filtered = false;
bool g_marksDrawn = false;      // column 3 shows marks
std::string g_filterName;

// The filter list: the owner list's names between "All planets" and
// "Marked" and the owners; "Nobody" is every planet without an owning race.
enum : uint16_t { FilterAll = 0, FilterMarked = 1, FilterOwner = 2 };
const char* const kFilterItems[] = {"All planets", "Marked", "Player", "Race#1", "Race#2", "Race#3",
                                    "Race#4",      "Race#5", "Race#6", "Nobody", nullptr};

uint16_t SlotOf(uint16_t planet) {
    return GridGame && planet < GridGame->planets.size() ? GridGame->planets[planet].uSlot : 0xFFFF;
}

bool Matches(uint16_t planet, uint16_t choice) {
    if (choice == FilterMarked) return PlanetMarked(planet);
    const uint16_t owner = PlanetWord(GridGame->planets[planet], PlOwner);
    const uint16_t race = uint16_t(choice - FilterOwner);
    return race < 7 ? owner == race : owner > 6;
}

// The grid window's rows after a change of the filter, the record that was
// current staying current where it is shown.
void SetRows(uint16_t keepPlanet) {
    if (!GridWindow || !GridGame) return;
    const uint32_t n = g_filtered ? uint32_t(g_shown.size()) : uint32_t(GridGame->planets.size());
    GridWindow->uItemCount = n;
    const int row = PlanetRow(keepPlanet);
    GridWindow->iSelected = row >= 0 ? row : 0;
    GridWindow->uTop = 0;
    GridLayout(PlatDisplayShownCols());
    RepaintAll();
    RepaintMarks();
    StatusRepaint();
}

}  // namespace

void ResetMarksAndFilter() {
    g_marks.clear();
    g_marksDrawn = false;
    g_shown.clear();
    g_filtered = false;
    g_filterName.clear();
}

bool PlanetMarked(uint16_t planet) {
    const uint16_t slot = SlotOf(planet);
    return slot < g_marks.size() && g_marks[slot];
}

void SetPlanetMarked(uint16_t planet, bool marked) {
    const uint16_t slot = SlotOf(planet);
    if (slot >= MaxPlanetSlots) return;
    if (g_marks.size() <= slot) g_marks.resize(MaxPlanetSlots, 0);
    g_marks[slot] = marked ? 1 : 0;
}

size_t MarkCount() {
    if (!GridGame) return 0;
    size_t n = 0;
    for (uint16_t p = 0; p < GridGame->planets.size(); ++p) n += PlanetMarked(p);
    return n;
}

void ClearMarks() { g_marks.clear(); }

bool FilterActive() { return g_filtered; }

uint16_t RowPlanet(uint32_t row) {
    if (!g_filtered) return static_cast<uint16_t>(row);
    return row < g_shown.size() ? g_shown[row] : 0;
}

int PlanetRow(uint16_t planet) {
    if (!g_filtered) return GridGame && planet < GridGame->planets.size() ? int(planet) : -1;
    for (size_t r = 0; r < g_shown.size(); ++r)
        if (g_shown[r] == planet) return int(r);
    return -1;
}

std::vector<uint16_t> MarkedShownPlanets() {
    std::vector<uint16_t> out;
    if (!GridWindow) return out;
    for (uint32_t r = 0; r < GridWindow->uItemCount; ++r)
        if (PlanetMarked(RowPlanet(r))) out.push_back(RowPlanet(r));
    return out;
}

void ShowAllRows() {
    if (!g_filtered) return;
    const uint16_t current = GridWindow && GridWindow->iSelected >= 0 ? RowPlanet(uint32_t(GridWindow->iSelected)) : 0;
    g_filtered = false;
    g_shown.clear();
    g_filterName.clear();
    SetRows(current);
}

void GoToPlanet(uint16_t planet, uint16_t column) {
    if (!GridHasRows() && !g_filtered) return;
    if (PlanetRow(planet) < 0) ShowAllRows();
    const int row = PlanetRow(planet);
    if (row >= 0) GoToCell(uint16_t(row), column);
}

std::string StandingStatus() {
    std::string s;
    if (!GridGame || (g_marks.empty() && !g_filtered)) return s;
    if (g_filtered)
        s = "Showing " + std::to_string(g_shown.size()) + " of " + std::to_string(GridGame->planets.size()) +
            " planets: " + g_filterName;
    const size_t marked = MarkCount();
    if (marked) {
        const size_t hidden = marked - MarkedShownPlanets().size();
        if (!s.empty()) s += "  ";
        s += std::to_string(marked) + " marked";
        if (hidden) s += ", " + std::to_string(hidden) + " hidden";
    }
    return s;
}

void RepaintMarks() {
    if (!GridWindow || !GridGame || (g_marks.empty() && !g_marksDrawn)) return;   // no marks: nothing to do
    const bool any = MarkCount() > 0;
    if (!any && !g_marksDrawn) return;
    g_marksDrawn = any;
    // Column 3, between the frame and the names: the screen's own blank
    // where a row has no mark.
    const uint16_t col = uint16_t(GridWindow->uClientCol - 1);
    const uint16_t blank = uint16_t(ScrAttr(GridWindow, AttrNormal) * 256 + 0xFF);
    for (uint16_t k = 0; k < GridWindow->uClientHeight; ++k) {
        const uint32_t row = GridWindow->uTop + k;
        const uint16_t screenRow = uint16_t(GridWindow->uClientRow + k);
        if (any && row < GridWindow->uItemCount && PlanetMarked(RowPlanet(row))) {
            const uint16_t owner = PlanetWord(GridGame->planets[RowPlanet(row)], PlOwner);
            ScrWriteRepeated(nullptr, screenRow, col, JustLeft, CellAttr(owner, false), '*', 1);
        } else {
            ScrWriteRepeated(nullptr, screenRow, col, JustLeft, blank, ' ', 1);
        }
    }
}

bool MarkColumnAt(uint16_t screenRow, uint16_t screenCol, uint32_t* row) {
    if (!GridHasRows() || screenCol + 1 != GridWindow->uClientCol || screenRow < GridWindow->uClientRow) return false;
    const uint32_t r = GridWindow->uTop + uint32_t(screenRow - GridWindow->uClientRow);
    if (screenRow - GridWindow->uClientRow >= GridWindow->uClientHeight || r >= GridWindow->uItemCount) return false;
    *row = r;
    return true;
}

void ToggleMark(uint32_t row) {
    if (!GridHasRows() || row >= GridWindow->uItemCount) return;
    const uint16_t planet = RowPlanet(row);
    SetPlanetMarked(planet, !PlanetMarked(planet));
    RepaintMarks();
    StatusRepaint();
}

uint16_t MarkCommand() {
    if (!GridHasRows() || GridWindow->iSelected < 0) {
        ScrBeep(0);
        return 0;
    }
    const uint32_t row = uint32_t(GridWindow->iSelected);
    if (row + 1 < GridWindow->uItemCount) ScrListKey(GridWindow, KeyDown);
    ToggleMark(row);
    return 0;
}

uint16_t MarkOwnerCommand() {
    if (!GridHasRows() || GridWindow->iSelected < 0) {
        ScrBeep(0);
        return 0;
    }
    if (MarkCount() > 0) {
        ClearMarks();
        StatusShow("Marks cleared");
    } else {
        const uint16_t owner = PlanetWord(GridGame->planets[RowPlanet(uint32_t(GridWindow->iSelected))], PlOwner);
        for (uint16_t p = 0; p < GridGame->planets.size(); ++p) {
            const uint16_t o = PlanetWord(GridGame->planets[p], PlOwner);
            if (o == owner || (owner > 6 && o > 6)) SetPlanetMarked(p, true);
        }
        StatusRepaint();
    }
    RepaintMarks();
    return 0;
}

uint16_t FilterCommand() {
    if (!GridGame || GridGame->planets.empty() || !GridWindow) {
        ScrBeep(0);
        return 0;
    }
    uint16_t choice = FilterAll;
    for (uint16_t i = 0; kFilterItems[i]; ++i)
        if (g_filtered && g_filterName == kFilterItems[i]) choice = i;
    // The list starts on the filter shown; Esc leaves the value as given,
    // beyond the list, and keeps the filter as it is.  A choice (the same
    // one too) is applied anew, so rows that stopped matching go.
    constexpr uint16_t kItems = sizeof kFilterItems / sizeof kFilterItems[0] - 1;
    choice = uint16_t(choice + kItems);
    PopupChoice(GridWindow->uClientRow, GridWindow->uClientCol, &choice, kFilterItems, 0);
    if (choice >= kItems) return 0;
    const uint16_t current =
        GridWindow->iSelected >= 0 && GridWindow->uItemCount ? RowPlanet(uint32_t(GridWindow->iSelected)) : 0;
    if (choice == FilterAll) {
        ShowAllRows();
        return 0;
    }
    std::vector<uint16_t> rows;
    for (uint16_t p = 0; p < GridGame->planets.size(); ++p)
        if (Matches(p, choice)) rows.push_back(p);
    if (rows.empty()) {
        ScrBeep(0);
        StatusShow((std::string("No planet to show: ") + kFilterItems[choice]).c_str());
        return 0;
    }
    g_shown = std::move(rows);
    g_filtered = true;
    g_filterName = kFilterItems[choice];
    SetRows(current);
    return 0;
}
