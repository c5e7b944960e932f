// The differences between two images of save files, field by field: every
// named field of the table of fields whose value differs, each technology
// a race gained or lost, and the bytes no field explains, so that nothing
// that differs is hidden.  Pure: no files, no screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "savegame/fields.h"
#include "savegame/savegame.h"

struct Difference {
    enum Kind { PlanetField, FleetField, RaceField, DesignField, TechKnown, OtherBytes, Layout } kind = OtherBytes;
    uint16_t slot = 0;        // planet and fleet changes: the Star Index
    int race = -1, design = -1, techField = -1, techId = -1;
    FieldId field = FieldNone;         // FieldNone for OtherBytes and Layout
    uint32_t offset = 0, length = 0;   // file bytes concerned
    std::string text;         // the line as printed
    // The values as the line shows them ("10 (Class X)", "\"Sol\""), empty for
    // OtherBytes and TechKnown; numbers also as numbers (-1: none; for
    // TechKnown 0 or 1, known before and after).
    std::string before, after;
    int64_t beforeValue = -1, afterValue = -1;
};

// Differences from `a` to `b`, two images of files (as ReadImage gives them):
// planets matched by Star Index, then per race its fields, technologies,
// designs and fleets, then the runs of other differing bytes in file order.
// Files of different layout, planet count or length give one Layout
// difference, then the differing bytes as other bytes.
std::vector<Difference> DiffImages(const SaveGame& a, const SaveGame& b);

// The image of the file a save of `game` would write (ImageBytes read back
// with its layout); false when it cannot be written (bad slots).
bool SavedImage(const SaveGame& game, SaveGame* out);

// The name of a kind as the JSON output gives it ("planet_field", ...).
const char* DifferenceKindName(Difference::Kind kind);
