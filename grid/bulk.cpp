// The bulk commands: sort by a column, propagate a value down, and maximum
// funding for one planet.
#include <algorithm>
#include <cstring>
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
    return PlanetWord(p, KindOffset(def->uKind));
}

// The difference of the keys read as a signed 16-bit number.  Not a
// consistent order when keys lie more than 32767 apart, which is why the
// sort below must not trust it to be one.
int CompareWords(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

// A bottom-up merge sort: every index it touches is inside the array,
// whatever the comparison answers.
template <class Less>
void MergeSort(PlanetRecord* records, uint16_t n, Less before) {
    std::vector<PlanetRecord> from(records, records + n), to(n);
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
    std::memcpy(records, from.data(), sizeof(PlanetRecord) * n);
}

}  // namespace

uint16_t SortPlanets(const ColumnDef* def, SaveGame* game) {
    if (!game || game->planets.empty() || !GridHasRows() || !def) {
        ScrBeep(0);
        return 0;
    }
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(GridWindow->uItemCount, game->planets.size()));
    if (def->uKind == KindName)
        MergeSort(game->planets.data(), n, [](const PlanetRecord& a, const PlanetRecord& b) {
            return CompareNames(a, b) < 0;
        });
    else
        MergeSort(game->planets.data(), n, [def, game](const PlanetRecord& a, const PlanetRecord& b) {
            return CompareWords(SortKey(*game, a, def), SortKey(*game, b, def)) < 0;
        });
    RepaintAll();
    return 0;
}

uint16_t PropagateDown(uint16_t row, const ColumnDef* def, SaveGame* game) {
    if (!game || game->planets.empty() || !GridHasRows() || !def || def->uKind == KindName ||
        def->uKind == KindSlot) {
        ScrBeep(0);
        return 0;
    }
    uint16_t value = 0;
    if (row < GridWindow->uItemCount && CellGet(row, def, &value))
        for (uint32_t p = row + 1u; p < GridWindow->uItemCount; ++p)
            CellSet(static_cast<uint16_t>(p), def, value);
    if (def->uKind == KindOwner)
        RepaintAll();
    else
        RepaintColumn(CurrentColumn);
    return 0;
}

uint16_t MaxFunding(uint16_t row, SaveGame* game) {
    if (!game || game->planets.empty() || !GridHasRows() || row >= GridWindow->uItemCount) {
        ScrBeep(0);
        return 0;
    }
    if (ScrPromptBox("[Max Funding]", "[press 'Y' or 'N']", "YN\r\x1b", 0, 0, JustClientCenter,
                     AttrHigh, "Are you sure you want to maximize all fund levels?") != 'Y')
        return 0;
    PlanetRecord& p = game->planets[row];
    for (uint16_t i = 0; i < 5; ++i) {
        SetPlanetWord(p, static_cast<uint16_t>(PlFunding + 2 * i), 100);
        SetPlanetWord(p, static_cast<uint16_t>(PlFundFlags + 2 * i), 1);
    }
    return 0;
}
