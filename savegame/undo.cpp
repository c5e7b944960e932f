// The edit history: steps recorded as the bytes they changed, undone and
// redone by putting those bytes back.
//
// The image state is seen as one run of bytes, the regions of ImageRegions
// one after another.  A step keeps, for each run of changed bytes, its
// offset and the XOR of the bytes before and after: applied once it turns
// after into before, applied again before into after, so one copy serves
// undo and redo.  Close runs are joined, so a column copied down many rows
// costs a few bytes per row.
#include "savegame/undo.h"

#include <cstring>

#include "savegame/savegame.h"

void ImageRegions(SaveGame* game, std::vector<ImageRegion>* out) {
    out->clear();
    if (!game) return;
    // The planet records in row order, each with its slot index.
    if (!game->planets.empty())
        out->push_back({reinterpret_cast<uint8_t*>(game->planets.data()),
                        sizeof(PlanetRecord) * game->planets.size(), sizeof(PlanetRecord)});
    // The race blocks: designs and fleet tables.
    out->push_back({reinterpret_cast<uint8_t*>(game->races), sizeof game->races, 0});
    // The known flags of every race.
    out->push_back({reinterpret_cast<uint8_t*>(game->known.flags), sizeof game->known.flags, 0});
}

namespace {

// Gaps of up to this many unchanged bytes are kept inside one run.
constexpr size_t kJoinGap = 6;

// The image state, or where the step has a scope the bytes of its pieces
// one after another.
void Capture(SaveGame* game, const std::vector<UndoScope>& scope, std::vector<uint8_t>* out) {
    out->clear();
    if (!scope.empty()) {
        for (const UndoScope& s : scope) out->insert(out->end(), s.p, s.p + s.n);
        return;
    }
    std::vector<ImageRegion> regions;
    ImageRegions(game, &regions);
    for (const ImageRegion& r : regions) out->insert(out->end(), r.p, r.p + r.n);
}

void Put32(std::vector<uint8_t>* v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v->push_back(uint8_t(x >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Runs of before XOR now over n bytes, where they differ, appended to runs
// with their offsets counted from `at`.
void DiffInto(const uint8_t* a, const uint8_t* b, size_t n, size_t at, std::vector<uint8_t>* out) {
    std::vector<uint8_t>& runs = *out;
    size_t i = 0;
    while (i < n) {
        // Equal bytes are passed over a word at a time: an edit changes a
        // few bytes of tens of thousands.
        while (i + 8 <= n && std::memcmp(a + i, b + i, 8) == 0) i += 8;
        while (i < n && a[i] == b[i]) ++i;
        if (i >= n) break;
        size_t end = i + 1, same = 0;
        for (size_t j = end; j < n && same <= kJoinGap; ++j) {
            if (a[j] != b[j]) {
                end = j + 1;
                same = 0;
            } else {
                ++same;
            }
        }
        Put32(&runs, uint32_t(at + i));
        Put32(&runs, uint32_t(end - i));
        for (size_t j = i; j < end; ++j) runs.push_back(a[j] ^ b[j]);
        i = end;
    }
}

// The runs of a step: over the whole state, or piece by piece of its scope
// at the pieces' places in the state.
std::vector<uint8_t> Diff(SaveGame* game, const std::vector<UndoScope>& scope, const std::vector<uint8_t>& before,
                          const std::vector<uint8_t>& now) {
    std::vector<uint8_t> runs;
    if (scope.empty()) {
        DiffInto(before.data(), now.data(), before.size() < now.size() ? before.size() : now.size(), 0, &runs);
        return runs;
    }
    std::vector<ImageRegion> regions;
    ImageRegions(game, &regions);
    size_t k = 0;
    for (const UndoScope& s : scope) {
        size_t base = 0;
        for (const ImageRegion& r : regions) {
            if (s.p >= r.p && s.p + s.n <= r.p + r.n) {
                if (k + s.n <= before.size() && k + s.n <= now.size())
                    DiffInto(before.data() + k, now.data() + k, s.n, base + size_t(s.p - r.p), &runs);
                break;
            }
            base += r.n;
        }
        k += s.n;
    }
    return runs;
}

// XORs the runs into the image state.
void ApplyRuns(SaveGame* game, const std::vector<uint8_t>& runs) {
    std::vector<ImageRegion> regions;
    ImageRegions(game, &regions);
    size_t k = 0;
    while (k + 8 <= runs.size()) {
        size_t at = Get32(&runs[k]);
        const size_t len = Get32(&runs[k + 4]);
        k += 8;
        if (k + len > runs.size()) return;
        const uint8_t* x = &runs[k];
        k += len;
        size_t base = 0;
        size_t left = len;
        for (const ImageRegion& r : regions) {
            if (left == 0) break;
            if (at < base + r.n) {
                const size_t from = at - base;
                const size_t take = r.n - from < left ? r.n - from : left;
                for (size_t j = 0; j < take; ++j) r.p[from + j] ^= x[j];
                x += take;
                left -= take;
                at += take;
            }
            base += r.n;
        }
    }
}

// Puts the records into an order: forward (redo) moves the record at row
// order[i] to row i; backward (undo) moves the record at row i back to order[i].
void ApplyOrder(SaveGame* game, const std::vector<uint16_t>& order, bool forward) {
    std::vector<ImageRegion> regions;
    ImageRegions(game, &regions);
    for (const ImageRegion& r : regions) {
        if (!r.record) continue;
        const size_t rows = r.n / r.record;
        if (order.size() != rows) return;
        std::vector<uint8_t> copy(r.p, r.p + r.n);
        for (size_t i = 0; i < rows; ++i) {
            const size_t from = forward ? order[i] : i, to = forward ? i : order[i];
            if (from >= rows || to >= rows) return;   // checked when kept; never partly applied
            std::memcpy(r.p + to * r.record, copy.data() + from * r.record, r.record);
        }
        return;
    }
}

bool IsPermutation(const std::vector<uint16_t>& order) {
    std::vector<bool> seen(order.size(), false);
    for (uint16_t v : order) {
        if (v >= order.size() || seen[v]) return false;
        seen[v] = true;
    }
    return true;
}

void Keep(UndoHistory& h, UndoStep step) {
    h.steps.erase(h.steps.begin() + long(h.done), h.steps.end());
    h.steps.push_back(std::move(step));
    while (h.steps.size() > UndoMaxSteps) h.steps.pop_front();
    h.done = h.steps.size();
}

}  // namespace

namespace {

template <typename T>
void PutPlain(std::vector<uint8_t>* out, const T& v) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), b, b + sizeof v);
}

template <typename T>
bool GetPlain(const std::vector<uint8_t>& in, size_t* at, T* v) {
    if (*at + sizeof *v > in.size()) return false;
    std::memcpy(v, in.data() + *at, sizeof *v);
    *at += sizeof *v;
    return true;
}

// The base state as one run of bytes: the counts, the technology areas read,
// the known flags as read, then the file's bytes.
std::vector<uint8_t> BaseState(const SaveGame& g) {
    std::vector<uint8_t> out;
    PutPlain(&out, g.uLayout);
    PutPlain(&out, g.uPlanetCount);
    PutPlain(&out, g.uRaceCount);
    PutPlain(&out, g.techAreaRead);
    PutPlain(&out, g.knownAsLoaded);
    out.insert(out.end(), g.bytes.begin(), g.bytes.end());
    return out;
}

bool SetBaseState(SaveGame* g, const std::vector<uint8_t>& in) {
    SaveGame t;
    size_t at = 0;
    if (!GetPlain(in, &at, &t.uLayout) || !GetPlain(in, &at, &t.uPlanetCount) ||
        !GetPlain(in, &at, &t.uRaceCount) || !GetPlain(in, &at, &t.techAreaRead) ||
        !GetPlain(in, &at, &t.knownAsLoaded))
        return false;
    g->uLayout = t.uLayout;
    g->uPlanetCount = t.uPlanetCount;
    g->uRaceCount = t.uRaceCount;
    std::memcpy(g->techAreaRead, t.techAreaRead, sizeof t.techAreaRead);
    g->knownAsLoaded = t.knownAsLoaded;
    // The file's bytes stay what they were: kept apart once they are not
    // the bytes a save lays the fields over.
    if (g->diskIsBytes) {
        g->diskApart = std::move(g->bytes);
        g->diskIsBytes = false;
    }
    g->bytes.assign(in.begin() + long(at), in.end());
    // The marker's memo does not see these bytes: it starts anew.
    g->diffMemo = ImageDiffMemo{};
    return true;
}

void SwapBase(SaveGame* game, std::vector<uint8_t>* state) {
    std::vector<uint8_t> old = BaseState(*game);
    if (state->empty() || SetBaseState(game, *state)) *state = std::move(old);
}

}  // namespace

