// The game image: layout detection, the reading of a save file's bytes into
// a SaveGame, and the bytes a save writes.  Nothing here touches a file or
// the screen; every routine works on the value it is given.
//
// What a file may claim beyond the model is cut to the model: planet counts
// to 108 slots, race counts to six races, design counts to six designs (and
// to the designs the file held whole).  A save puts back only what the read
// took from the file, over the file's own bytes, so it never changes the
// length and never changes a byte the image does not know.
#include "savegame/savegame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool WordAt(const std::vector<uint8_t>& b, size_t offset, uint16_t* value) {
    if (offset + 2 > b.size()) return false;
    *value = Word(b.data() + offset);
    return true;
}

// Lays `size` bytes over `out` at `offset`, never past its end.
void CopyTo(std::vector<uint8_t>& out, size_t offset, const void* data, size_t size) {
    if (offset >= out.size() || size == 0) return;   // nothing to lay: data may be null
    std::memcpy(out.data() + offset, data, std::min(size, out.size() - offset));
}

size_t TechListAt(uint16_t race, uint16_t field) {
    return FileTechList + size_t{race} * DesignStride + size_t{field} * TechListBytes;
}

// The count stored for a field; the list is read for that many bytes, even
// past its 60 (the count is taken as stored).
uint16_t StoredCount(const std::vector<uint8_t>& b, uint16_t race, uint16_t field) {
    uint16_t n = 0;
    WordAt(b, FileTechCount + size_t{race} * RaceStride + 2u * field, &n);
    return n;
}

void ReadKnownTech(SaveGame& g) {
    const std::vector<uint8_t>& b = g.bytes;
    for (uint16_t r = 0; r < g.uRaceCount; ++r) {
        if (FileTechCount + size_t{r} * RaceStride + 12 > b.size()) continue;
        g.techAreaRead[r] = b.size() >= TechListAt(r, TechFieldCount);
        for (uint16_t k = 0; k < TechFieldCount; ++k) KnownInBytes(b, r, k, g.known.flags[r][k]);
    }
    g.knownAsLoaded = g.known;
}

// What a read takes of one race's block besides the bytes of its designs,
// fleet words and leader: how many of those bytes the file holds, the
// design count and the treasury.
struct RaceFields {
    uint16_t designBytes, designCount, fleetBytes;
    bool treasuryRead, leaderRead;
    uint32_t treasury;
};

// The bytes of `size` at `offset` that the file holds.
size_t Held(const std::vector<uint8_t>& b, size_t offset, size_t size) {
    return offset >= b.size() ? 0 : std::min(size, b.size() - offset);
}

size_t DesignsAt(uint16_t r) { return FileDesigns + size_t{r} * DesignStride; }
size_t FleetAt(uint16_t r) { return FileFleet + size_t{r} * RaceStride; }
size_t LeaderAt(uint16_t r) { return FileLeaderName + size_t{r} * LeaderNameBytes; }

RaceFields RaceFieldsOf(const std::vector<uint8_t>& b, uint16_t r) {
    RaceFields f;
    uint16_t count = 0;
    WordAt(b, FileDesignCount + size_t{r} * RaceStride, &count);
    f.designBytes = static_cast<uint16_t>(Held(b, DesignsAt(r), DesignAreaBytes));
    // A design the file did not hold whole gets no column.
    f.designCount = std::min<uint16_t>({count, DesignMax, static_cast<uint16_t>(f.designBytes / DesignBytes)});
    f.fleetBytes = static_cast<uint16_t>(Held(b, FleetAt(r), FleetBytes));
    // Treasury: read here and laid back by ImageBytes, nowhere else.
    const size_t t = FileTreasury + size_t{r} * RaceStride;
    f.treasuryRead = Held(b, t, 4) == 4;
    f.treasury = f.treasuryRead ? uint32_t(b[t]) | uint32_t(b[t + 1]) << 8 | uint32_t(b[t + 2]) << 16 |
                                      uint32_t(b[t + 3]) << 24
                                : 0;
    f.leaderRead = Held(b, LeaderAt(r), LeaderNameBytes) == LeaderNameBytes;
    return f;
}

