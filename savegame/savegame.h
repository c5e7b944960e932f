// The game image: the save file's layout in both releases, the image of one
// file, and the routines that read the image from the file's bytes and give
// the bytes a save writes.  Little-endian throughout.  Pure: no screen, no
// files; the file commands live above.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "savegame/techcat.h"
#include "savegame/undo.h"

enum : uint16_t {
    LayoutOld = 0,        // release 1.0
    LayoutNew = 2,        // releases 1.2 and 1.3
    PlanetBytes = 184,
    MaxPlanetSlots = 108, // rows of the fleet tables
    RaceMax = 6,
    DesignMax = 6,
    DesignBytes = 68,
    FleetWordsPerSlot = 12,
};

// Where the areas lie in the file (absolute offsets); per-race areas step by
// their stride.
constexpr uint16_t FileTreasury = 29716;      // one 32-bit word per race: its treasury
constexpr uint16_t FileHighestTech = 29770;   // six words per race: technology level per field
constexpr uint16_t FileTechCount = 29854;     // six words per race: known ids per field
constexpr uint16_t FileDesignCount = 29880;   // one word per race
constexpr uint16_t FileFleet = 29894;         // 2592 bytes per race
constexpr uint16_t RaceStride = 3540;
constexpr uint16_t FileDesigns = 50192;       // six designs per race
constexpr uint16_t FileTechList = 50924;      // six lists of 60 id bytes per race
constexpr uint16_t DesignStride = 1128;
constexpr uint16_t TechListBytes = 60;
constexpr uint16_t FleetBytes = 2592;         // 108 rows of 12 words
constexpr uint16_t DesignAreaBytes = 408;     // six designs of 68 bytes
constexpr uint16_t FileLeaderName = 57786;    // 15 bytes per race: the leader's name, NUL-terminated
constexpr uint16_t LeaderNameBytes = 15;
constexpr uint16_t FileCountOld = 58048;      // planet count, release 1.0
constexpr uint16_t FileCountNew = 58070;      // planet count, releases 1.2 and 1.3
constexpr uint16_t NewFileLength = 59036;     // length of every 1.2/1.3 save

// Offsets of the planet fields the editor knows.
enum : uint16_t {
    PlName = 0,           // 12 bytes, NUL-terminated
    PlLocX = 12,
    PlLocY = 14,
    PlStar = 16,
    PlBaseMaxPop = 26,
    PlModMaxPop = 28,
    PlMaxPop = 30,
    PlTerrain = 32,
    PlEcology = 38,
    PlWealth = 40,
    PlShipCredits = 44,
    PlOwner = 54,
    PlPopulation = 58,
    PlFactories = 62,
    PlFunding = 80,       // five words 80..88
    PlMissileBases = 94,
    PlDefenseCredits = 96,
    PlShield = 104,
    PlFundFlags = 114,    // five words 114..122
    PlSlot = 184,         // the in-memory slot index behind the file bytes
};

constexpr uint16_t OwnerNobody = 0xFFFF;

struct PlanetRecord {
    uint8_t bytes[PlanetBytes];
    uint16_t uSlot;       // the record's slot in the file
};
static_assert(sizeof(PlanetRecord) == 186);

// The 16-bit word at a field offset (PlSlot gives the slot index).  Inline:
// the check of a whole save reads every word of every record.
inline uint16_t PlanetWord(const PlanetRecord& p, uint16_t offset) {
    if (offset == PlSlot) return p.uSlot;
    if (offset > PlanetBytes - 2) return 0;
    return static_cast<uint16_t>(p.bytes[offset] | (p.bytes[offset + 1] << 8));
}
void SetPlanetWord(PlanetRecord& p, uint16_t offset, uint16_t value);

// Offsets inside a ship design.
enum : uint16_t {
    SdName = 0,           // 20 bytes
    SdCost = 20,
    SdSize = 24,
    SdWeapon = 28,        // four words 28..34
    SdWeaponCount = 36,   // four words 36..42
    SdEngine = 44,
    SdSpecial = 50,       // three words 50..54
    SdShield = 56,
    SdEcm = 58,
    SdComputer = 60,
    SdArmor = 62,
    SdManeuver = 64,
    SdHitPoints = 66,
};

struct ShipDesign {
    uint8_t bytes[DesignBytes];
};
inline uint16_t DesignWord(const ShipDesign& d, uint16_t offset) {
    if (offset > DesignBytes - 2) return 0;
    return static_cast<uint16_t>(d.bytes[offset] | (d.bytes[offset + 1] << 8));
}
void SetDesignWord(ShipDesign& d, uint16_t offset, uint16_t value);

