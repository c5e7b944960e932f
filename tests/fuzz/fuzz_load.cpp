// Loads arbitrary files with the image routines under every release option
// and writes the image back into a copy.  Besides crashes and sanitizer
// reports it checks that the image stays inside the model, that a save
// without edits changes nothing but the rewritten technology lists, never
// the file's length, and that the saved copy loads back to the same image.
//
// Input: a first byte of 0 means "the rest is the file"; otherwise the demo
// save is the file, cut or grown to the length in the next three bytes and
// patched by the following (offset lo, offset hi, value) triples.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "savegame/savegame.h"
#include "savegame/techcat.h"
#include "tools/fixture/fixture.h"

namespace {

#define CHECK(cond)                                                      \
    do {                                                                 \
        if (!(cond)) {                                                   \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                \
        }                                                                \
    } while (0)

std::vector<uint8_t> MakeFile(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] == 0) return std::vector<uint8_t>(data + (size ? 1 : 0), data + size);
    static const std::vector<uint8_t> demo = FixtureBytes(FixtureDemo());
    std::vector<uint8_t> file = demo;
    if (size >= 4) {
        size_t length = (data[1] | (data[2] << 8) | (data[3] << 16)) % 70000;
        size_t old = file.size();
        file.resize(length);
        for (size_t i = old; i < length; ++i) file[i] = FixturePattern(i);
    }
    for (size_t i = 4; i + 3 <= size; i += 3) {
        size_t off = data[i] | (data[i + 1] << 8);
        if (off < file.size()) file[off] = data[i + 2];
    }
    return file;
}

struct Loaded {
    uint16_t layout = 0, count = 0, races = 1;
    std::vector<PlanetRecord> planets;
    std::vector<uint16_t> known;   // every flag of every race, catalogue order
};

Loaded Load(const std::string& path, uint16_t option) {
    Loaded l;
    FILE* f = std::fopen(path.c_str(), "rb");
    CHECK(f);
    DetectLayout(f, option, &l.layout, &l.count);
    CHECK(l.count <= MaxPlanetSlots);
    CHECK(l.layout == LayoutOld || l.layout == LayoutNew);
    l.planets.resize(l.count);
    uint16_t got = ReadPlanets(f, l.count, l.planets.data());
    CHECK(got <= l.count && got == PlanetRecordsRead);
    l.planets.resize(got);
    for (uint16_t i = 0; i < got; ++i) CHECK(l.planets[i].uSlot == i);
    l.races = RaceCount(l.planets.data(), got);
    CHECK(l.races >= 1 && l.races <= RaceMax);
    if (l.layout == LayoutNew) {
        ReadKnownTech(f, l.races);
        ReadRaceBlocks(f, l.races);
    } else {
        ClearRaceArea();
    }
    std::fclose(f);
    for (const RaceBlock& b : RaceArea) {
        CHECK(b.uDesignBytesRead <= DesignAreaBytes && b.uFleetBytesRead <= FleetBytes);
        CHECK(b.uDesignCount <= DesignMax && b.uDesignCount * DesignBytes <= b.uDesignBytesRead);
    }
    for (const TechField& fld : TechCatalogue)
        for (const TechEntry* e = fld.pEntries; e->pszName; ++e)
            for (uint16_t k : e->known) {
                CHECK(k <= 1);
                l.known.push_back(k);
            }
    return l;
}

bool InTechArea(size_t off, uint16_t races) {
    for (size_t r = 0; r < races; ++r) {
        size_t words = FileHighestTech + r * RaceStride;
        if (off >= words && off < words + 12) return true;
        words = FileTechCount + r * RaceStride;
        if (off >= words && off < words + 12) return true;
        size_t lists = FileTechList + r * DesignStride;
        if (off >= lists && off < lists + 6 * TechListBytes) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = FixtureTempPath("input.gam");
    static const std::string copy = FixtureTempPath("copy.gam");
    std::vector<uint8_t> file = MakeFile(data, size);
    CHECK(FixtureWriteFile(input, file));
    for (uint16_t option = 0; option <= 2; ++option) {
        TechClearAll();
        Loaded l = Load(input, option);
        // The image's owner lookups stay inside the tables.
        for (const PlanetRecord& p : l.planets)
            for (uint16_t d = 0; d < DesignMax + 2; ++d) {
                uint16_t* w = FleetWord(PlanetWord(p, PlOwner) & 7, p.uSlot, d);
                if (w) {
                    volatile uint16_t v = *w;
                    (void)v;
                }
            }

        CHECK(FixtureWriteFile(copy, file));
        FILE* f = std::fopen(copy.c_str(), "rb+");
        CHECK(f);
        CHECK(WritePlanets(f, l.planets.data(), static_cast<uint16_t>(l.planets.size())) == WriteOk);
        if (l.layout == LayoutNew) {
            CHECK(WriteKnownTech(f, l.races));
            CHECK(WriteRaceBlocks(f, l.races));
        }
        std::fclose(f);
        std::vector<uint8_t> saved = FixtureReadFile(copy);
        CHECK(saved.size() == file.size());
        for (size_t off : FixtureDiff(file, saved)) CHECK(l.layout == LayoutNew && InTechArea(off, l.races));

        // The copy reads back to the same image.
        TechClearAll();
        Loaded again = Load(copy, option);
        CHECK(again.layout == l.layout && again.count == l.count && again.races == l.races);
        CHECK(again.planets.size() == l.planets.size());
        for (size_t i = 0; i < l.planets.size(); ++i)
            CHECK(std::memcmp(again.planets[i].bytes, l.planets[i].bytes, PlanetBytes) == 0);
        CHECK(again.known == l.known);
    }
    return 0;
}
