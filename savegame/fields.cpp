// The table of the save file's named fields and the few routines that find a
// field's place and read its value from a file's bytes.
#include "savegame/fields.h"

#include <algorithm>

#include "platform/cp437.h"
#include "savegame/savegame.h"

// The empty entry ends the choices that FieldChoiceCount counts, here 4. The entries after it keep
// stored values that are out of range printable, and the last one answers for everything from 16
// up.
const char* const EnumEcology[17] = {"Hostile", "Normal", "Fertile", "Gaia", "",
    "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID", "INVALID", "INVALID"};
const char* const EnumWealth[17] = {"U-Poor", "Poor", "Normal", "Artifact", "Rich", "U-Rich",
    "4xTech", "", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID"};
const char* const EnumTerrain[17] = {"NONE", "Radiated", "Toxic", "Inferno", "Toxic", "Tundra",
    "Barren", "Minimal", "Desert", "Steppe", "Arrid", "Ocean", "Jungle", "Terran", "", "INVALID",
    "INVALID"};
const char* const EnumStar[17] = {"Yellow", "Red", "Green", "White", "Blue", "Neutron", "",
    "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID"};
// Nobody appears twice: at 7 as the last of the 8 choices, and at 16, where FieldEnumName sends
// the stored 0xFFFF.
const char* const EnumOwner[17] = {"Player", "Race#1", "Race#2", "Race#3", "Race#4", "Race#5",
    "Race#6", "Nobody", "", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "Nobody"};
// Indexed by the stored value divided by 5, so 0, 5, 10, 15 and 20 give the five names.
const char* const EnumShield[17] = {"None", "Class V", "Class X", "ClassXV", "ClassXX", "",
    "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID", "INVALID",
    "INVALID", "INVALID", "INVALID"};

namespace {

// One bit per layout number; FieldInFile tests the bit of the file's layout against these masks.
constexpr uint16_t kBoth = (1u << LayoutOld) | (1u << LayoutNew);
constexpr uint16_t kNew = 1u << LayoutNew;
constexpr uint32_t kWord = 65535;

// One planet word; col: the grid's fixed column, -1 for none.
constexpr FieldDef Pl(FieldId id, uint16_t offset, const char* title, const char* json, int8_t col,
                      const char* upper, const char* lower, const char* const* names = nullptr,
                      uint32_t max = kWord, uint16_t divisor = 1, uint8_t element = 0, uint8_t elements = 1) {
    // The values are matched to FieldDef's members by position, so a change in the order of that
    // struct must be repeated here, in Sd and in the rows written out in full. The race stride is
    // 0 because planet records are not kept per race.
    return {id, AreaPlanet, TypeWord, kBoth, offset, 2, 0, PlanetBytes, max, names, divisor, col, element,
            elements, title, json, upper, lower};
}

// One word of a ship design, held by the new layout only. It has no enumeration, no grid column
// and no header lines, so the range is its only limit.
constexpr FieldDef Sd(FieldId id, uint16_t offset, uint32_t max, const char* title, const char* json,
                      uint8_t element = 0, uint8_t elements = 1) {
    // The race stride leads from one race's block of designs to the next, the stride from one
    // design to the next within it; FieldOffset adds FileDesigns in front, so the offset here
    // counts from the design record.
    return {id, AreaDesign, TypeWord, kNew, offset, 2, DesignStride, DesignBytes, max, nullptr, 1, -1,
            element, elements, title, json, nullptr, nullptr};
}

}  // namespace

// Row order is visible outside, since FieldsOfArea returns fields in this order. An id must appear
// once, because FieldOf keeps a single row for each. The grid columns of the planet rows run from
// 0 to 17 without gap or repeat, and a new column has to keep it so. Rows of a group share one
// JSON name and differ by element: Funding 3 is element 2 of 5, four bytes after Funding 1. For
// words with names, the highest value is the last valid choice, such as 5 for the six star colors;
// the shield's 20 is the stored value before division.
const FieldDef FieldTable[] = {
    {FieldPlanetName, AreaPlanet, TypeText, kBoth, PlName, 12, 0, PlanetBytes, 11, nullptr, 1, 0, 0, 1,
     "Planet Name", "name", "Planet  ", "Name    "},
    Pl(FieldLocationX, PlLocX, "Location X", "location_x", 13, "   X    ", "Location"),
    Pl(FieldLocationY, PlLocY, "Location Y", "location_y", 14, "   Y    ", "Location"),
    Pl(FieldStarColor, PlStar, "Star Color", "star_color", 16, "Star    ", "Color   ", EnumStar, 5),
    Pl(FieldBaseMaxPop, PlBaseMaxPop, "Base Max Pop", "base_max_pop", 10, "Base Max", "     Pop"),
    Pl(FieldModMaxPop, PlModMaxPop, "Mod Max Pop", "mod_max_pop", 11, " Mod Max", "     Pop"),
    Pl(FieldMaxPop, PlMaxPop, "Max Pop", "max_pop", 12, "     Max", "     Pop"),
    Pl(FieldTerrain, PlTerrain, "Terrain", "terrain", 15, "        ", "Terrain ", EnumTerrain, 13),
    Pl(FieldEcology, PlEcology, "Ecology", "ecology", 5, "        ", "Ecology ", EnumEcology, 3),
    Pl(FieldWealth, PlWealth, "Wealth", "wealth", 6, "        ", "Wealth  ", EnumWealth, 6),
    Pl(FieldShipCredits, PlShipCredits, "Ship Credits", "ship_credits", 7, "    Ship", " Credits"),
    // Owner: 0 the player, 1 to 6 the other races, 0xFFFF nobody.
    Pl(FieldOwner, PlOwner, "Owner", "owner", 1, "        ", "Owner   ", EnumOwner, OwnerNobody),
    Pl(FieldPopulation, PlPopulation, "Population", "population", 9, "  Popul-", "   ation"),
    Pl(FieldFactories, PlFactories, "Factory", "factories", 2, "        ", " Factory"),
    Pl(FieldId(FieldFunding1 + 0), PlFunding + 0, "Funding 1", "funding", -1, nullptr, nullptr, nullptr, kWord, 1, 0, 5),
    Pl(FieldId(FieldFunding1 + 1), PlFunding + 2, "Funding 2", "funding", -1, nullptr, nullptr, nullptr, kWord, 1, 1, 5),
    Pl(FieldId(FieldFunding1 + 2), PlFunding + 4, "Funding 3", "funding", -1, nullptr, nullptr, nullptr, kWord, 1, 2, 5),
    Pl(FieldId(FieldFunding1 + 3), PlFunding + 6, "Funding 4", "funding", -1, nullptr, nullptr, nullptr, kWord, 1, 3, 5),
    Pl(FieldId(FieldFunding1 + 4), PlFunding + 8, "Funding 5", "funding", -1, nullptr, nullptr, nullptr, kWord, 1, 4, 5),
    Pl(FieldMissileBases, PlMissileBases, "Missile Bases", "missile_bases", 3, " Missile", "   Bases"),
    Pl(FieldDefenseCredits, PlDefenseCredits, "Defense Credits", "defense_credits", 8, " Defense", " Credits"),
    Pl(FieldShield, PlShield, "Shield", "shield", 4, "        ", "Shield  ", EnumShield, 20, 5),
    Pl(FieldId(FieldFundFlag1 + 0), PlFundFlags + 0, "Funding Flag 1", "funding_flags", -1, nullptr, nullptr, nullptr, kWord, 1, 0, 5),
    Pl(FieldId(FieldFundFlag1 + 1), PlFundFlags + 2, "Funding Flag 2", "funding_flags", -1, nullptr, nullptr, nullptr, kWord, 1, 1, 5),
    Pl(FieldId(FieldFundFlag1 + 2), PlFundFlags + 4, "Funding Flag 3", "funding_flags", -1, nullptr, nullptr, nullptr, kWord, 1, 2, 5),
    Pl(FieldId(FieldFundFlag1 + 3), PlFundFlags + 6, "Funding Flag 4", "funding_flags", -1, nullptr, nullptr, nullptr, kWord, 1, 3, 5),
    Pl(FieldId(FieldFundFlag1 + 4), PlFundFlags + 8, "Funding Flag 5", "funding_flags", -1, nullptr, nullptr, nullptr, kWord, 1, 4, 5),
    {FieldStarIndex, AreaPlanet, TypeSlot, kBoth, PlSlot, 0, 0, PlanetBytes, MaxPlanetSlots - 1, nullptr, 1, 17,
     0, 1, "Star Index", "slot", "    Star", "   Index"},

    {FieldTreasury, AreaRace, TypeLong, kNew, FileTreasury, 4, RaceStride, 0, 0xFFFFFFFFu, nullptr, 1, -1, 0, 1,
     "Treasury", "treasury", nullptr, nullptr},
    {FieldLeaderName, AreaRace, TypeText, kNew, FileLeaderName, 15, LeaderNameBytes, 0, 14, nullptr, 1, -1, 0,
     1, "Leader", "leader", nullptr, nullptr},
    {FieldDesignCount, AreaRace, TypeWord, kNew, FileDesignCount, 2, RaceStride, 0, DesignMax, nullptr, 1, -1,
     0, 1, "Design Count", "design_count", nullptr, nullptr},
    {FieldTechLevel, AreaRaceTech, TypeWord, kNew, FileHighestTech, 2, RaceStride, 2, 99, nullptr, 1, -1, 0, 1,
     "Technology Level", "technology_level", nullptr, nullptr},
    {FieldTechCount, AreaRaceTech, TypeWord, kNew, FileTechCount, 2, RaceStride, 2, TechListBytes, nullptr, 1,
     -1, 0, 1, "Known Count", "known_count", nullptr, nullptr},

    {FieldDesignName, AreaDesign, TypeText, kNew, SdName, 20, DesignStride, DesignBytes, 19, nullptr, 1, -1, 0,
     1, "Name", "name", nullptr, nullptr},
    Sd(FieldDesignCost, SdCost, 25000, "Cost", "cost"),
    Sd(FieldDesignSize, SdSize, 3, "Size", "size"),
    Sd(FieldId(FieldWeapon1 + 0), SdWeapon + 0, 99, "Weapon 1", "weapons", 0, 4),
    Sd(FieldId(FieldWeapon1 + 1), SdWeapon + 2, 99, "Weapon 2", "weapons", 1, 4),
    Sd(FieldId(FieldWeapon1 + 2), SdWeapon + 4, 99, "Weapon 3", "weapons", 2, 4),
    Sd(FieldId(FieldWeapon1 + 3), SdWeapon + 6, 99, "Weapon 4", "weapons", 3, 4),
    Sd(FieldId(FieldWeaponCount1 + 0), SdWeaponCount + 0, 10000, "Weapon Count 1", "weapon_counts", 0, 4),
    Sd(FieldId(FieldWeaponCount1 + 1), SdWeaponCount + 2, 10000, "Weapon Count 2", "weapon_counts", 1, 4),
    Sd(FieldId(FieldWeaponCount1 + 2), SdWeaponCount + 4, 10000, "Weapon Count 3", "weapon_counts", 2, 4),
    Sd(FieldId(FieldWeaponCount1 + 3), SdWeaponCount + 6, 10000, "Weapon Count 4", "weapon_counts", 3, 4),
    Sd(FieldEngine, SdEngine, 8, "Engine", "engine"),
    Sd(FieldId(FieldSpecial1 + 0), SdSpecial + 0, 30, "Special 1", "specials", 0, 3),
    Sd(FieldId(FieldSpecial1 + 1), SdSpecial + 2, 30, "Special 2", "specials", 1, 3),
    Sd(FieldId(FieldSpecial1 + 2), SdSpecial + 4, 30, "Special 3", "specials", 2, 3),
    Sd(FieldDesignShield, SdShield, 11, "Shield", "shield"),
    Sd(FieldEcm, SdEcm, 10, "ECM", "ecm"),
    Sd(FieldComputer, SdComputer, 11, "Computer", "computer"),
    Sd(FieldArmor, SdArmor, 10, "Armor", "armor"),
    Sd(FieldManeuver, SdManeuver, 10, "Maneuver", "maneuver"),
    Sd(FieldHitPoints, SdHitPoints, 25000, "Hit Points", "hit_points"),

    {FieldFleetShips, AreaFleet, TypeWord, kNew, FileFleet, 2, RaceStride, FleetWordsPerSlot * 2, kWord, nullptr,
     1, -1, 0, 1, "Ships", "ships", nullptr, nullptr},
    {FieldTechKnown, AreaTechList, TypeKnownSet, kNew, FileTechList, TechListBytes, DesignStride, TechListBytes,
     50, nullptr, 1, -1, 0, 1, "Known", "technologies", nullptr, nullptr},
};
// Taken from the array here because the header declares it without a size, so other files can't
// use sizeof on it.
const size_t FieldTableCount = sizeof FieldTable / sizeof FieldTable[0];

// Looks the id up in a table of pointers instead of searching the rows. The pointers refer to
// FieldTable itself, so they stay valid for the whole run and two lookups of one id give the same
// address.
const FieldDef* FieldOf(FieldId id) {
    // Every grid cell drawn asks for its field: an index by id, made once.
    static const std::vector<const FieldDef*> byId = [] {
        std::vector<const FieldDef*> v;
        for (const FieldDef& f : FieldTable) {
            // Grows to the highest id met, whatever the order of the rows. Numbers without a
            // field, such as 29 to 39, stay null, and the last id, 100, makes 101 entries.
            if (f.id >= v.size()) v.resize(f.id + 1u, nullptr);
            v[f.id] = &f;
        }
        return v;
    }();
    // The size test covers ids past the highest one, which would otherwise read beyond the vector.
    return id != FieldNone && id < byId.size() ? byId[id] : nullptr;
}

// The rows stand in record order, which is not the grid's: Owner comes after Ship Credits in the
// table but is column 1. The sorted list is built on the first call and then shared, so callers
// may keep the reference.
const std::vector<const FieldDef*>& GridFieldOrder() {
    static const std::vector<const FieldDef*> order = [] {
        std::vector<const FieldDef*> v;
        for (const FieldDef& f : FieldTable)
            if (f.area == AreaPlanet && f.iColumn >= 0) v.push_back(&f);
        // std::sort does not keep the order of equal elements, so the result is fixed only as long
        // as no two fields share a column.
        std::sort(v.begin(), v.end(), [](const FieldDef* a, const FieldDef* b) { return a->iColumn < b->iColumn; });
        return v;
    }();
    return order;
}

// Builds a new vector on every call, unlike GridFieldOrder; a caller that needs it often should
// keep the result. The pointers in it refer to the static table.
std::vector<const FieldDef*> FieldsOfArea(FieldArea area) {
    std::vector<const FieldDef*> v;
    for (const FieldDef& f : FieldTable)
        if (f.area == area) v.push_back(&f);
    return v;
}

// Pure arithmetic without range checks; FieldInFile or FieldNumber compares the result with the
// file's length. With the numbers given in the header, the fleet word of race 1, slot 3, design 2
// lies at 29894 + 3540 + 72 + 4 = 33510. The size_t casts make the products as wide as the result.
size_t FieldOffset(const FieldDef& f, unsigned race, unsigned index, unsigned design) {
    switch (f.area) {
    // Planet records start at the beginning of the file, so no base is added and race plays no
    // part.
    case AreaPlanet: return size_t{index} * f.uStride + f.uOffset;
    case AreaRace: return f.uOffset + size_t{race} * f.uRaceStride;
    // Both areas count by technology field within a race; they differ only in the strides of their
    // rows, 2 bytes for a level or count and TechListBytes for a list of known ids.
    case AreaRaceTech:
    case AreaTechList: return f.uOffset + size_t{race} * f.uRaceStride + size_t{index} * f.uStride;
    // The only area whose offset is relative to a record inside a later block, hence the extra
    // base.
    case AreaDesign: return FileDesigns + size_t{race} * f.uRaceStride + size_t{index} * f.uStride + f.uOffset;
    case AreaFleet: return f.uOffset + size_t{race} * f.uRaceStride + size_t{index} * f.uStride + 2u * design;
    }
    // Each of the six areas returns above; this serves only a value outside the enumeration.
    return 0;
}

// Checks the layout and the end of the file, not the indexes: race, index and design must already
// be in range, since a slot too high could still fall inside the file on other data.
bool FieldInFile(const FieldDef& f, uint16_t layout, size_t fileBytes, unsigned race, unsigned index,
                 unsigned design) {
    // The Star Index is refused although both layouts list it, because it has no bytes to read;
    // its value is the slot itself.
    if (!(f.uLayouts & (1u << layout)) || f.type == TypeSlot) return false;
    // The whole width has to fit, so a field cut off by the end of a short file counts as absent.
    return FieldOffset(f, race, index, design) + f.uWidth <= fileBytes;
}

const char* FieldEnumName(const FieldDef& f, uint32_t value) {
    if (!f.ppszNames) return "";
    // Integer division, so a shield of 7 shows the name for 5, Class V. A divisor of 0 is taken as
    // 1.
    const uint32_t v = value / (f.uDivisor ? f.uDivisor : 1);
    // Large values share the last entry, which keeps the index inside the 17 names: an owner of
    // 0xFFFF gives entry 16.
    return f.ppszNames[v < 16 ? v : 16];
}

// Gives 0 for a field without an enumeration. A choice is an index, not a stored value: the shield
// has 5 choices, and choice 4 stands for a stored 20.
uint16_t FieldChoiceCount(const FieldDef& f) {
    uint16_t n = 0;
    while (f.ppszNames && n < 16 && f.ppszNames[n][0] != '\0') ++n;
    return n;
}

// The position usually comes from FieldOffset. A result of 0 can be a real value or bytes outside
// the file; FieldInFile tells the two apart.
uint32_t FieldNumber(const FieldDef& f, const std::vector<uint8_t>& bytes, size_t at) {
    if (at + f.uWidth > bytes.size()) return 0;
    uint32_t v = 0;
    // Starts at the highest byte and works down, so bytes 34 12 (hex) give 0x1234. At most 4 bytes
    // are used, as many as the result holds; a width of 0 gives 0.
    for (size_t i = std::min<size_t>(f.uWidth, 4); i-- > 0;) v = v << 8 | bytes[at + i];
    return v;
}

// The caller must make sure that the bytes are there, since no file length is known here.
std::string FieldText(const uint8_t* p, size_t width) {
    std::string out;
    // The width is tested before the byte is read, so text that fills its field without a 0 stops
    // at the field's end. Glyphs outside ASCII take several bytes in UTF-8, so the result can be
    // longer than the width.
    for (size_t i = 0; i < width && p[i]; ++i) Cp437AppendUtf8(p[i], &out);
    return out;
}