// One race's block as a read makes it of the bytes: every field, the
// designs and fleet words the bytes do not hold zero, and the leader's name
// zero unless the file holds all of it.
void ReadRaceBlock(const std::vector<uint8_t>& b, uint16_t r, RaceBlock& rb) {
    const RaceFields f = RaceFieldsOf(b, r);
    uint8_t* designs = reinterpret_cast<uint8_t*>(rb.designs);
    uint8_t* fleet = reinterpret_cast<uint8_t*>(rb.fleet);
    if (f.designBytes) std::memcpy(designs, b.data() + DesignsAt(r), f.designBytes);
    std::memset(designs + f.designBytes, 0, DesignAreaBytes - f.designBytes);
    if (f.fleetBytes) std::memcpy(fleet, b.data() + FleetAt(r), f.fleetBytes);
    std::memset(fleet + f.fleetBytes, 0, FleetBytes - f.fleetBytes);
    if (f.leaderRead)
        std::memcpy(rb.leader, b.data() + LeaderAt(r), LeaderNameBytes);
    else
        std::memset(rb.leader, 0, sizeof rb.leader);
    rb.uDesignBytesRead = f.designBytes;
    rb.uDesignCount = f.designCount;
    rb.uFleetBytesRead = f.fleetBytes;
    rb.bTreasuryRead = f.treasuryRead;
    rb.uTreasury = f.treasury;
    rb.bLeaderRead = f.leaderRead;
}

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// The block is what ReadRaceBlock makes of the bytes, found without making it.
static_assert(sizeof(RaceBlock) == 3032, "RaceAsRead and SameRace compare every field of a race block");
bool RaceAsRead(const RaceBlock& rb, const std::vector<uint8_t>& b, uint16_t r) {
    const RaceFields f = RaceFieldsOf(b, r);
    if (rb.uDesignBytesRead != f.designBytes || rb.uDesignCount != f.designCount ||
        rb.uFleetBytesRead != f.fleetBytes || rb.bTreasuryRead != f.treasuryRead || rb.uTreasury != f.treasury ||
        rb.bLeaderRead != f.leaderRead)
        return false;
    const uint8_t* designs = reinterpret_cast<const uint8_t*>(rb.designs);
    const uint8_t* fleet = reinterpret_cast<const uint8_t*>(rb.fleet);
    return (f.designBytes == 0 || std::memcmp(designs, b.data() + DesignsAt(r), f.designBytes) == 0) &&
           AllZero(designs + f.designBytes, DesignAreaBytes - f.designBytes) &&
           (f.fleetBytes == 0 || std::memcmp(fleet, b.data() + FleetAt(r), f.fleetBytes) == 0) &&
           AllZero(fleet + f.fleetBytes, FleetBytes - f.fleetBytes) &&
           (f.leaderRead ? std::memcmp(rb.leader, b.data() + LeaderAt(r), LeaderNameBytes) == 0
                         : AllZero(rb.leader, LeaderNameBytes));
}

void ReadRaceBlocks(SaveGame& g) {
    for (uint16_t r = 0; r < g.uRaceCount; ++r) ReadRaceBlock(g.bytes, r, g.races[r]);
}

// Every field of two race blocks alike (their padding aside).
bool SameRace(const RaceBlock& a, const RaceBlock& b) {
    return a.uDesignCount == b.uDesignCount && a.uDesignBytesRead == b.uDesignBytesRead &&
           a.uFleetBytesRead == b.uFleetBytesRead && a.uTreasury == b.uTreasury &&
           a.bTreasuryRead == b.bTreasuryRead && a.bLeaderRead == b.bLeaderRead &&
           std::memcmp(a.leader, b.leader, sizeof a.leader) == 0 &&
           std::memcmp(a.designs, b.designs, sizeof a.designs) == 0 &&
           std::memcmp(a.fleet, b.fleet, sizeof a.fleet) == 0;
}

