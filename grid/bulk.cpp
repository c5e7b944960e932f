// The bulk commands: sort by a column, propagate a value down, and maximum
// funding for one planet.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "grid/gridint.h"

namespace {

// Names compare with the letters A to Z taken as a to z, other bytes as
// they are; a prefix comes first.
int CompareNames(const PlanetRecord& a, const PlanetRecord& b) {
    for (int i = 0; i < 12; ++i) {
        int ca = a.bytes[PlName + i], cb = b.bytes[PlName + i];
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

uint16_t SortKey(const SaveGame& game, const PlanetRecord& p, const ColumnDef* def) {
    if (def->uKind == KindShip) {
        const uint16_t* w = FleetWord(game, def->uRace, p.uSlot, def->uDesign);
        return w ? *w : 0;
    }
    return PlanetWord(p, def->uOffset);
}

// The difference of the keys read as a signed 16-bit number.  Not a
// consistent order when keys lie more than 32767 apart, which is why the
// sort below must not trust it to be one.
int CompareWords(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

// A bottom-up merge sort of row numbers: every index it touches is inside
// the array, whatever the comparison answers; a row is taken from the right
// half only when it comes strictly before, so equal keys keep their order.
template <class Less>
std::vector<uint16_t> MergeOrder(uint16_t n, Less before) {
    std::vector<uint16_t> from(n), to(n);
    for (uint16_t i = 0; i < n; ++i) from[i] = i;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = lo + width < n ? lo + width : n;
            const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        from.swap(to);
    }
    return from;
}

std::vector<uint16_t> SlotOrder(const PlanetRecord* records, uint16_t n) {
    std::vector<uint16_t> v(n);
    for (uint16_t i = 0; i < n; ++i) v[i] = records[i].uSlot;
    return v;
}

}  // namespace

uint16_t SortPlanets(Session& s, const ColumnDef* def) {
    SaveGame* game = s.Game();
    if (!game || game->planets.empty() || !GridHasRows(s) || !def) {
        ScrBeep(0);
        return 0;
    }
    const uint16_t all = static_cast<uint16_t>(game->planets.size());
    // The rows shown and the places their records hold: a sort orders them
    // among those places and leaves every hidden record where it is.
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(s.grid.window->uItemCount, all));
    std::vector<uint16_t> places(n);
    for (uint16_t i = 0; i < n; ++i) places[i] = RowPlanet(s, i);
    std::vector<PlanetRecord> shown(n);
    for (uint16_t i = 0; i < n; ++i) shown[i] = game->planets[places[i]];
    const PlanetRecord* p = shown.data();
    UndoHistory& h = game->undo;
    // The same column again, with the rows still as that sort left them:
    // the other way round.
    const int column = int(def - s.grid.columns.data());
    const bool descending = h.sortColumn == column && !h.sortDescending &&
                            h.sortOrder == SlotOrder(game->planets.data(), all);
    std::vector<uint16_t> order;
    if (def->uKind == KindName)
        order = MergeOrder(n, [p, descending](uint16_t a, uint16_t b) {
            return descending ? CompareNames(p[b], p[a]) < 0 : CompareNames(p[a], p[b]) < 0;
        });
    else
        order = MergeOrder(n, [p, def, game, descending](uint16_t a, uint16_t b) {
            const uint16_t ka = SortKey(*game, p[a], def), kb = SortKey(*game, p[b], def);
            return descending ? CompareWords(kb, ka) < 0 : CompareWords(ka, kb) < 0;
        });
    // The order of every record: a hidden one stays at its own place.
    std::vector<uint16_t> whole(all);
    for (uint16_t i = 0; i < all; ++i) whole[i] = i;
    for (uint16_t i = 0; i < n; ++i) whole[places[i]] = places[order[i]];
    for (uint16_t i = 0; i < n; ++i) game->planets[places[i]] = shown[order[i]];

    const std::string name = ColumnName(def);
    const char* way = descending ? "descending" : "ascending";
    const uint16_t row = s.grid.window->iSelected >= 0 ? RowPlanet(s, uint32_t(s.grid.window->iSelected)) : 0;
    UndoRecordOrder(game, "sort by " + name + ", " + way, row, s.grid.column, std::move(whole));
    h.sortColumn = column;
    h.sortDescending = descending;
    h.sortOrder = SlotOrder(game->planets.data(), all);
    RepaintAll(s);
    StatusShow(s, ("Sorted by " + name + ", " + way).c_str());
    return 0;
}

uint16_t PropagateDown(Session& s, uint16_t row, const ColumnDef* def) {
    SaveGame* game = s.Game();
    if (!game || game->planets.empty() || !GridHasRows(s) || !def || def->uKind == KindName ||
        def->uKind == KindSlot) {
        ScrBeep(0);
        return 0;
    }
    uint16_t value = 0;
    if (row < s.grid.window->uItemCount && CellGet(s, RowPlanet(s, row), def, &value)) {
        const unsigned below = s.grid.window->uItemCount - row - 1u;
        GridStepBegin(s, "copy of " + ColumnName(def) + " down " + std::to_string(below) +
                                (below == 1 ? " row" : " rows"));
        for (uint32_t r = row + 1u; r < s.grid.window->uItemCount; ++r) CellSet(s, RowPlanet(s, r), def, value);
        GridStepEnd(s);
    }
    if (def->uKind == KindOwner)
        RepaintAll(s);
    else
        RepaintColumn(s, s.grid.column);
    return 0;
}

uint16_t MaxFunding(Session& s, uint16_t row) {
    SaveGame* game = s.Game();
    if (!game || game->planets.empty() || !GridHasRows(s) || row >= s.grid.window->uItemCount) {
        ScrBeep(0);
        return 0;
    }
    if (ScrPromptBox("[Max Funding]", "[press 'Y' or 'N']", "YN\r\x1b", 0, 0, JustClientCenter,
                     AttrHigh, "Are you sure you want to maximize all fund levels?") != 'Y')
        return 0;
    // On a marked row every marked planet shown gets it, as one step.
    const uint16_t planet = RowPlanet(s, row);
    std::vector<uint16_t> planets = {planet};
    if (PlanetMarked(s, planet) && MarkedShownPlanets(s).size() > 1) planets = MarkedShownPlanets(s);
    char name[13];
    PlanetName(s, planet, name);
    GridStepBegin(s, planets.size() > 1 ? "maximum funding of " + std::to_string(planets.size()) + " planets"
                                           : std::string("maximum funding of ") + name);
    for (uint16_t k : planets) {
        PlanetRecord& p = game->planets[k];
        for (uint16_t i = 0; i < 5; ++i) {
            SetPlanetWord(p, static_cast<uint16_t>(PlFunding + 2 * i), 100);
            SetPlanetWord(p, static_cast<uint16_t>(PlFundFlags + 2 * i), 1);
        }
    }
    GridStepEnd(s);
    if (planets.size() > 1)
        StatusShow(s, ("Maximum funding on " + std::to_string(planets.size()) + " planets").c_str());
    return 0;
}
