// The check of a whole save: every value the table of fields or the file's
// layout proves wrong for a save the game wrote (values beyond a field's
// range or enumeration, ships of designs a race does not have, technology
// ids the catalogue does not have, counts beyond their tables, Star Index
// values that are not each slot once).  Pure: no files, no screen.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "savegame/fields.h"
#include "savegame/savegame.h"

struct Problem {
    enum Kind { Layout, PlanetField, StarIndex, RaceField, DesignField, FleetField, TechKnown } kind = Layout;
    int row = -1;          // planets: the record's index in game.planets
    int slot = -1;         // planets: the Star Index; fleets: the fleet row
    int race = -1, design = -1, techField = -1, techId = -1;
    FieldId field = FieldNone;
    std::string text;      // one line: where, the field and what is wrong (code page 437 glyphs)
};

// The problems of an image as it stands (its edits included), planets first
// in record order, then per race its counts, designs, fleets and
// technologies.  None for every save the game writes.
std::vector<Problem> CheckImage(const SaveGame& game);
// How many problems CheckImage finds, without making their texts.
size_t CountProblems(const SaveGame& game);