// The technologies of one race and field as a save writes them: nothing when
// the known set is as loaded; otherwise count, level and list.
void PutTechField(const SaveGame& g, uint16_t r, uint16_t k, std::vector<uint8_t>& out) {
    const uint8_t* now = g.known.flags[r][k];
    const uint8_t* before = g.knownAsLoaded.flags[r][k];
    if (std::equal(now, now + TechEntryMax, before)) return;

    const TechField& field = TechCatalogue[k];
    uint16_t knownNow = 0;
    for (uint16_t e = 0; field.pEntries[e].pszName; ++e) knownNow += now[e] ? 1 : 0;
    std::vector<uint8_t> list;
    bool placed[TechEntryMax] = {};
    // The ids known before keep the game's order of the file.  The walk
    // ends once every known entry is placed or the list is full: the bytes
    // after could add nothing that is written.
    const uint16_t stored = StoredCount(g.bytes, r, k);
    const size_t at = TechListAt(r, k);
    for (size_t i = 0; i < stored && at + i < g.bytes.size(); ++i) {
        if (list.size() == knownNow || list.size() >= TechListBytes) break;
        int e = TechEntryIndex(k, static_cast<int8_t>(g.bytes[at + i]));
        if (e < 0 || !now[e] || placed[e]) continue;
        placed[e] = true;
        list.push_back(static_cast<uint8_t>(field.pEntries[e].uId & 0xFF));
    }
    // The newly known follow in catalogue order.
    uint16_t highest = 0, known = 0;
    for (uint16_t e = 0; field.pEntries[e].pszName; ++e) {
        if (!now[e]) continue;
        ++known;
        highest = std::max(highest, field.pEntries[e].uId);
        if (!placed[e]) list.push_back(static_cast<uint8_t>(field.pEntries[e].uId & 0xFF));
    }
    if (list.size() > TechListBytes) list.resize(TechListBytes);
    uint8_t word[2];
    PutWord(word, static_cast<uint16_t>(list.size()));
    CopyTo(out, FileTechCount + size_t{r} * RaceStride + 2u * k, word, 2);
    PutWord(word, TechLevel(known, highest));
    CopyTo(out, FileHighestTech + size_t{r} * RaceStride + 2u * k, word, 2);
    CopyTo(out, at, list.data(), list.size());
}

}  // namespace

bool KnownInBytes(const std::vector<uint8_t>& b, uint16_t r, uint16_t k, uint8_t flags[TechEntryMax]) {
    std::fill(flags, flags + TechEntryMax, 0);
    if (r >= RaceMax || k >= TechFieldCount) return false;
    const size_t list = TechListAt(r, k);
    if (FileTechCount + size_t{r} * RaceStride + 2u * k + 2 > b.size() || list >= b.size()) return false;
    const size_t n = std::min<size_t>(StoredCount(b, r, k), b.size() - list);
    // Which byte values the list holds.  A stored count may reach
    // thousands of bytes past the list: such a stretch is searched once
    // per entry id (a fast scan each) instead of byte by byte.
    // Each byte is a signed id: one from 128 up, or one that names no
    // entry, is skipped; an id names the first entry that has it.
    const int8_t* index = TechEntryIndexes(k);
    const uint8_t* p = b.data() + list;
    if (n <= 4 * TechListBytes) {
        for (size_t i = 0; i < n; ++i) {
            const int e = p[i] < 128 ? index[p[i]] : -1;
            if (e >= 0) flags[e] = 1;
        }
        return true;
    }
    const TechField& field = TechCatalogue[k];
    for (uint16_t e = 0; e < field.uCount; ++e) {
        const uint16_t id = field.pEntries[e].uId;
        if (id < 128 && index[id] == e && std::memchr(p, id, n)) flags[e] = 1;
    }
    return true;
}

void SetPlanetWord(PlanetRecord& p, uint16_t offset, uint16_t value) {
    if (offset == PlSlot)
        p.uSlot = value;
    else if (offset <= PlanetBytes - 2)
        PutWord(p.bytes + offset, value);
}

void SetDesignWord(ShipDesign& d, uint16_t offset, uint16_t value) {
    if (offset <= DesignBytes - 2) PutWord(d.bytes + offset, value);
}

uint16_t* FleetWord(SaveGame& game, uint16_t race, uint16_t slot, uint16_t design) {
    return const_cast<uint16_t*>(FleetWord(static_cast<const SaveGame&>(game), race, slot, design));
}

bool TechIsKnown(const SaveGame& game, uint16_t race, uint16_t field, uint16_t entry) {
    if (race >= RaceMax || field >= TechFieldCount || entry >= TechEntryMax) return false;
    return game.known.flags[race][field][entry] != 0;
}

void SetTechKnown(SaveGame& game, uint16_t race, uint16_t field, uint16_t entry, bool known) {
    if (race >= RaceMax || field >= TechFieldCount || entry >= TechCatalogue[field].uCount) return;
    game.known.flags[race][field][entry] = known ? 1 : 0;
}