struct RaceBlock {
    uint16_t uDesignCount;                       // as read, clamped to DesignMax
    ShipDesign designs[DesignMax];
    uint16_t fleet[MaxPlanetSlots][FleetWordsPerSlot];
    // How much of each area this file supplied; only that much is written back.
    uint16_t uDesignBytesRead;
    uint16_t uFleetBytesRead;
    // The race's treasury (32 bits, little-endian, at FileTreasury); a save
    // writes those four bytes back only when the file supplied all four.
    uint32_t uTreasury;
    bool bTreasuryRead;
    // The leader's name (15 bytes at FileLeaderName, up to 14 characters and
    // a NUL); written back only when the file supplied all 15.
    uint8_t leader[LeaderNameBytes];
    bool bLeaderRead;
};

// Known flags: per race, field and catalogue entry (index into the field's
// entries), 0 or 1.
struct TechKnown {
    uint8_t flags[RaceMax][TechFieldCount][TechEntryMax];
    bool operator==(const TechKnown&) const = default;
};

// The file as found on disk when it was loaded or last saved: what a save
// compares the disk with before it writes.
struct FileStamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;
};

// What ImageDiffers last found, with the state it found it for (the
// regions of ImageRegions and the fields that say what a save writes): while
// that state is unchanged the answer holds, and a compare of the state costs
// far less than building the file's bytes.  The file's bytes themselves
// change only through ReadImage and ImageSaved, which both start it anew.
// Beside it how many bytes a save would write differently from the file's,
// so that an edit of planet records is weighed by the bytes it changed
// alone.  A load and a save leave the image exactly the file's bytes, so
// they start it at once, without building the bytes.
struct ImageDiffMemo {
    bool valid = false;
    bool differs = false;
    std::vector<uint8_t> state;
    bool bytesOk = false;          // the image gives its bytes (no slot twice)
    size_t differing = 0;          // positions where they differ from the file's
    // Started by a read, the memo keeps no copy of what the bytes give: the
    // state it was found for is the image as the read made it of
    // SaveGame::bytes, with the planet rows changed since as recordsWas
    // holds them (rowWas: per row, 1 + its index there, or 0); `state`
    // then holds only the fields after the regions.
    bool asRead = false;
    size_t readRows = 0;
    std::vector<uint16_t> rowWas;
    std::vector<PlanetRecord> recordsWas;
};

// Everything read from one save file.  A value: copying it copies the whole
// image.
struct SaveGame {
    std::string fileName;                // the name under which it was opened
    uint16_t uLayout = LayoutOld;
    uint16_t uPlanetCount = 0;           // the count word as read, cut to 108 (title bar)
    std::vector<PlanetRecord> planets;   // the records read: the grid's rows
    uint16_t uRaceCount = 1;
    RaceBlock races[RaceMax] = {};       // layout 2 only; zero otherwise
    // Per race: the whole technology area (counts and six lists) lay in the
    // file.  Only those races have their technologies written back.
    bool techAreaRead[RaceMax] = {};
    TechKnown known = {};                // edited by the technology editor
    TechKnown knownAsLoaded = {};        // as the bytes below hold them
    // The bytes a save writes with the image's known fields laid over them:
    // the file's as last loaded or saved, or a restored version's.
    std::vector<uint8_t> bytes;
    // The file's bytes as last loaded or saved (DiskBytes): what the
    // unsaved-edits marker and the change check compare with.  They are
    // `bytes` until a version is restored, and only then kept apart, so that
    // a load holds the file once.
    bool diskIsBytes = true;
    std::vector<uint8_t> diskApart;      // while !diskIsBytes
    FileStamp stamp;                     // the file as loaded or last saved
    bool backupKept = false;             // the first save's NAME.BAK step is done
    bool backupWritten = false;          // ... and it made NAME.BAK (none was there)
    UndoHistory undo;                    // the edits since the load
    mutable ImageDiffMemo diffMemo;      // ImageDiffers' last answer; cleared by ImageSaved
};

// The file's bytes as last loaded or saved.
inline const std::vector<uint8_t>& DiskBytes(const SaveGame& game) {
    return game.diskIsBytes ? game.bytes : game.diskApart;
}

// The fleet-table word for a planet slot and design, or null when the race,
// slot (>= 108) or design (>= 6) lies outside the tables, or when the file did
// not supply that word (a short file): such a cell shows and edits nothing.
uint16_t* FleetWord(SaveGame& game, uint16_t race, uint16_t slot, uint16_t design);
inline const uint16_t* FleetWord(const SaveGame& game, uint16_t race, uint16_t slot, uint16_t design) {
    if (race >= RaceMax || slot >= MaxPlanetSlots || design >= DesignMax) return nullptr;
    const RaceBlock& b = game.races[race];
    // A word the file did not supply would never be written back: offer none.
    const size_t end = (size_t{slot} * FleetWordsPerSlot + design + 1) * 2;
    if (end > b.uFleetBytesRead) return nullptr;
    return &b.fleet[slot][design];
}

