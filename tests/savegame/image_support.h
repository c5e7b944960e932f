// Loads and saves a file with the image routines alone: the file's bytes
// read into a SaveGame, and the bytes a save gives written back.
#pragma once
#include <string>
#include <vector>

#include "savegame/savegame.h"
#include "savegame/techcat.h"
#include "tools/fixture/fixture.h"

struct Image {
    ReadResult result = ReadTooShort;
    bool detected = false;
    uint16_t layout = 0;
    uint16_t count = 0;
    uint16_t races = 1;
    SaveGame g;
};

inline Image LoadImage(const std::string& path, uint16_t option = 0) {
    Image im;
    im.result = ReadImage(im.g, FixtureReadFile(path), option);
    im.detected = im.result != ReadTooShort;
    im.layout = im.g.uLayout;
    im.count = im.g.uPlanetCount;
    im.races = im.g.uRaceCount;
    return im;
}

// Writes the bytes a save gives over the file; true when that worked.
inline bool SaveImage(const std::string& path, Image& im) {
    std::vector<uint8_t> bytes;
    if (ImageBytes(im.g, &bytes) != WriteOk || !FixtureWriteFile(path, bytes)) return false;
    ImageSaved(im.g, std::move(bytes));
    return true;
}

// The ids race r knows in field k, in catalogue order.
inline std::vector<uint8_t> KnownIds(const SaveGame& g, uint16_t r, uint16_t k) {
    std::vector<uint8_t> ids;
    for (uint16_t e = 0; TechCatalogue[k].pEntries[e].pszName; ++e)
        if (TechIsKnown(g, r, k, e)) ids.push_back(static_cast<uint8_t>(TechCatalogue[k].pEntries[e].uId));
    return ids;
}

inline bool IdKnown(const SaveGame& g, uint16_t r, uint16_t k, uint16_t id) {
    int e = TechEntryIndex(k, id);
    return e >= 0 && TechIsKnown(g, r, k, uint16_t(e));
}

inline void SetIdKnown(SaveGame& g, uint16_t r, uint16_t k, uint16_t id, bool known) {
    int e = TechEntryIndex(k, id);
    if (e >= 0) SetTechKnown(g, r, k, uint16_t(e), known);
}