uint16_t TechLevel(uint16_t known, uint16_t highest) {
    if (known == 0) return 0;
    if (known == 1) return highest;
    int level = int{highest} + int{known} - ((int{highest} - 1) / 5 + 2);
    return static_cast<uint16_t>(std::clamp(level, 1, 99));
}

bool DetectLayout(const std::vector<uint8_t>& b, uint16_t releaseOption, uint16_t* layout,
                  uint16_t* planetCount) {
    uint16_t count = 0;
    bool ok;
    if (releaseOption == 2) {
        *layout = LayoutNew;
        ok = WordAt(b, FileCountNew, &count);
    } else if (releaseOption == 1) {
        *layout = LayoutOld;
        ok = WordAt(b, FileCountOld, &count);
    } else {
        uint16_t old = 0, neu = 0;
        ok = WordAt(b, FileCountOld, &old);
        if (ok && IsGalaxySize(old)) {
            // A 1.2/1.3 save is exactly 59036 bytes; when its own count word
            // is a galaxy size too, the first word is a coincidence.
            if (WordAt(b, FileCountNew, &neu) && IsGalaxySize(neu) && b.size() == NewFileLength) {
                *layout = LayoutNew;
                count = neu;
            } else {
                *layout = LayoutOld;
                count = old;
            }
        } else {
            *layout = ok ? LayoutNew : LayoutOld;
            ok = ok && WordAt(b, FileCountNew, &count);
        }
    }
    if (!ok) count = 0;
    // Slots past 107 have no fleet row and, in the newer layout, would lie
    // over the race area: the model holds 108 planets.
    *planetCount = std::min<uint16_t>(count, MaxPlanetSlots);
    return ok;
}

uint16_t RaceCount(const std::vector<PlanetRecord>& planets) {
    uint16_t m = 0;
    for (const PlanetRecord& p : planets) {
        uint16_t owner = PlanetWord(p, PlOwner);
        if (owner < 8) m = std::max(m, owner);
    }
    return std::min<uint16_t>(m + 1, RaceMax);
}

bool IsGalaxySize(uint16_t v) { return v == 24 || v == 48 || v == 70 || v == 108; }

namespace {
void MemoAsFile(const SaveGame& game);
void MemoAsRead(const SaveGame& game);
}  // namespace

namespace {

// What a read of the bytes gives, with the layout and planet count found.
ReadResult Readable(const std::vector<uint8_t>& bytes, uint16_t releaseOption, uint16_t* layout,
                    uint16_t* count) {
    *layout = LayoutOld;
    *count = 0;
    if (!DetectLayout(bytes, releaseOption, layout, count)) return ReadTooShort;
    // A part of a galaxy is not shown as the file.
    if (size_t{*count} * PlanetBytes > bytes.size()) return ReadShortPlanet;
    return ReadOk;
}

}  // namespace

ReadResult ImageReadResult(const std::vector<uint8_t>& bytes, uint16_t releaseOption) {
    uint16_t layout, count;
    return Readable(bytes, releaseOption, &layout, &count);
}

ReadResult ReadImage(SaveGame& game, std::vector<uint8_t> bytes, uint16_t releaseOption) {
    std::string name = std::move(game.fileName);
    const FileStamp stamp = game.stamp;
    // A fresh image made where the old one was: assigning SaveGame{} would
    // zero a temporary of the image's size and copy it over.
    std::destroy_at(&game);
    ::new (static_cast<void*>(&game)) SaveGame;
    game.fileName = std::move(name);
    game.stamp = stamp;
    return ReadMadeImage(game, std::move(bytes), releaseOption);
}

ReadResult ReadMadeImage(SaveGame& game, std::vector<uint8_t> bytes, uint16_t releaseOption) {
    game.bytes = std::move(bytes);

    uint16_t layout = LayoutOld, count = 0;
    const ReadResult readable = Readable(game.bytes, releaseOption, &layout, &count);
    game.uLayout = layout;
    game.uPlanetCount = count;
    if (readable != ReadOk) return readable;
    // Each record made from its bytes: none zeroed first.
    game.planets.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        PlanetRecord& p = game.planets.emplace_back();
        std::memcpy(p.bytes, game.bytes.data() + size_t{i} * PlanetBytes, PlanetBytes);
        p.uSlot = i;
    }
    game.uRaceCount = RaceCount(game.planets);
    if (layout == LayoutNew) {
        ReadRaceBlocks(game);
        ReadKnownTech(game);
    }
    MemoAsRead(game);
    return ReadOk;
}