void UndoSwapBase(SaveGame* game, const SaveGame& from) {
    if (!game) return;
    std::vector<uint8_t> state = BaseState(from);
    SwapBase(game, &state);
    if (game->undo.open) game->undo.pending.base = std::move(state);
}

namespace {

void BeginStep(SaveGame* game, const std::string& what, uint16_t row, uint16_t column,
               std::vector<UndoScope> scope) {
    UndoHistory& h = game->undo;
    h.open = true;
    h.pending = UndoStep{};
    h.pending.what = what;
    h.pending.row = row;
    h.pending.column = column;
    h.scope = std::move(scope);
    Capture(game, h.scope, &h.before);
}

}  // namespace

void UndoBegin(SaveGame* game, const std::string& what, uint16_t row, uint16_t column) {
    if (!game || game->undo.open) return;
    BeginStep(game, what, row, column, {});
}

void UndoBeginScoped(SaveGame* game, const std::string& what, uint16_t row, uint16_t column,
                     std::vector<UndoScope> scope) {
    if (!game || game->undo.open) return;
    // A piece outside the image state (or none at all) leaves the step to
    // compare the whole state.
    std::vector<ImageRegion> regions;
    ImageRegions(game, &regions);
    bool inside = !scope.empty();
    for (const UndoScope& s : scope) {
        bool in = false;
        for (const ImageRegion& r : regions) in |= s.p >= r.p && s.p + s.n <= r.p + r.n;
        inside &= in;
    }
    BeginStep(game, what, row, column, inside ? std::move(scope) : std::vector<UndoScope>{});
}

