// The technology catalogue: every advance of the six fields with its id and
// name, in constant tables.  Which races know which advance is part of the
// game image (SaveGame::known).
#pragma once
#include <cstdint>

enum : uint16_t {
    TechFieldCount = 6,
    TechRaceCount = 6,
    TechEntryMax = 50,   // ids run from 1 to 50: no field has more entries
};

struct TechEntry {
    uint16_t uId;                    // 1 to 50
    const char* pszName;             // null ends a field's list
};

struct TechField {
    const char* pszName;
    const TechEntry* pEntries;       // ascending ids, ended by an entry without name
    uint16_t uCount;
};

extern const TechField TechCatalogue[TechFieldCount];

// The index in field k of the first entry with this id, or -1.
int TechEntryIndex(uint16_t field, int id);
// The same for every id 0..255 of a field below TechFieldCount, as one
// table: for the loops that look up every byte of a list.
const int8_t* TechEntryIndexes(uint16_t field);