int ImageBytes(const SaveGame& game, std::vector<uint8_t>* out) {
    // Every slot 0..n-1 must have exactly one record, or some slot would be
    // written twice and another not at all.
    const size_t n = game.planets.size();
    std::vector<bool> seen(n, false);
    for (const PlanetRecord& p : game.planets) {
        if (p.uSlot >= n || seen[p.uSlot]) return WriteBadSlots;
        seen[p.uSlot] = true;
    }
    *out = game.bytes;
    for (const PlanetRecord& p : game.planets) CopyTo(*out, size_t{p.uSlot} * PlanetBytes, p.bytes, PlanetBytes);
    if (game.uLayout != LayoutNew) return WriteOk;
    const uint16_t races = std::min<uint16_t>(game.uRaceCount, RaceMax);
    for (uint16_t r = 0; r < races; ++r) {
        const RaceBlock& b = game.races[r];
        CopyTo(*out, FileDesigns + size_t{r} * DesignStride, b.designs, std::min<size_t>(b.uDesignBytesRead, DesignAreaBytes));
        CopyTo(*out, FileFleet + size_t{r} * RaceStride, b.fleet, std::min<size_t>(b.uFleetBytesRead, FleetBytes));
        // Treasury: its four bytes only, and only when the file held them.
        if (b.bTreasuryRead) {
            const uint8_t t[4] = {uint8_t(b.uTreasury), uint8_t(b.uTreasury >> 8), uint8_t(b.uTreasury >> 16),
                                  uint8_t(b.uTreasury >> 24)};
            CopyTo(*out, FileTreasury + size_t{r} * RaceStride, t, sizeof t);
        }
        if (b.bLeaderRead) CopyTo(*out, FileLeaderName + size_t{r} * LeaderNameBytes, b.leader, LeaderNameBytes);
        if (!game.techAreaRead[r]) continue;
        for (uint16_t k = 0; k < TechFieldCount; ++k) PutTechField(game, r, k, *out);
    }
    return WriteOk;
}

namespace {

// The fields that choose what is laid over the bytes: the part of the
// state that follows the regions.
template <typename F>
void ForTailState(const SaveGame& game, F f) {
    f(&game.uLayout, sizeof game.uLayout);
    f(&game.uRaceCount, sizeof game.uRaceCount);
    f(game.techAreaRead, sizeof game.techAreaRead);
    f(&game.knownAsLoaded, sizeof game.knownAsLoaded);
}

// Everything ImageBytes reads that may change while the file's bytes stay:
// the image state edits change, in the order of ImageRegions, then the
// tail.  Calls f(p, n) per piece.
template <typename F>
void ForDiffState(const SaveGame& game, F f) {
    std::vector<ImageRegion> regions;
    ImageRegions(const_cast<SaveGame*>(&game), &regions);
    for (const ImageRegion& r : regions) f(r.p, r.n);
    ForTailState(game, f);
}

// The state, or its tail alone, is `state`.
bool SameAs(const SaveGame& game, const std::vector<uint8_t>& state, bool tailOnly) {
    size_t at = 0;
    bool same = true;
    auto piece = [&](const void* p, size_t n) {
        same = same && at + n <= state.size() && std::memcmp(state.data() + at, p, n) == 0;
        at += n;
    };
    if (tailOnly)
        ForTailState(game, piece);
    else
        ForDiffState(game, piece);
    return same && at == state.size();
}

// A memo kept by a read (memo.asRead) holds no copy of the regions: the
// state it was found for is the image as the read made it of the file's
// bytes, but for the planet rows that changed since, each kept as it was
// when last looked at.  Its `state` is the tail alone.

// The planet record of a row as the memo's state has it: its bytes and slot.
struct RowWas {
    const uint8_t* bytes;
    uint16_t slot;
};

RowWas RowAsRead(const SaveGame& game, const ImageDiffMemo& memo, size_t row) {
    if (row < memo.rowWas.size() && memo.rowWas[row] != 0) {
        const PlanetRecord& p = memo.recordsWas[memo.rowWas[row] - 1];
        return {p.bytes, p.uSlot};
    }
    return {game.bytes.data() + row * PlanetBytes, uint16_t(row)};
}

bool SameRow(const PlanetRecord& p, RowWas was) {
    return p.uSlot == was.slot && std::memcmp(p.bytes, was.bytes, PlanetBytes) == 0;
}

// Everything but the planet records is as the read left it.
bool RestAsRead(const SaveGame& game, const ImageDiffMemo& memo) {
    if (game.planets.size() != memo.readRows || !SameAs(game, memo.state, true)) return false;
    // The tail holds as read: the layout and race count say what was read.
    static const RaceBlock kNone = {};
    for (uint16_t r = 0; r < RaceMax; ++r) {
        const bool read = game.uLayout == LayoutNew && r < game.uRaceCount;
        if (!(read ? RaceAsRead(game.races[r], game.bytes, r) : SameRace(game.races[r], kNone))) return false;
    }
    // The read's known flags are the ones it kept as loaded.
    return std::memcmp(&game.known, &game.knownAsLoaded, sizeof game.known) == 0;
}


}  // namespace

