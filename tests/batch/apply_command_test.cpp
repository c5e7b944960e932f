// --apply, --set, --fields and --check of the real program, run with no
// terminal: round trips of the exports, the bytes one changed value gives
// against the editor's own edit, one save's export laid over another, dry
// runs, exit statuses and messages; the write refused when the file changed
// on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/patch.h"
#include "lib/Kbd0/kbd0.h"
#include "savegame/savefile.h"
#include "tests/support/child.h"
#include "tests/support/scenario.h"
#include "tools/fixture/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Json = nlohmann::ordered_json;

using QuibRun = ChildResult;

const std::string kQuib = std::string(QUIB_BINARY_DIR) + "/quib";

// The program without a terminal, HOME and the state directory in the
// test's temporary directory, standard input from a file (or /dev/null).
QuibRun Quib(const std::string& args, const std::string& in = "/dev/null") {
    const std::string home = FixtureTempPath("home");
    std::filesystem::create_directories(home);
    return RunQuib(args, in, "", "HOME=" + home + " XDG_STATE_HOME=" + home + "/state");
}

std::string Save(const Bytes& b, const std::string& name = "x.gam") {
    const std::string path = FixtureTempPath(name);
    EXPECT_TRUE(FixtureWriteFile(path, b));
    return path;
}

