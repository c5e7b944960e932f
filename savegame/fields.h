// The one table of the save file's named fields: for every field of both
// layouts its place in the file, width, range, enumeration, title, grid
// headers and JSON name, under a stable id.  The grid's columns, the
// exports, the differences and the dump all read it; nothing else keeps a
// list of the fields or their names.
//
// Places: a planet field lies at 184 * slot + offset; a race field at
// offset + raceStride * race (+ stride * technology field for the words kept
// per field); a design field at 50192 + 1128 * race + 68 * design + offset;
// a fleet word at 29894 + 3540 * race + 24 * slot + 2 * design; a race's
// known technologies of one field in the 60 bytes at 50924 + 1128 * race +
// 60 * field.  The Star Index is the record's slot, not a byte of the record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stable ids: numbers are never reused or renumbered; new fields get new
// numbers.
enum FieldId : uint16_t {
    FieldNone = 0,
    // Planet records.
    FieldPlanetName = 1,
    FieldLocationX = 2,
    FieldLocationY = 3,
    FieldStarColor = 4,
    FieldBaseMaxPop = 5,
    FieldModMaxPop = 6,
    FieldMaxPop = 7,
    FieldTerrain = 8,
    FieldEcology = 9,
    FieldWealth = 10,
    FieldShipCredits = 11,
    FieldOwner = 12,
    FieldPopulation = 13,
    FieldFactories = 14,
    FieldFunding1 = 15,   // ... FieldFunding1 + 4
    FieldMissileBases = 20,
    FieldDefenseCredits = 21,
    FieldShield = 22,
    FieldFundFlag1 = 23,  // ... FieldFundFlag1 + 4
    FieldStarIndex = 28,
    // Per race (layout 1.2/1.3).
    FieldTreasury = 40,
    FieldLeaderName = 41,
    FieldDesignCount = 42,
    FieldTechLevel = 43,  // per technology field
    FieldTechCount = 44,  // per technology field
    // Ship designs, per race and design.
    FieldDesignName = 60,
    FieldDesignCost = 61,
    FieldDesignSize = 62,
    FieldWeapon1 = 63,    // ... FieldWeapon1 + 3
    FieldWeaponCount1 = 67,  // ... FieldWeaponCount1 + 3
    FieldEngine = 71,
    FieldSpecial1 = 72,   // ... FieldSpecial1 + 2
    FieldDesignShield = 75,
    FieldEcm = 76,
    FieldComputer = 77,
    FieldArmor = 78,
    FieldManeuver = 79,
    FieldHitPoints = 80,
    // Fleets: the ships of a design of a race at a planet slot.
    FieldFleetShips = 90,
    // Which technologies of a field a race knows.
    FieldTechKnown = 100,
};

enum FieldArea : uint8_t {
    AreaPlanet,       // per planet slot
    AreaRace,         // per race
    AreaRaceTech,     // per race and technology field
    AreaDesign,       // per race and design
    AreaFleet,        // per race, planet slot and design
    AreaTechList,     // per race and technology field
};

enum FieldType : uint8_t {
    TypeWord,         // 16-bit unsigned
    TypeLong,         // 32-bit unsigned
    TypeText,         // NUL-terminated bytes of code page 437
    TypeSlot,         // the record's slot (no file bytes)
    TypeKnownSet,     // the ids of the technologies known, one byte each
};

struct FieldDef {
    FieldId id;
    FieldArea area;
    FieldType type;
    uint16_t uLayouts;          // bit (1 << layout) for each layout that holds it
    uint32_t uOffset;           // in the record (planet, design) or in the file (race areas)
    uint16_t uWidth;            // bytes in the file
    uint16_t uRaceStride;       // race areas: bytes from one race to the next
    uint16_t uStride;           // bytes per slot, design or technology field
    uint32_t uMax;              // highest value (texts: characters; lowest is 0)
    const char* const* ppszNames;  // enumeration of 17 entries, or null
    uint16_t uDivisor;          // an enumeration names value / divisor (the shield's steps of 5)
    int8_t iColumn;             // position among the grid's fixed columns, -1 for none
    uint8_t uElement;           // index in a group of words with one JSON name (funding 0..4)
    uint8_t uElements;          // size of that group; 1 for a field of its own
    const char* pszTitle;       // "Factory", "Missile Bases"
    const char* pszJson;        // "factories", "missile_bases"
    const char* pszUpper;       // the grid's two header lines, or null
    const char* pszLower;
};

// Every field, grouped by area and in file order within a record: the
// dump's order.
extern const FieldDef FieldTable[];
extern const size_t FieldTableCount;

// The field of an id; null for FieldNone or an unknown id.
const FieldDef* FieldOf(FieldId id);
// The planet fields in the grid's order of fixed columns (Planet Name
// first, Star Index last).
const std::vector<const FieldDef*>& GridFieldOrder();
// The fields of an area in table order.
std::vector<const FieldDef*> FieldsOfArea(FieldArea area);

// Where a field lies in the file.  index: the planet slot, design or
// technology field the area counts by; design: the fleet word's design.
size_t FieldOffset(const FieldDef& f, unsigned race, unsigned index, unsigned design = 0);
// True when the field is held by a file of that layout and length.
bool FieldInFile(const FieldDef& f, uint16_t layout, size_t fileBytes, unsigned race, unsigned index,
                 unsigned design = 0);

// The name an enumeration shows for a stored value (value / divisor, 16 and
// above the 17th entry), as the grid shows it.
const char* FieldEnumName(const FieldDef& f, uint32_t value);
// The number of names a choice list offers (those before the empty entry).
uint16_t FieldChoiceCount(const FieldDef& f);

// The six enumerations of 17 entries: the first names are the choices,
// then an empty entry, then fillers.
extern const char* const EnumEcology[17];
extern const char* const EnumWealth[17];
extern const char* const EnumTerrain[17];
extern const char* const EnumStar[17];
extern const char* const EnumOwner[17];
extern const char* const EnumShield[17];

// Values read from a file's bytes.  Little-endian; 0 where the bytes lie
// outside the file.
uint32_t FieldNumber(const FieldDef& f, const std::vector<uint8_t>& bytes, size_t at);
// Text bytes up to the first 0 (at most the width), as UTF-8 of their code
// page 437 glyphs.
std::string FieldText(const uint8_t* p, size_t width);