namespace {

bool Differs(const ImageDiffMemo& memo) { return !memo.bytesOk || memo.differing != 0; }

void KeepState(const SaveGame& game, ImageDiffMemo& memo) {
    size_t n = 0;
    ForDiffState(game, [&n](const void*, size_t k) { n += k; });
    memo.state.clear();
    memo.state.reserve(n);   // copied once, not again as it grows
    ForDiffState(game, [&memo](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        memo.state.insert(memo.state.end(), b, b + n);
    });
    memo.asRead = false;
    memo.rowWas.clear();
    memo.recordsWas.clear();
    memo.valid = true;
}

// A record's bytes are what a save writes at its slot (within the file's
// length): the count of differing bytes moves by what the record's change
// did to them.
void CountChange(const SaveGame& game, const uint8_t* was, const PlanetRecord& p, ImageDiffMemo& memo) {
    const std::vector<uint8_t>& disk = DiskBytes(game);
    const size_t base = size_t{p.uSlot} * PlanetBytes;
    for (size_t k = 0; k < PlanetBytes && base + k < disk.size(); ++k) {
        if (was[k] == p.bytes[k]) continue;
        const uint8_t file = disk[base + k];
        memo.differing = memo.differing - (was[k] != file) + (p.bytes[k] != file);
    }
}

// A slot moved, or a record laid where the race areas are: built anew.
bool PatchableRow(const PlanetRecord& p, uint16_t wasSlot) {
    return wasSlot == p.uSlot && size_t{p.uSlot} * PlanetBytes + PlanetBytes <= FileTreasury;
}

// For a memo kept by a read, what SameAs and PatchPlanetBytes do for one
// that holds the state, in one look: true when nothing changed or only the
// bytes of planet records (each changed row is then kept as it is now).
bool PatchRowsAsRead(const SaveGame& game, ImageDiffMemo& memo) {
    if (!RestAsRead(game, memo)) return false;
    std::vector<size_t> changed;
    for (size_t i = 0; i < game.planets.size(); ++i) {
        const RowWas was = RowAsRead(game, memo, i);
        if (SameRow(game.planets[i], was)) continue;
        if (!PatchableRow(game.planets[i], was.slot)) return false;
        changed.push_back(i);
    }
    if (changed.empty()) return true;
    if (memo.rowWas.empty()) memo.rowWas.assign(game.planets.size(), 0);
    for (size_t i : changed) {
        const PlanetRecord& p = game.planets[i];
        CountChange(game, RowAsRead(game, memo, i).bytes, p, memo);
        if (memo.rowWas[i] == 0) {
            memo.recordsWas.push_back(p);
            memo.rowWas[i] = uint16_t(memo.recordsWas.size());
        } else {
            memo.recordsWas[memo.rowWas[i] - 1] = p;
        }
    }
    memo.differs = Differs(memo);
    return true;
}

// Brings the memo up to date where the state it was found for differs from
// the image's in the bytes of planet records alone (not their slots): the
// bytes a save writes change there only, record by record.  False, with the
// memo untouched, when anything else changed.
bool PatchPlanetBytes(const SaveGame& game, ImageDiffMemo& memo) {
    if (!memo.bytesOk || game.planets.empty()) return false;
    const size_t planetState = game.planets.size() * sizeof(PlanetRecord);
    size_t at = 0;
    bool same = true, first = true;
    ForDiffState(game, [&](const void* p, size_t n) {
        if (first) {   // the planet records: looked at below
            first = false;
            same = same && n == planetState;
        } else {
            same = same && at + n <= memo.state.size() && std::memcmp(memo.state.data() + at, p, n) == 0;
        }
        at += n;
    });
    if (!same || at != memo.state.size()) return false;
    std::vector<size_t> changed;
    for (size_t i = 0; i < game.planets.size(); ++i) {
        const uint8_t* was = memo.state.data() + i * sizeof(PlanetRecord);
        const PlanetRecord& p = game.planets[i];
        if (std::memcmp(was, &p, sizeof p) == 0) continue;
        uint16_t slot;
        std::memcpy(&slot, was + offsetof(PlanetRecord, uSlot), sizeof slot);
        if (!PatchableRow(p, slot)) return false;
        changed.push_back(i);
    }
    // What they were is the memo's state.
    for (size_t i : changed) {
        const PlanetRecord& p = game.planets[i];
        uint8_t* was = memo.state.data() + i * sizeof(PlanetRecord);
        CountChange(game, was, p, memo);
        std::memcpy(was, &p, sizeof p);
    }
    memo.differs = Differs(memo);
    return true;
}

}  // namespace

