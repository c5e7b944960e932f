// Reads arbitrary files into an image under every release option and takes
// the bytes a save would write, all in memory.  Besides crashes and sanitizer
// reports it checks that the image stays inside the model, that a save
// without edits gives the file back byte for byte, that edits change only
// their areas and never the length, and that the saved bytes read back to
// the same image.  Each image is also drawn on the memory screen.
//
// Input: a first byte of 0 means "the rest is the file"; otherwise the demo
// save is the file, cut or grown to the length in the next three bytes and
// patched by the following (offset lo, offset hi, value) triples.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "grid/grid.h"
#include "platform/platform.h"
#include "savegame/savegame.h"
#include "savegame/techcat.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tools/fixture/fixture.h"

namespace {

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

// Reads the file into an image and checks that it stays inside the model.
SaveGame Load(const std::vector<uint8_t>& file, uint16_t option, ReadResult* result) {
    SaveGame g;
    *result = ReadImage(g, file, option);
    CHECK(g.uPlanetCount <= MaxPlanetSlots);
    CHECK(g.uLayout == LayoutOld || g.uLayout == LayoutNew);
    CHECK(g.planets.size() <= g.uPlanetCount);
    for (size_t i = 0; i < g.planets.size(); ++i) CHECK(g.planets[i].uSlot == i);
    CHECK(g.uRaceCount >= 1 && g.uRaceCount <= RaceMax);
    for (const RaceBlock& b : g.races) {
        CHECK(b.uDesignBytesRead <= DesignAreaBytes && b.uFleetBytesRead <= FleetBytes);
        CHECK(b.uDesignCount <= DesignMax && b.uDesignCount * DesignBytes <= b.uDesignBytesRead);
    }
    for (const auto& race : g.known.flags)
        for (const auto& field : race)
            for (uint8_t k : field) CHECK(k <= 1);
    return g;
}

// Shows the image on the memory screen as a load does, walks across its
// columns and rows, and takes the grid off it again.
void Draw(const SaveGame& g) {
    // One session for the whole run, as the program has; each input's
    // image is opened in it and closed again.
    static Session s;
    static bool started = false;
    if (!started) {
        PlatStartMemory(25, true);
        StartUp(s, Settings{});
        started = true;
    }
    s.game = std::make_unique<SaveGame>(g);
    ShowGame(s);
    if (GridHasRows(s)) {
        MoveRight(s);
        JumpRight(s);   // the last columns: the ship designs' names
        JumpLeft(s);
        ScrListKey(s.grid.window, KeyEnd);
        RepaintAll(s);
    }
    s.game.reset();
    ShowGame(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file = MakeFile(data, size);
    for (uint16_t option = 0; option <= 2; ++option) {
        ReadResult result;
        SaveGame g = Load(file, option, &result);
        // The image's owner lookups stay inside the tables.
        for (const PlanetRecord& p : g.planets)
            for (uint16_t d = 0; d < DesignMax + 2; ++d) {
                uint16_t* w = FleetWord(g, PlanetWord(p, PlOwner) & 7, p.uSlot, d);
                if (w) {
                    volatile uint16_t v = *w;
                    (void)v;
                }
            }

        if (option == 0) Draw(g);

        // A save without edits gives the file back byte for byte.
        std::vector<uint8_t> saved;
        CHECK(ImageBytes(g, &saved) == WriteOk);
        CHECK(saved == file);
        CHECK(!ImageDiffers(g));

        // Edits: a planet word, and one technology of race 0 toggled in
        // every field; the length stays and only those areas change.
        if (!g.planets.empty()) SetPlanetWord(g.planets[0], PlFactories, uint16_t(PlanetWord(g.planets[0], PlFactories) + 1));
        for (uint16_t k = 0; k < TechFieldCount; ++k) {
            uint16_t e = uint16_t((size + k) % TechCatalogue[k].uCount);
            SetTechKnown(g, 0, k, e, !TechIsKnown(g, 0, k, e));
        }
        CHECK(ImageBytes(g, &saved) == WriteOk);
        CHECK(saved.size() == file.size());
        // Put the file's bytes back over the edited areas: the rest must
        // be the file (compared whole, not byte by byte, to keep it fast).
        std::vector<uint8_t> rest = saved;
        auto restore = [&](size_t at, size_t n) {
            if (at < rest.size()) std::memcpy(rest.data() + at, file.data() + at, std::min(n, rest.size() - at));
        };
        restore(PlFactories, 2);
        if (g.uLayout == LayoutNew)
            for (size_t r = 0; r < g.uRaceCount; ++r) {
                restore(FileHighestTech + r * RaceStride, 12);
                restore(FileTechCount + r * RaceStride, 12);
                restore(FileTechList + r * DesignStride, 6 * TechListBytes);
            }
        CHECK(rest == file);

        // The saved bytes read back to the same image.
        ReadResult again;
        SaveGame back = Load(saved, option, &again);
        CHECK(again == result);
        CHECK(back.uLayout == g.uLayout && back.uPlanetCount == g.uPlanetCount && back.uRaceCount == g.uRaceCount);
        CHECK(back.planets.size() == g.planets.size());
        for (size_t i = 0; i < g.planets.size(); ++i)
            CHECK(std::memcmp(back.planets[i].bytes, g.planets[i].bytes, PlanetBytes) == 0);
        for (uint16_t r = 0; r < g.uRaceCount; ++r)
            if (g.techAreaRead[r]) CHECK(std::memcmp(back.known.flags[r], g.known.flags[r], sizeof g.known.flags[r]) == 0);
    }
    return 0;
}
