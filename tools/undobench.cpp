// Measures the memory of the undo history: the bytes one step of each kind
// keeps on a full galaxy (108 planets, six races, every design and fleet
// word), and the history of 1,000 steps of the largest kind, the worst case.
//
//   undobench
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "savegame/savegame.h"
#include "savegame/techcat.h"
#include "savegame/undo.h"

namespace {

struct Kind {
    const char* name;
    void (*step)(SaveGame* g, unsigned n);
};

// Each step changes what its kind of edit can change at most, and
// differently each time (n), so that no two steps cancel.
void Cell(SaveGame* g, unsigned n) { SetPlanetWord(g->planets[n % 108], PlFactories, uint16_t(n + 1)); }
void Propagate(SaveGame* g, unsigned n) {
    for (unsigned p = 1; p < 108; ++p) SetPlanetWord(g->planets[p], PlPopulation, uint16_t(n + 1));
}
void PropagateFleet(SaveGame* g, unsigned n) {
    for (unsigned s = 1; s < 108; ++s) g->races[5].fleet[s][5] = uint16_t(n + 1);
}
void MaxFunding(SaveGame* g, unsigned n) {
    for (unsigned i = 0; i < 5; ++i) {
        SetPlanetWord(g->planets[n % 108], uint16_t(PlFunding + 2 * i), uint16_t(n + 1));
        SetPlanetWord(g->planets[n % 108], uint16_t(PlFundFlags + 2 * i), uint16_t(n + 1));
    }
}
void Hex(SaveGame* g, unsigned n) {
    for (unsigned b = 0; b < PlanetBytes; ++b) g->planets[n % 108].bytes[b] ^= 0xFF;
}
void Design(SaveGame* g, unsigned n) {
    for (unsigned b = 0; b < DesignBytes; ++b) g->races[n % 6].designs[n % 6].bytes[b] ^= 0xFF;
}
// A technology visit with G: every flag of every race flipped.
void Technology(SaveGame* g, unsigned n) {
    for (uint16_t race = 0; race < RaceMax; ++race)
        for (uint16_t f = 0; f < TechFieldCount; ++f)
            for (uint16_t e = 0; TechCatalogue[f].pEntries[e].pszName; ++e)
                SetTechKnown(*g, race, f, e, !TechIsKnown(*g, race, f, e));
}

const Kind kKinds[] = {
    {"cell edit", Cell},          {"propagate 107 rows", Propagate},
    {"propagate a fleet column", PropagateFleet}, {"maximum funding", MaxFunding},
    {"hex dump (184 bytes)", Hex}, {"ship design form", Design},
    {"technology visit with G", Technology},
};

// Runs n steps of a kind (or of a sort reversing the rows) on a fresh
// history; returns the bytes it holds.
size_t Run(SaveGame* g, const Kind* kind, unsigned n) {
    g->undo = UndoHistory{};
    for (unsigned i = 0; i < n; ++i) {
        if (!kind) {
            std::vector<uint16_t> order(108);
            for (uint16_t r = 0; r < 108; ++r) order[r] = uint16_t(107 - r);
            std::vector<PlanetRecord> copy = g->planets;
            for (uint16_t r = 0; r < 108; ++r) g->planets[r] = copy[order[r]];
            UndoRecordOrder(g, "sort by Population, descending", 0, 10, order);
            continue;
        }
        UndoBegin(g, std::string(kind->name) + " of Planet " + std::to_string(i % 108), 0, 0);
        kind->step(g, i);
        UndoEnd(g);
    }
    return UndoBytes(g->undo);
}

}  // namespace

int main() {
    SaveGame game;
    game.planets.resize(108);
    for (uint16_t i = 0; i < 108; ++i) game.planets[i].uSlot = i;
    game.uLayout = LayoutNew;
    game.uRaceCount = 6;

    std::vector<ImageRegion> regions;
    ImageRegions(&game, &regions);
    size_t state = 0;
    for (const ImageRegion& r : regions) state += r.n;
    std::printf("image state: %zu bytes in %zu regions\n", state, regions.size());

    const size_t empty = Run(&game, kKinds, 0);
    std::printf("empty history: %zu bytes\n\n%-28s %10s\n", empty, "one step of", "bytes");
    size_t worst = 0;
    const Kind* worstKind = nullptr;
    for (const Kind& k : kKinds) {
        const size_t one = Run(&game, &k, 1) - empty;
        std::printf("%-28s %10zu\n", k.name, one);
        if (one > worst) {
            worst = one;
            worstKind = &k;
        }
    }
    std::printf("%-28s %10zu\n", "sort", Run(&game, nullptr, 1) - empty);

    game.undo = UndoHistory{};
    const size_t heapBefore = mallinfo2().uordblks;
    const size_t total = Run(&game, worstKind, unsigned(UndoMaxSteps) + 10);
    const size_t heap = mallinfo2().uordblks - heapBefore;
    std::printf("\n%zu steps kept of %zu: %s each: %zu bytes (%.1f KiB) counted, "
                "%zu bytes (%.1f KiB) taken from the heap\n",
                game.undo.steps.size(), UndoMaxSteps + 10, worstKind->name, total, total / 1024.0,
                heap, heap / 1024.0);
    // While a step is recorded the history also holds a copy of the state,
    // and its end a second one for the comparison.
    std::printf("peak while recording one more: %zu bytes (%.1f KiB)\n", total + 2 * state,
                (total + 2 * state) / 1024.0);
    return 0;
}
