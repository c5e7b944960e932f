// Shared helpers of the detail editor tests: a fixture save, a run of the
// whole program on it with a key script, and the file's bytes afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/Kbd0/kbd0.h"
#include "tests/support/scenario.h"
#include "tools/fixture/fixture.h"

// Where the detail editors' data lies in a 1.2/1.3 save file.
inline size_t DesignAt(unsigned race, unsigned design) { return 50192 + 1128 * race + 68 * design; }
inline size_t TechCountAt(unsigned race, unsigned field) { return 29854 + 3540 * race + 2 * field; }
inline size_t TechHighestAt(unsigned race, unsigned field) { return 29770 + 3540 * race + 2 * field; }
inline size_t TechListAt(unsigned race, unsigned field) { return 50924 + 1128 * race + 60 * field; }
inline size_t PlanetAt(unsigned slot) { return 184 * slot; }

// n copies of one key.
inline std::vector<uint16_t> Repeat(uint16_t key, int n) { return std::vector<uint16_t>(size_t(n), key); }

// F3 and Y: save the open file.
inline std::vector<uint16_t> SaveKeys() { return Keys({KeyF3, 'Y'}); }

struct EditorRun {
    ScenarioResult r;
    std::vector<uint8_t> before;   // the file as written
    std::vector<uint8_t> after;    // the file when the run ended
};

// Writes the fixture, runs the program on it with the keys, reads it back.
inline EditorRun RunOn(const FixtureDesc& desc, const std::vector<uint16_t>& keys,
                       uint16_t rows = 25) {
    static int serial = 0;
    const std::string path = FixtureTempPath("save" + std::to_string(++serial) + ".gam");
    EditorRun run;
    run.before = FixtureBytes(desc);
    EXPECT_TRUE(FixtureWriteFile(path, run.before));
    Scenario s;
    s.rows = rows;
    // Relative: on the command line a leading '/' starts an option.
    s.args = {std::filesystem::relative(path).string()};
    s.keys = keys;
    run.r = RunScenario(s);
    EXPECT_TRUE(run.r.completed) << "the program died of signal " << run.r.signal;
    // Every script here ends with the program still running.
    EXPECT_TRUE(run.r.keysRanOut) << "the program ended with status " << run.r.status << ": "
                                  << run.r.err << "\n" << run.r.Screen();
    run.after = FixtureReadFile(path);
    return run;
}