// The known flag of catalogue entry `entry` of `field` for `race`.
bool TechIsKnown(const SaveGame& game, uint16_t race, uint16_t field, uint16_t entry);
void SetTechKnown(SaveGame& game, uint16_t race, uint16_t field, uint16_t entry, bool known);

// The catalogue entries of `field` that the list of `race` in a file's
// bytes names, as a load reads them (flags[e] = 1 for entry e).  False when
// the count word or the list lies outside the bytes.
bool KnownInBytes(const std::vector<uint8_t>& bytes, uint16_t race, uint16_t field, uint8_t flags[TechEntryMax]);

// releaseOption: 0 detect, 1 force 1.0, 2 force 1.2/1.3.  False when the
// bytes are too short to hold the count word; the count is then 0.  The count
// is cut to 108 (the model's planet slots).  Detection takes layout 0 when
// the word at 58048 is a galaxy size (24, 48, 70, 108), unless the word at
// 58070 is one too and the file is exactly 59036 bytes long (the length of
// every 1.2/1.3 save); otherwise layout 2 with the word at 58070.
bool DetectLayout(const std::vector<uint8_t>& bytes, uint16_t releaseOption, uint16_t* layout,
                  uint16_t* planetCount);
// The planet counts the game makes: 24, 48, 70 and 108.
bool IsGalaxySize(uint16_t count);
// 1 + the highest owner below 8, at most 6 (the model's races).
uint16_t RaceCount(const std::vector<PlanetRecord>& planets);

enum ReadResult : int {
    ReadOk = 0,
    ReadTooShort = 1,      // no room for the layout's planet count word
    ReadShortPlanet = 2,   // a planet record the count promises is cut off
};
// Fills `game` from a file's bytes (kept in game.bytes): layout, planets
// with their slot indices, race count, and in layout 2 the race blocks and
// known technologies of the races below the race count (all else empty).
// The name and stamp are the caller's.  On failure `game` is left as a
// valid empty image.
ReadResult ReadImage(SaveGame& game, std::vector<uint8_t> bytes, uint16_t releaseOption);
// The same for an image as SaveGame's constructor made it (its name and
// stamp aside), filled without making it anew.
ReadResult ReadMadeImage(SaveGame& made, std::vector<uint8_t> bytes, uint16_t releaseOption);
// What ReadImage gives for these bytes, found without reading them.
ReadResult ImageReadResult(const std::vector<uint8_t>& bytes, uint16_t releaseOption);

// Result of ImageBytes.
enum : int {
    WriteOk = -1,          // the bytes are complete
    WriteBadSlots = -2,    // slot indices are not exactly 0..n-1: nothing to write
};
// The exact bytes a save writes: game.bytes with every known field of the
// image laid over it.  Each record goes to its own slot; only what the file
// supplied is written back (designs and fleet words read, the technologies
// of races whose whole area was read); the length never changes.  A
// technology field whose known set is as loaded is left as it is; a changed
// one gets its count, its list (the ids known before in their file order,
// then new ones in catalogue order) and its level word by the game's rule.
int ImageBytes(const SaveGame& game, std::vector<uint8_t>* out);
// True when a save would change the file as loaded or last saved.
bool ImageDiffers(const SaveGame& game);
// After a successful save of `written` (what ImageBytes gave): the image's
// base and the file's bytes become those bytes.
void ImageSaved(SaveGame& game, std::vector<uint8_t> written);

// The technology level word the game stores for a field: with n known ids
// whose highest is m, m when n = 1, otherwise m + n - ((m - 1) / 5 + 2), kept
// within 1 to 99; 0 when none is known.
uint16_t TechLevel(uint16_t known, uint16_t highest);

// Why a version's bytes cannot become the open game.
enum RestoreResult : int {
    RestoreOk = 0,
    RestoreUnreadable,     // not a save of the open game's layout (too short, cut off)
    RestoreOtherLayout,    // of the other release's layout
    RestoreOtherCount,     // another number of planets
};
// Makes the whole of `version` (a file's bytes) the open game, every byte:
// its fields are read from it and a save writes exactly those bytes.  The
// name, the stamp and the file's bytes on disk stay, so the game shows as
// changed.  Inside an open step of the history (UndoBegin), the step undoes
// it whole.  On a refusal nothing changes.
RestoreResult RestoreVersion(SaveGame& game, std::vector<uint8_t> version);
