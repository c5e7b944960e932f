// Loads and saves a file with the image routines alone, in the order the
// load and save commands use them.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "savegame/savegame.h"
#include "savegame/techcat.h"
#include "tools/fixture/fixture.h"

struct Image {
    bool detected = false;
    uint16_t layout = 0;
    uint16_t count = 0;
    uint16_t races = 1;
    std::vector<PlanetRecord> planets;
};

inline Image LoadImage(const std::string& path, uint16_t option = 0) {
    Image im;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return im;
    im.count = 999;   // must be overwritten
    im.detected = DetectLayout(f, option, &im.layout, &im.count);
    im.planets.resize(im.count);
    uint16_t got = ReadPlanets(f, im.count, im.planets.data());
    im.planets.resize(got);
    im.races = RaceCount(im.planets.data(), got);
    if (im.layout == LayoutNew) {
        ReadKnownTech(f, im.races);
        ReadRaceBlocks(f, im.races);
    } else {
        ClearRaceArea();
    }
    std::fclose(f);
    return im;
}

// Writes the image back into the file; true when every step succeeded.
inline bool SaveImage(const std::string& path, const Image& im) {
    FILE* f = std::fopen(path.c_str(), "rb+");
    if (!f) return false;
    bool ok = WritePlanets(f, im.planets.data(), static_cast<uint16_t>(im.planets.size())) == WriteOk;
    if (ok && im.layout == LayoutNew) {
        ok = WriteKnownTech(f, im.races) && ok;
        ok = WriteRaceBlocks(f, im.races) && ok;
    }
    return std::fclose(f) == 0 && ok;
}

// Starts from the state of a fresh program.
inline void ResetImageState() {
    ClearRaceArea();
    TechClearAll();
}

inline const TechEntry* FindTech(uint16_t field, uint16_t id) {
    for (const TechEntry* e = TechCatalogue[field].pEntries; e->pszName; ++e)
        if (e->uId == id) return e;
    return nullptr;
}
