// The game image: layout detection and the routines that move planet
// records, race blocks and known technologies between a save file and the
// image.  Every routine seeks to absolute offsets itself and never touches a
// byte outside the areas it owns; nothing here extends a file.
//
// What a file may claim beyond the model is cut to the model: planet counts
// to 108 slots, race counts to six races, design counts to six designs (and
// to the designs the file held whole).  The write routines put back only what
// the last read took from the file, so a short file never receives data of
// an earlier file, and never grows.
#include "savegame/savegame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "savegame/techcat.h"

RaceBlock RaceArea[RaceMax];
uint16_t PlanetCountInFile = 0;
uint16_t PlanetRecordsRead = 0;

// Per race: whether the last technology read found the race's whole
// technology area (counts and all six lists) inside the file.  Only those
// races have their technologies written back.
static bool TechAreaRead[RaceMax];

static uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

static void PutWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t PlanetWord(const PlanetRecord& p, uint16_t offset) {
    if (offset == PlSlot) return p.uSlot;
    if (offset > PlanetBytes - 2) return 0;
    return Word(p.bytes + offset);
}

void SetPlanetWord(PlanetRecord& p, uint16_t offset, uint16_t value) {
    if (offset == PlSlot)
        p.uSlot = value;
    else if (offset <= PlanetBytes - 2)
        PutWord(p.bytes + offset, value);
}

uint16_t DesignWord(const ShipDesign& d, uint16_t offset) {
    if (offset > DesignBytes - 2) return 0;
    return Word(d.bytes + offset);
}

void SetDesignWord(ShipDesign& d, uint16_t offset, uint16_t value) {
    if (offset <= DesignBytes - 2) PutWord(d.bytes + offset, value);
}

uint16_t* FleetWord(uint16_t race, uint16_t slot, uint16_t design) {
    if (race >= RaceMax || slot >= MaxPlanetSlots || design >= DesignMax) return nullptr;
    RaceBlock& b = RaceArea[race];
    // A word the file did not supply would never be written back: offer none.
    size_t end = (size_t{slot} * FleetWordsPerSlot + design + 1) * 2;
    if (end > b.uFleetBytesRead) return nullptr;
    return &b.fleet[slot][design];
}

// Reads `size` bytes at `offset`; the number of bytes read (0 when the seek fails).
static size_t ReadAt(FILE* f, long offset, void* buf, size_t size) {
    if (std::fseek(f, offset, SEEK_SET) != 0) return 0;
    return std::fread(buf, 1, size, f);
}

static bool ReadWordAt(FILE* f, long offset, uint16_t* value) {
    uint8_t b[2];
    if (ReadAt(f, offset, b, 2) != 2) return false;
    *value = Word(b);
    return true;
}

static bool WriteAt(FILE* f, long offset, const void* buf, size_t size) {
    if (std::fseek(f, offset, SEEK_SET) != 0) return false;
    return size == 0 || std::fwrite(buf, 1, size, f) == size;
}

