// The technology catalogue: every advance of the six fields with its id,
// name and one known flag per race.  Constant apart from the known flags.
#pragma once
#include <cstdint>

enum : uint16_t {
    TechFieldCount = 6,
    TechRaceCount = 6,
};

struct TechEntry {
    uint16_t uId;                    // 1 to 50
    uint16_t known[TechRaceCount];   // 0 or 1, per race
    const char* pszName;             // null ends a field's list
};

struct TechField {
    const char* pszName;
    TechEntry* pEntries;             // ascending ids, ended by an entry without name
    uint16_t uCount;
};

extern TechField TechCatalogue[TechFieldCount];

// Clears every known flag of every race.
void TechClearAll();