bool ImageDiffers(const SaveGame& game) {
    ImageDiffMemo& memo = game.diffMemo;
    if (memo.valid && memo.asRead) {
        if (PatchRowsAsRead(game, memo)) return memo.differs;
    } else if (memo.valid) {
        if (SameAs(game, memo.state, false) || PatchPlanetBytes(game, memo)) return memo.differs;
    }
    std::vector<uint8_t> now;
    const std::vector<uint8_t>& disk = DiskBytes(game);
    memo.bytesOk = ImageBytes(game, &now) == WriteOk && now.size() == disk.size();
    memo.differing = 0;
    if (memo.bytesOk) {
        // Equal words passed over at once: mostly the bytes are the file's.
        const size_t n = now.size();
        const uint8_t* a = now.data();
        const uint8_t* b = disk.data();
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
            if (std::memcmp(a + i, b + i, 8) != 0)
                for (size_t k = i; k < i + 8; ++k) memo.differing += a[k] != b[k];
        for (; i < n; ++i) memo.differing += a[i] != b[i];
    }
    memo.differs = Differs(memo);
    KeepState(game, memo);
    return memo.differs;
}

namespace {

// The image is the file's bytes (just saved): nothing differs.
void MemoAsFile(const SaveGame& game) {
    ImageDiffMemo& memo = game.diffMemo;
    memo = ImageDiffMemo{};
    memo.bytesOk = true;
    KeepState(game, memo);
}

// The image is as a read just made it of the file's bytes: nothing
// differs, and the state is the bytes' own (the tail aside), so none of it
// is copied.
void MemoAsRead(const SaveGame& game) {
    ImageDiffMemo& memo = game.diffMemo;
    memo = ImageDiffMemo{};
    memo.bytesOk = true;
    memo.asRead = true;
    memo.readRows = game.planets.size();
    ForTailState(game, [&memo](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        memo.state.insert(memo.state.end(), b, b + n);
    });
    memo.valid = true;
}

}  // namespace

void ImageSaved(SaveGame& game, std::vector<uint8_t> written) {
    game.bytes = std::move(written);
    game.diskIsBytes = true;
    std::vector<uint8_t>().swap(game.diskApart);
    game.knownAsLoaded = game.known;
    MemoAsFile(game);
}

RestoreResult RestoreVersion(SaveGame& game, std::vector<uint8_t> version) {
    // Read with the open game's layout: detection could take a version for
    // the other release, and a forced layout then tells what is wrong.
    uint16_t layout = LayoutOld, count = 0;
    if (DetectLayout(version, 0, &layout, &count) && layout != game.uLayout) {
        uint16_t forced = 0;
        // Detection can only guess; the count at the open game's place decides.
        if (!DetectLayout(version, game.uLayout == LayoutNew ? 2 : 1, &forced, &count) ||
            count != game.planets.size())
            return RestoreOtherLayout;
    }
    SaveGame v;
    if (ReadImage(v, std::move(version), game.uLayout == LayoutNew ? 2 : 1) != ReadOk) return RestoreUnreadable;
    if (v.planets.size() != game.planets.size()) return RestoreOtherCount;
    game.planets = v.planets;
    std::memcpy(game.races, v.races, sizeof game.races);
    game.known = v.known;
    UndoSwapBase(&game, v);
    return RestoreOk;
}
