// Helpers of the editor's scenario tests: fixture files, runs of the whole
// program, and a look at the grid state and the image from inside the child.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "grid/grid.h"
#include "tests/support/scenario.h"
#include "tools/fixture/fixture.h"

// The grid state and the image as the child left them.
struct EditorState {
    // The grid window's list state, as wide as the window keeps it.
    int64_t rows = 0, selected = 0, top = 0;
    uint16_t column = 0, scroll = 0, columns = 0, races = 0;
    bool open = false;
    std::vector<PlanetRecord> planets;

    uint16_t Word(uint16_t row, uint16_t offset) const { return PlanetWord(planets.at(row), offset); }
    std::string Name(uint16_t row) const {
        return std::string(reinterpret_cast<const char*>(planets.at(row).bytes),
                           strnlen(reinterpret_cast<const char*>(planets.at(row).bytes), 12));
    }
};

// The probe: the list state in 8 bytes a field, then 2 a field, then the
// records of the rows.
constexpr size_t kProbeHead = 3 * 8 + 5 * 2;

inline std::string ProbeState() {
    std::string s;
    auto wide = [&s](int64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); };
    auto put = [&s](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    const Session* session = ScenarioSession();
    const Window* w = session ? session->grid.window : nullptr;
    const SaveGame* game = session ? session->Game() : nullptr;
    const uint32_t rows = w ? w->uItemCount : 0;
    wide(rows);
    wide(w ? w->iSelected : 0);
    wide(w ? w->uTop : 0);
    put(session ? session->grid.column : 0);
    put(session ? session->grid.scroll : 0);
    put(session ? session->grid.ColumnCount() : 0);
    put(game ? game->uRaceCount : 0);
    put(game ? 1 : 0);
    if (game && game->planets.size() >= rows)
        s.append(reinterpret_cast<const char*>(game->planets.data()), sizeof(PlanetRecord) * rows);
    return s;
}

inline EditorState ParseState(const std::string& s) {
    EditorState st;
    if (s.size() < kProbeHead) return st;
    auto wide = [&s](size_t i) {
        int64_t v;
        std::memcpy(&v, s.data() + 8 * i, 8);
        return v;
    };
    auto get = [&s](size_t i) {
        uint16_t v;
        std::memcpy(&v, s.data() + 3 * 8 + 2 * i, 2);
        return v;
    };
    st.rows = wide(0);
    st.selected = wide(1);
    st.top = wide(2);
    st.column = get(0);
    st.scroll = get(1);
    st.columns = get(2);
    st.races = get(3);
    st.open = get(4) != 0;
    const size_t n = (s.size() - kProbeHead) / sizeof(PlanetRecord);
    st.planets.resize(n);
    if (n) std::memcpy(st.planets.data(), s.data() + kProbeHead, n * sizeof(PlanetRecord));
    return st;
}

struct EditorRun {
    ScenarioResult r;
    EditorState st;
};

// Runs quib with the arguments and keys; the state comes back with it.
inline EditorRun RunEditor(std::vector<std::string> args, std::vector<uint16_t> keys,
                           uint16_t rows = 25, bool color = true) {
    Scenario s;
    s.rows = rows;
    s.color = color;
    s.args = std::move(args);
    s.keys = std::move(keys);
    s.probe = ProbeState;
    EditorRun run;
    run.r = RunScenario(s);
    run.st = ParseState(run.r.probe);
    return run;
}

// The shorter of the path relative to the working directory and the
// absolute path, so that the file line keeps its shape however deep the
// build directory lies.
inline std::string RelativePath(const std::string& path) {
    const std::string rel = std::filesystem::relative(path).string();
    const std::string abs = std::filesystem::absolute(path).string();
    return rel.size() <= abs.size() ? rel : abs;
}

// A fixture save written to a fresh temporary path, named as above.
inline std::string WriteSave(const FixtureDesc& desc, const std::string& name = "save1.gam") {
    const std::string path = FixtureTempPath(name);
    FixtureWrite(path, desc);
    return RelativePath(path);
}

// The command line for a release 1.0 file whose planet count is not one of
// the galaxy sizes (detection would take it for the newer layout).
inline std::vector<std::string> OldFile(const std::string& path) { return {"/old", path}; }

// A layout-0 galaxy of n planets named P00, P01, ... owned by nobody.
inline FixtureDesc OldGalaxy(uint16_t n) {
    FixtureDesc s;
    s.layout = LayoutOld;
    for (uint16_t i = 0; i < n; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "P%02u", unsigned(i));
        s.planets.push_back({name, OwnerNobody, {{PlFactories, uint16_t(i * 10)}}});
    }
    return s;
}

// Screen positions of the main screen on R rows.
constexpr uint16_t GridTopRow = 5;
inline uint16_t CellCol(uint16_t slot) { return static_cast<uint16_t>(4 + 9 * slot); }

constexpr uint16_t Y = 'Y';

// The PC attribute of AttrHigh on the screen (colour set of the screen).
inline uint8_t ScrColorsHigh() { return 0x1F; }
