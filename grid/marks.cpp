// The commands of marks and the filter (Space, Alt-A, Alt-F, a click in
// column 3), the marks drawn beside the names, and the way back to a planet
// the filter hides.  Marks are not part of the file and a load clears them;
// which rows are shown and marked is rows.cpp's.
#include <algorithm>
#include <string>
#include <vector>

#include "grid/gridint.h"
#include "platform/platform.h"

namespace {

// The filter list: the owner list's names between "All planets" and
// "Marked" and the owners; "Nobody" is every planet without an owning race.
enum : uint16_t { FilterAll = 0, FilterMarked = 1, FilterOwner = 2 };
const char* const kFilterItems[] = {"All planets", "Marked", "Player", "Race#1", "Race#2", "Race#3",
                                    "Race#4",      "Race#5", "Race#6", "Nobody", nullptr};

bool Matches(Session& s, uint16_t planet, uint16_t choice) {
    if (choice == FilterMarked) return PlanetMarked(s, planet);
    const uint16_t owner = PlanetWord(s.Game()->planets[planet], PlOwner);
    const uint16_t race = uint16_t(choice - FilterOwner);
    return race < 7 ? owner == race : owner > 6;
}

// The grid window's rows after a change of the filter, the record that was
// current staying current where it is shown.
void SetRows(Session& s, uint16_t keepPlanet) {
    if (!s.grid.window || !s.Game()) return;
    const uint32_t n = s.marks.filtered ? uint32_t(s.marks.shown.size()) : uint32_t(s.Game()->planets.size());
    s.grid.window->uItemCount = n;
    const int row = PlanetRow(s, keepPlanet);
    s.grid.window->iSelected = row >= 0 ? row : 0;
    s.grid.window->uTop = 0;
    GridLayout(s, PlatDisplayShownCols());
    RepaintAll(s);
    RepaintMarks(s);
    StatusRepaint(s);
}

}  // namespace

void ShowAllRows(Session& s) {
    if (!s.marks.filtered) return;
    const uint16_t current = s.grid.window && s.grid.window->iSelected >= 0 ? RowPlanet(s, uint32_t(s.grid.window->iSelected)) : 0;
    s.marks.filtered = false;
    s.marks.shown.clear();
    s.marks.filterName.clear();
    SetRows(s, current);
}

void GoToPlanet(Session& s, uint16_t planet, uint16_t column) {
    if (!GridHasRows(s) && !s.marks.filtered) return;
    if (PlanetRow(s, planet) < 0) ShowAllRows(s);
    const int row = PlanetRow(s, planet);
    if (row >= 0) GoToCell(s, uint16_t(row), column);
}

void RepaintMarks(Session& s) {
    if (!s.grid.window || !s.Game() || (s.marks.marks.empty() && !s.marks.drawn)) return;   // no marks: nothing to do
    const bool any = MarkCount(s) > 0;
    if (!any && !s.marks.drawn) return;
    s.marks.drawn = any;
    // Column 3, between the frame and the names: the screen's own blank
    // where a row has no mark.
    const uint16_t col = uint16_t(s.grid.window->uClientCol - 1);
    const uint16_t blank = uint16_t(ScrAttr(s.grid.window, AttrNormal) * 256 + 0xFF);
    for (uint16_t k = 0; k < s.grid.window->uClientHeight; ++k) {
        const uint32_t row = s.grid.window->uTop + k;
        const uint16_t screenRow = uint16_t(s.grid.window->uClientRow + k);
        if (any && row < s.grid.window->uItemCount && PlanetMarked(s, RowPlanet(s, row))) {
            const uint16_t owner = PlanetWord(s.Game()->planets[RowPlanet(s, row)], PlOwner);
            ScrWriteRepeated(nullptr, screenRow, col, JustLeft, CellAttr(owner, false), '*', 1);
        } else {
            ScrWriteRepeated(nullptr, screenRow, col, JustLeft, blank, ' ', 1);
        }
    }
}