std::string Text(const std::string& text, const std::string& name) {
    const std::string path = FixtureTempPath(name);
    EXPECT_TRUE(FixtureWriteFile(path, Bytes(text.begin(), text.end())));
    return path;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The export of a file, applied back to it, writes nothing: the file keeps
// its bytes and no backup appears.
TEST(ApplyCommand, AnExportAppliedToItsOwnFileWritesNothing) {
    for (const FixtureDesc& desc : {FixtureGenuineNew(), FixtureGenuineOld(), FixtureDemo(), FixtureLarge()}) {
        const Bytes bytes = FixtureBytes(desc);
        const std::string path = Save(bytes, "own.gam");
        for (const char* format : {"--json", "--csv"}) {
            const QuibRun exported = Quib(std::string(format) + " " + path);
            ASSERT_EQ(exported.status, 0) << exported.err;
            const QuibRun r = Quib("--apply " + Text(exported.out, "p") + " " + path);
            EXPECT_EQ(r.status, 0) << format << ": " << r.err;
            EXPECT_EQ(r.out, "") << format;
            EXPECT_EQ(r.err, "") << format;
            EXPECT_EQ(FixtureDiffText(bytes, FixtureReadFile(path)), "") << format;
            EXPECT_FALSE(Exists(BackupName(path))) << format;
        }
    }
}

// The editor's own edit of a cell, saved: the bytes a patch must give too.
Bytes EditorEdit(const Bytes& bytes, std::vector<uint16_t> keys) {
    const std::string path = Save(bytes, "editor.gam");
    Scenario s;
    s.args = {path};
    s.keys = keys + Keys({KeyF3, 'Y'});
    // A save keeps what it keeps inside the test's directory.
    const std::string home = FixtureTempPath("home");
    s.setup = [home] {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    };
    const ScenarioResult r = RunScenario(s);
    EXPECT_TRUE(r.completed);
    return FixtureReadFile(path);
}

TEST(ApplyCommand, OneChangedValueChangesTheBytesTheEditorChanges) {
    const Bytes bytes = FixtureBytes(FixtureGenuineNew());
    // Factory of the third planet in JSON; Missile Bases of the second in CSV.
    const Bytes byEditor = EditorEdit(bytes, Keys({KeyRight, KeyRight, KeyDown, KeyDown}) + Keys("500\r"));
    ASSERT_NE(FixtureDiffText(bytes, byEditor), "");
    const std::string path = Save(bytes, "patched.gam");
    Json doc = Json::parse(Quib("--json " + path).out);
    doc["planets"][2]["factories"] = 500;
    QuibRun r = Quib("--apply " + Text(doc.dump(2), "p.json") + " " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Vega (star 2): Factory 54 -> 500\n");
    EXPECT_EQ(FixtureDiffText(byEditor, FixtureReadFile(path)), "");
    EXPECT_EQ(FixtureDiffText(bytes, FixtureReadFile(BackupName(path))), "") << "the backup the editor keeps";

    const Bytes byEditor2 = EditorEdit(bytes, Keys({KeyRight, KeyRight, KeyRight, KeyDown}) + Keys("9\r"));
    const std::string path2 = Save(bytes, "patched2.gam");
    std::string csv = Quib("--csv " + path2).out;
    // Altair's row: Planet Name, Owner, Factory, Missile Bases (0 in the demo's second world) ...
    const size_t row = csv.find("\r\nAltair,") + 2;
    size_t at = row;
    for (int comma = 0; comma < 3; ++comma) at = csv.find(',', at) + 1;
    ASSERT_EQ(csv.compare(at, 2, "1,"), 0) << csv.substr(row, 80);
    csv.replace(at, 1, "9");
    // A spreadsheet's LF line ends.
    for (size_t p; (p = csv.find("\r\n")) != std::string::npos;) csv.replace(p, 2, "\n");
    r = Quib("--apply " + Text(csv, "p.csv") + " " + path2);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Altair (star 1): Missile Bases 1 -> 9\n");
    EXPECT_EQ(FixtureDiffText(byEditor2, FixtureReadFile(path2)), "");
}

// One save's export laid over another save makes every field the export
// carries equal: the differences that stay are none.
TEST(ApplyCommand, OneSavesExportMakesAnotherEqual) {
    FixtureDesc one = FixtureGenuineNew();
    FixtureDesc two = one;
    two.planets[0].words.push_back({PlFactories, 999});
    two.planets[5].owner = 3;
    two.planets[7].name = "Neu";
    two.planets[9].words.push_back({PlTerrain, 4});
    two.races[1].treasury = 5;
    two.races[2].designs[1].words.push_back({SdCost, 777});
    two.races[3].fleets.push_back({12, 2, 40});
    two.races[4].tech[5].push_back(48);   // the highest: the game appends it
    const std::string a = Save(FixtureBytes(one), "one.gam"), b = Save(FixtureBytes(two), "two.gam");
    ASSERT_EQ(Quib("--diff " + a + " " + b).status, 1);
    const QuibRun exported = Quib("--json " + b);
    const QuibRun r = Quib("--apply " + Text(exported.out, "two.json") + " " + a);
    EXPECT_EQ(r.status, 0) << r.err;
    const QuibRun after = Quib("--diff " + a + " " + b);
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out, "");
}

TEST(ApplyCommand, DryRunPrintsTheDifferencesAndWritesNothing) {
    const Bytes bytes = FixtureBytes(FixtureSampleNew());
    const std::string path = Save(bytes);
    const std::string patch = Text(R"({"planets": [{"slot": 1, "factories": 77}]})", "p.json");
    for (const std::string& args : {"--dry-run --apply " + patch + " " + path, "--set Altair.Factory=77 " + path + " --dry-run",
                                    "--where Owner=Race#1 --set Factory=77 /dry-run " + path}) {
        const QuibRun r = Quib(args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        EXPECT_EQ(r.out, "Altair (star 1): Factory 30 -> 77\n") << args;
        EXPECT_EQ(FixtureDiffText(bytes, FixtureReadFile(path)), "") << args;
        EXPECT_FALSE(Exists(BackupName(path))) << args;
    }
    // Without it, the same is written.
    const QuibRun r = Quib("--apply - " + path, patch);
    EXPECT_EQ(r.status, 0) << r.err;
    Bytes want = bytes;
    FixtureSetWord(want, 184 + 62, 77);
    EXPECT_EQ(FixtureDiffText(want, FixtureReadFile(path)), "");
}

TEST(ApplyCommand, ExitStatusesAndMessages) {
    const Bytes bytes = FixtureBytes(FixtureSampleNew());
    const std::string path = Save(bytes);
    FixtureDesc five;
    for (int i = 0; i < 5; ++i) five.planets.push_back({"P" + std::to_string(i), 0});
    const std::string odd = Save(FixtureBytes(five));
    const std::string good = Text(R"({"planets": [{"slot": 0, "factories": 31}]})", "good.json");
    const std::string bad = Text("Planet Name,Factory,Star Index\r\nSol,70000,0\r\nAltair,-1,1\r\n", "bad.csv");
    struct Case {
        std::string args;
        int status;
        std::string out, err;   // err: the start of standard error
    } cases[] = {
        {"--apply " + bad + " " + path, 1, "",
         bad + ":2: planet \"Sol\" Factory: 70000 is above 65535\n" + bad + ":3: planet \"Altair\" Factory: -1 is below 0\n"
               "quib: 2 errors; nothing was written\n"},
        {"--apply " + good + " " + odd, 1, "", "quib: " + odd + " is not a Korvane save file"},
        {"--apply " + FixtureTempPath("none.json") + " " + path, 1, "", "quib: cannot open the patch "},
        {"--apply " + good + " " + FixtureTempPath("none.gam"), 1, "", "quib: cannot open "},
        {"--set Sol.Factory=70000 " + path, 1, "", "--set Sol.Factory=70000: planet \"Sol\" Factory: 70000 is above 65535\n"},
        {"--apply " + good, 2, "", "quib: --apply needs the name of a save file"},
        {path + " --apply", 2, "", "quib: --apply, --set and --where need a word after them"},
        {"--apply " + good + " " + path + " " + path, 2, "", "quib: --apply takes one save file"},
        {"--apply " + good + " --csv " + path, 2, "", "quib: --apply cannot be given with --csv or --json"},
        {"--apply " + good + " --set Sol.Factory=1 " + path, 2, "", "quib: only one of "},
        {"--set Sol " + path, 2, "", "quib: --set Sol: write TARGET.FIELD=VALUE or FIELD=VALUE"},
        {"--set Factory=1 " + path, 2, "", "quib: a --set without a target needs --where to pick its planets"},
        {"--where Owner=Player " + path, 2, "", "quib: --where needs a --set FIELD=VALUE"},
        {"--dry-run " + path + " --dump", 2, "", "quib: --dry-run goes with --apply or --set"},
        {"--check", 2, "", "quib: --check needs the name of a save file"},
        {"--fields " + path, 2, "", "quib: --fields takes no file"},
        {"--where Owner=Race#5 --set Factory=1 " + path, 0, "", "quib: no planet meets the --where conditions; nothing was changed\n"},
    };
    for (const Case& c : cases) {
        const QuibRun r = Quib(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args;
        EXPECT_EQ(FixtureDiffText(bytes, FixtureReadFile(path)), "") << c.args;
    }
    const QuibRun fields = Quib("--fields");
    EXPECT_EQ(fields.status, 0);
    for (const char* name : {"factories", "Missile Bases", "treasury", "hit_points", "Nobody (65535)", "technologies"})
        EXPECT_NE(fields.out.find(name), std::string::npos) << name;
    // --set writes, and says what it changed.
    const QuibRun set = Quib("--set 'Sol.Factory=+5' --set 'race 1.Treasury=7' " + path);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out.substr(0, 33), "Sol (star 0): Factory 30 -> 35\nRa") << set.out;
    Bytes want = bytes;
    FixtureSetWord(want, 62, 35);
    FixtureSetWord(want, 29716 + 3540, 7);
    FixtureSetWord(want, 29716 + 3540 + 2, 0);
    EXPECT_EQ(FixtureDiffText(want, FixtureReadFile(path)), "");
}

// The write refuses a file another program changed since it was read, and
// a read-only file, and writes nothing to either.
TEST(ApplyCommand, TheWriteRefusesAFileChangedOnDiskOrReadOnly) {
    const Bytes bytes = FixtureBytes(FixtureSampleNew());
    const std::string path = Save(bytes, "changed.gam");
    const std::string home = FixtureTempPath("home");
    InChild([&] {
        // Whatever a save keeps, it keeps inside the test's directory.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        SaveGame game;
        int err = 0;
        ASSERT_EQ(LoadSaveFile(path, 0, SystemSaveIo(), &game, &err), FileOk);
        SetPlanetWord(game.planets[0], PlFactories, 1);
        Bytes other = bytes;
        other[130] ^= 1;
        ASSERT_TRUE(FixtureWriteFile(path, other));
        std::string error;
        EXPECT_EQ(WritePatchedSave(game, &error), 1);
        EXPECT_EQ(error, path + " has changed since it was read; nothing was written");
        EXPECT_EQ(FixtureDiffText(other, FixtureReadFile(path)), "");
        EXPECT_FALSE(Exists(BackupName(path)));
    });

    const std::string ro = Save(bytes, "ro.gam");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const QuibRun r = Quib("--set Sol.Factory=1 " + ro);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quib: " + ro + " is read-only; nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(FixtureDiffText(bytes, FixtureReadFile(ro)), "");
}

}  // namespace
