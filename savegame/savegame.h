// The game image: the save file's layout in both releases and the routines
// that move data between the file and the image.  Little-endian throughout;
// each routine seeks to absolute offsets itself; the file is changed only in
// place.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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
constexpr uint16_t FileHighestTech = 29770;   // six words per race: highest known id per field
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

// The 16-bit word at a field offset (PlSlot gives the slot index).
uint16_t PlanetWord(const PlanetRecord& p, uint16_t offset);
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
uint16_t DesignWord(const ShipDesign& d, uint16_t offset);
void SetDesignWord(ShipDesign& d, uint16_t offset, uint16_t value);

struct RaceBlock {
    uint16_t uDesignCount;                       // as read, clamped to DesignMax
    ShipDesign designs[DesignMax];
    uint16_t fleet[MaxPlanetSlots][FleetWordsPerSlot];
    // How much of each area this file supplied; only that much is written back.
    uint16_t uDesignBytesRead;
    uint16_t uFleetBytesRead;
    // The race's treasury (32 bits, little-endian, at FileTreasury); written
    // back, those four bytes only, when the file supplied all four.
    uint32_t uTreasury;
    bool bTreasuryRead;
};

// Six race blocks, zero at start; every layout-2 load refills them.
extern RaceBlock RaceArea[RaceMax];

struct SaveGame {
    std::string fileName;
    uint16_t uLayout = LayoutOld;
    PlanetRecord* pPlanets = nullptr;   // owned, room for the planet count
    uint16_t uRaceCount = 1;
};

// The planet count as read from the file (title bar) and the records read.
extern uint16_t PlanetCountInFile;
extern uint16_t PlanetRecordsRead;

// The fleet-table word for a planet slot and design, or null when the race,
// slot (>= 108) or design (>= 6) lies outside the tables, or when the file did
// not supply that word (a short file): such a cell shows and edits nothing.
uint16_t* FleetWord(uint16_t race, uint16_t slot, uint16_t design);

// releaseOption: 0 detect, 1 force 1.0, 2 force 1.2/1.3.  False when the
// file is too short to hold the count word; the count is then 0.  The count
// is cut to 108 (the model's planet slots); it is also stored in
// PlanetCountInFile.  Detection takes layout 0 when the word at 58048 is a
// galaxy size (24, 48, 70, 108), unless the word at 58070 is one too and the
// file is exactly 59036 bytes long (the length of every 1.2/1.3 save);
// otherwise layout 2 with the word at 58070.
bool DetectLayout(FILE* f, uint16_t releaseOption, uint16_t* layout, uint16_t* planetCount);
// Reads up to planetCount (at most 108) whole records from offset 0, setting
// each slot index; PlanetRecordsRead follows.  Returns the records read.
uint16_t ReadPlanets(FILE* f, uint16_t planetCount, PlanetRecord* planets);
// 1 + the highest owner below 8, at most 6 (the model's races).
uint16_t RaceCount(const PlanetRecord* planets, uint16_t recordsRead);
// Clears the known flags of all six races, then sets those of the races
// below raceCount from the file.
void ReadKnownTech(FILE* f, uint16_t raceCount);
// Empties all six race blocks, then reads those below raceCount; the design
// count is cut to 6 and to the designs the file held whole.  The treasury is
// read with the blocks.
void ReadRaceBlocks(FILE* f, uint16_t raceCount);
// Empties the race area (for a release 1.0 file); the known flags stay.
void ClearRaceArea();

// Result of WritePlanets.
enum : int {
    WriteOk = -1,          // every slot written
    WriteBadSlots = -2,    // slot indices are not exactly 0..n-1: nothing written
};
// Returns WriteOk, WriteBadSlots, or the array index of the record whose
// write failed (each record is flushed, so a full device shows there).
int WritePlanets(FILE* f, const PlanetRecord* planets, uint16_t recordsRead);
// False when a seek, write or flush failed.  Only what the last read took
// from the file is written back: a race's technologies when its whole
// technology area was in the file, and as many design and fleet bytes as
// were read.  A short file is never extended.
bool WriteKnownTech(FILE* f, uint16_t raceCount);
bool WriteRaceBlocks(FILE* f, uint16_t raceCount);