bool MarkColumnAt(Session& s, uint16_t screenRow, uint16_t screenCol, uint32_t* row) {
    if (!GridHasRows(s) || screenCol + 1 != s.grid.window->uClientCol || screenRow < s.grid.window->uClientRow) return false;
    const uint32_t r = s.grid.window->uTop + uint32_t(screenRow - s.grid.window->uClientRow);
    if (screenRow - s.grid.window->uClientRow >= s.grid.window->uClientHeight || r >= s.grid.window->uItemCount) return false;
    *row = r;
    return true;
}

void ToggleMark(Session& s, uint32_t row) {
    if (!GridHasRows(s) || row >= s.grid.window->uItemCount) return;
    const uint16_t planet = RowPlanet(s, row);
    SetPlanetMarked(s, planet, !PlanetMarked(s, planet));
    RepaintMarks(s);
    StatusRepaint(s);
}

uint16_t MarkCommand(Session& s) {
    if (!GridHasRows(s) || s.grid.window->iSelected < 0) {
        ScrBeep(0);
        return 0;
    }
    const uint32_t row = uint32_t(s.grid.window->iSelected);
    if (row + 1 < s.grid.window->uItemCount) ScrListKey(s.grid.window, KeyDown);
    ToggleMark(s, row);
    return 0;
}

uint16_t MarkOwnerCommand(Session& s) {
    if (!GridHasRows(s) || s.grid.window->iSelected < 0) {
        ScrBeep(0);
        return 0;
    }
    if (MarkCount(s) > 0) {
        ClearMarks(s);
        StatusShow(s, "Marks cleared");
    } else {
        const uint16_t owner = PlanetWord(s.Game()->planets[RowPlanet(s, uint32_t(s.grid.window->iSelected))], PlOwner);
        for (uint16_t p = 0; p < s.Game()->planets.size(); ++p) {
            const uint16_t o = PlanetWord(s.Game()->planets[p], PlOwner);
            if (o == owner || (owner > 6 && o > 6)) SetPlanetMarked(s, p, true);
        }
        StatusRepaint(s);
    }
    RepaintMarks(s);
    return 0;
}

uint16_t FilterCommand(Session& s) {
    if (!s.Game() || s.Game()->planets.empty() || !s.grid.window) {
        ScrBeep(0);
        return 0;
    }
    uint16_t choice = FilterAll;
    for (uint16_t i = 0; kFilterItems[i]; ++i)
        if (s.marks.filtered && s.marks.filterName == kFilterItems[i]) choice = i;
    // The list starts on the filter shown; Esc leaves the value as given,
    // beyond the list, and keeps the filter as it is.  A choice (the same
    // one too) is applied anew, so rows that stopped matching go.
    constexpr uint16_t kItems = sizeof kFilterItems / sizeof kFilterItems[0] - 1;
    choice = uint16_t(choice + kItems);
    PopupChoice(s.grid.window->uClientRow, s.grid.window->uClientCol, &choice, kFilterItems, 0);
    if (choice >= kItems) return 0;
    const uint16_t current =
        s.grid.window->iSelected >= 0 && s.grid.window->uItemCount ? RowPlanet(s, uint32_t(s.grid.window->iSelected)) : 0;
    if (choice == FilterAll) {
        ShowAllRows(s);
        return 0;
    }
    std::vector<uint16_t> rows;
    for (uint16_t p = 0; p < s.Game()->planets.size(); ++p)
        if (Matches(s, p, choice)) rows.push_back(p);
    if (rows.empty()) {
        ScrBeep(0);
        StatusShow(s, (std::string("No planet to show: ") + kFilterItems[choice]).c_str());
        return 0;
    }
    s.marks.shown = std::move(rows);
    s.marks.filtered = true;
    s.marks.filterName = kFilterItems[choice];
    SetRows(s, current);
    return 0;
}
