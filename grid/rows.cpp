// Which records the grid's rows show, and which are marked.  A mark
// belongs to a planet record, kept by its Star Index so that it follows the
// record through sorts; the filter shows a chosen set of rows, and the grid
// window's items are then the positions of those records.  Nothing here
// draws: the commands that change marks and the filter are in marks.cpp.
#include <string>
#include <vector>

#include "grid/gridint.h"

namespace {

uint16_t SlotOf(Session& s, uint16_t planet) {
    return s.Game() && planet < s.Game()->planets.size() ? s.Game()->planets[planet].uSlot : 0xFFFF;
}

}  // namespace

void ResetMarksAndFilter(Session& s) {
    s.marks.marks.clear();
    s.marks.drawn = false;
    s.marks.shown.clear();
    s.marks.filtered = false;
    s.marks.filterName.clear();
}

bool PlanetMarked(Session& s, uint16_t planet) {
    const uint16_t slot = SlotOf(s, planet);
    return slot < s.marks.marks.size() && s.marks.marks[slot];
}

void SetPlanetMarked(Session& s, uint16_t planet, bool marked) {
    const uint16_t slot = SlotOf(s, planet);
    if (slot >= MaxPlanetSlots) return;
    if (s.marks.marks.size() <= slot) s.marks.marks.resize(MaxPlanetSlots, 0);
    s.marks.marks[slot] = marked ? 1 : 0;
}

size_t MarkCount(Session& s) {
    if (!s.Game()) return 0;
    size_t n = 0;
    for (uint16_t p = 0; p < s.Game()->planets.size(); ++p) n += PlanetMarked(s, p);
    return n;
}

void ClearMarks(Session& s) { s.marks.marks.clear(); }

bool FilterActive(Session& s) { return s.marks.filtered; }

uint16_t RowPlanet(Session& s, uint32_t row) {
    if (!s.marks.filtered) return static_cast<uint16_t>(row);
    return row < s.marks.shown.size() ? s.marks.shown[row] : 0;
}

int PlanetRow(Session& s, uint16_t planet) {
    if (!s.marks.filtered) return s.Game() && planet < s.Game()->planets.size() ? int(planet) : -1;
    for (size_t r = 0; r < s.marks.shown.size(); ++r)
        if (s.marks.shown[r] == planet) return int(r);
    return -1;
}

std::vector<uint16_t> MarkedShownPlanets(Session& s) {
    std::vector<uint16_t> out;
    if (!s.grid.window) return out;
    for (uint32_t r = 0; r < s.grid.window->uItemCount; ++r)
        if (PlanetMarked(s, RowPlanet(s, r))) out.push_back(RowPlanet(s, r));
    return out;
}

std::string StandingStatus(Session& s) {
    std::string text;
    if (!s.Game() || (s.marks.marks.empty() && !s.marks.filtered)) return text;
    if (s.marks.filtered)
        text = "Showing " + std::to_string(s.marks.shown.size()) + " of " + std::to_string(s.Game()->planets.size()) +
               " planets: " + s.marks.filterName;
    const size_t marked = MarkCount(s);
    if (marked) {
        const size_t hidden = marked - MarkedShownPlanets(s).size();
        if (!text.empty()) text += "  ";
        text += std::to_string(marked) + " marked";
        if (hidden) text += ", " + std::to_string(hidden) + " hidden";
    }
    return text;
}