static long FileLength(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

static bool IsGalaxySize(uint16_t v) { return v == 24 || v == 48 || v == 70 || v == 108; }

bool DetectLayout(FILE* f, uint16_t releaseOption, uint16_t* layout, uint16_t* planetCount) {
    uint16_t count = 0;
    bool ok;
    if (releaseOption == 2) {
        *layout = LayoutNew;
        ok = ReadWordAt(f, FileCountNew, &count);
    } else if (releaseOption == 1) {
        *layout = LayoutOld;
        ok = ReadWordAt(f, FileCountOld, &count);
    } else {
        uint16_t old = 0, neu = 0;
        ok = ReadWordAt(f, FileCountOld, &old);
        if (ok && IsGalaxySize(old)) {
            // A 1.2/1.3 save is exactly 59036 bytes; when its own count word
            // is a galaxy size too, the first word is a coincidence.
            if (ReadWordAt(f, FileCountNew, &neu) && IsGalaxySize(neu) && FileLength(f) == NewFileLength) {
                *layout = LayoutNew;
                count = neu;
            } else {
                *layout = LayoutOld;
                count = old;
            }
        } else {
            *layout = ok ? LayoutNew : LayoutOld;
            ok = ok && ReadWordAt(f, FileCountNew, &count);
        }
    }
    if (!ok) count = 0;
    // Slots past 107 have no fleet row and, in the newer layout, would lie
    // over the race area: the model holds 108 planets.
    count = std::min<uint16_t>(count, MaxPlanetSlots);
    *planetCount = count;
    PlanetCountInFile = count;
    return ok;
}

uint16_t ReadPlanets(FILE* f, uint16_t planetCount, PlanetRecord* planets) {
    PlanetRecordsRead = 0;
    planetCount = std::min<uint16_t>(planetCount, MaxPlanetSlots);
    if (planetCount == 0 || !planets || std::fseek(f, 0, SEEK_SET) != 0) return 0;
    for (uint16_t i = 0; i < planetCount; ++i) {
        if (std::fread(planets[i].bytes, 1, PlanetBytes, f) != PlanetBytes) break;
        planets[i].uSlot = i;
        PlanetRecordsRead = i + 1;
    }
    return PlanetRecordsRead;
}

uint16_t RaceCount(const PlanetRecord* planets, uint16_t recordsRead) {
    uint16_t m = 0;
    for (uint16_t i = 0; planets && i < recordsRead; ++i) {
        uint16_t owner = PlanetWord(planets[i], PlOwner);
        if (owner < 8) m = std::max(m, owner);
    }
    return std::min<uint16_t>(m + 1, RaceMax);
}

static void ClearKnown(uint16_t race) {
    for (TechField& field : TechCatalogue)
        for (TechEntry* e = field.pEntries; e->pszName; ++e) e->known[race] = 0;
}

void ReadKnownTech(FILE* f, uint16_t raceCount) {
    raceCount = std::min<uint16_t>(raceCount, RaceMax);
    long length = FileLength(f);
    for (uint16_t r = 0; r < RaceMax; ++r) {
        // Flags of races the file does not hold would belong to an earlier file.
        ClearKnown(r);
        TechAreaRead[r] = false;
    }
    for (uint16_t r = 0; r < raceCount; ++r) {
        uint8_t raw[12];
        if (ReadAt(f, FileTechCount + long{r} * RaceStride, raw, sizeof raw) != sizeof raw) continue;
        long listEnd = FileTechList + long{r} * DesignStride + 6L * TechListBytes;
        TechAreaRead[r] = length >= listEnd;
        for (uint16_t k = 0; k < TechFieldCount; ++k) {
            uint16_t n = Word(raw + 2 * k);
            if (n == 0 || std::fseek(f, FileTechList + long{r} * DesignStride + long{k} * TechListBytes, SEEK_SET) != 0)
                continue;
            // The count is taken as stored, even past the field's 60 bytes.
            for (uint16_t i = 0; i < n; ++i) {
                int c = std::fgetc(f);
                if (c == EOF) break;
                int id = static_cast<int8_t>(static_cast<uint8_t>(c));
                for (TechEntry* e = TechCatalogue[k].pEntries; e->pszName; ++e)
                    if (e->uId == id) {
                        e->known[r] = 1;
                        break;
                    }
            }
        }
    }
}

void ReadRaceBlocks(FILE* f, uint16_t raceCount) {
    raceCount = std::min<uint16_t>(raceCount, RaceMax);
    // Races the file does not hold are emptied, and what a short read leaves
    // unread stays zero: no data of an earlier file survives.
    std::memset(RaceArea, 0, sizeof RaceArea);
    for (uint16_t r = 0; r < raceCount; ++r) {
        RaceBlock& b = RaceArea[r];
        uint16_t count = 0;
        ReadWordAt(f, FileDesignCount + long{r} * RaceStride, &count);
        b.uDesignBytesRead = static_cast<uint16_t>(
            ReadAt(f, FileDesigns + long{r} * DesignStride, b.designs, DesignAreaBytes));
        // A design the file did not hold whole gets no column.
        b.uDesignCount = std::min<uint16_t>({count, DesignMax, static_cast<uint16_t>(b.uDesignBytesRead / DesignBytes)});
        // Treasury: read here, written by WriteRaceBlocks, nowhere else.
        uint8_t t[4];
        b.bTreasuryRead = ReadAt(f, FileTreasury + long{r} * RaceStride, t, sizeof t) == sizeof t;
        b.uTreasury = b.bTreasuryRead ? uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24 : 0;
    }
    for (uint16_t r = 0; r < raceCount; ++r) {
        RaceBlock& b = RaceArea[r];
        b.uFleetBytesRead = static_cast<uint16_t>(ReadAt(f, FileFleet + long{r} * RaceStride, b.fleet, FleetBytes));
    }
}

void ClearRaceArea() {
    std::memset(RaceArea, 0, sizeof RaceArea);
    std::fill(std::begin(TechAreaRead), std::end(TechAreaRead), false);
}

int WritePlanets(FILE* f, const PlanetRecord* planets, uint16_t recordsRead) {
    // Every slot 0..n-1 must have exactly one record, or some slot would be
    // written twice and another not at all.
    std::vector<int> at(recordsRead, -1);
    for (uint16_t i = 0; i < recordsRead; ++i) {
        uint16_t slot = planets[i].uSlot;
        if (slot >= recordsRead || at[slot] >= 0) return WriteBadSlots;
        at[slot] = i;
    }
    for (uint16_t slot = 0; slot < recordsRead; ++slot) {
        // Flushing each record makes a full device show at the record it hit.
        if (!WriteAt(f, long{slot} * PlanetBytes, planets[at[slot]].bytes, PlanetBytes) || std::fflush(f) != 0)
            return at[slot];
    }
    return WriteOk;
}

bool WriteKnownTech(FILE* f, uint16_t raceCount) {
    raceCount = std::min<uint16_t>(raceCount, RaceMax);
    bool ok = true;
    for (uint16_t r = 0; r < raceCount; ++r) {
        if (!TechAreaRead[r]) continue;
        uint8_t counts[12], highest[12];
        uint8_t lists[TechFieldCount][TechListBytes];
        uint16_t used[TechFieldCount];
        for (uint16_t k = 0; k < TechFieldCount; ++k) {
            uint16_t n = 0, top = 0;
            for (const TechEntry* e = TechCatalogue[k].pEntries; e->pszName; ++e) {
                if (!e->known[r]) continue;
                if (n < TechListBytes) lists[k][n] = static_cast<uint8_t>(e->uId & 0xFF);
                ++n;
                top = std::max(top, e->uId);
            }
            used[k] = std::min<uint16_t>(n, TechListBytes);
            PutWord(counts + 2 * k, used[k]);
            PutWord(highest + 2 * k, top);
        }
        // Counts, then highest ids, then the lists.
        ok = WriteAt(f, FileTechCount + long{r} * RaceStride, counts, sizeof counts) && ok;
        ok = WriteAt(f, FileHighestTech + long{r} * RaceStride, highest, sizeof highest) && ok;
        for (uint16_t k = 0; k < TechFieldCount; ++k)
            ok = WriteAt(f, FileTechList + long{r} * DesignStride + long{k} * TechListBytes, lists[k], used[k]) && ok;
    }
    return std::fflush(f) == 0 && ok;
}

bool WriteRaceBlocks(FILE* f, uint16_t raceCount) {
    raceCount = std::min<uint16_t>(raceCount, RaceMax);
    bool ok = true;
    for (uint16_t r = 0; r < raceCount; ++r) {
        const RaceBlock& b = RaceArea[r];
        ok = WriteAt(f, FileDesigns + long{r} * DesignStride, b.designs, std::min<size_t>(b.uDesignBytesRead, DesignAreaBytes)) && ok;
        // Treasury: its four bytes only, and only when the file held them.
        if (b.bTreasuryRead) {
            const uint8_t t[4] = {uint8_t(b.uTreasury), uint8_t(b.uTreasury >> 8), uint8_t(b.uTreasury >> 16),
                                  uint8_t(b.uTreasury >> 24)};
            ok = WriteAt(f, FileTreasury + long{r} * RaceStride, t, sizeof t) && ok;
        }
    }
    for (uint16_t r = 0; r < raceCount; ++r) {
        const RaceBlock& b = RaceArea[r];
        ok = WriteAt(f, FileFleet + long{r} * RaceStride, b.fleet, std::min<size_t>(b.uFleetBytesRead, FleetBytes)) && ok;
    }
    return std::fflush(f) == 0 && ok;
}