void UndoEnd(SaveGame* game) {
    if (!game || !game->undo.open) return;
    UndoHistory& h = game->undo;
    h.open = false;
    std::vector<uint8_t> now;
    Capture(game, h.scope, &now);
    h.pending.runs = Diff(game, h.scope, h.before, now);
    h.before.clear();
    h.before.shrink_to_fit();
    h.scope.clear();
    if (h.pending.runs.empty() && (h.pending.base.empty() || h.pending.base == BaseState(*game))) return;
    h.pending.runs.shrink_to_fit();
    Keep(h, std::move(h.pending));
}

void UndoRecordOrder(SaveGame* game, const std::string& what, uint16_t row, uint16_t column,
                     std::vector<uint16_t> order) {
    if (!game || !IsPermutation(order)) return;
    bool moved = false;
    for (size_t i = 0; i < order.size(); ++i) moved |= order[i] != i;
    if (!moved) return;
    UndoStep s;
    s.what = what;
    s.row = row;
    s.column = column;
    s.order = std::move(order);
    Keep(game->undo, std::move(s));
}

const UndoStep* UndoUndo(SaveGame* game) {
    if (!game || game->undo.open || game->undo.done == 0) return nullptr;
    UndoHistory& h = game->undo;
    UndoStep& s = h.steps[--h.done];
    if (!s.order.empty()) ApplyOrder(game, s.order, false);
    ApplyRuns(game, s.runs);
    if (!s.base.empty()) SwapBase(game, &s.base);
    return &s;
}

const UndoStep* UndoRedo(SaveGame* game) {
    if (!game || game->undo.open || game->undo.done >= game->undo.steps.size()) return nullptr;
    UndoHistory& h = game->undo;
    UndoStep& s = h.steps[h.done++];
    ApplyRuns(game, s.runs);
    if (!s.order.empty()) ApplyOrder(game, s.order, true);
    if (!s.base.empty()) SwapBase(game, &s.base);
    return &s;
}

size_t UndoBytes(const UndoHistory& h) {
    size_t n = sizeof h + h.before.capacity() + h.sortOrder.capacity() * 2;
    for (const UndoStep& s : h.steps) {
        n += sizeof s + s.runs.capacity() + s.order.capacity() * 2 + s.base.capacity();
        if (s.what.capacity() > 15) n += s.what.capacity() + 1;
    }
    return n;
}
