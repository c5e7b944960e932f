// The main loop's technology command: the order of its refusals, the owner
// boundary, and the main screen after the technology editor returns.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

const char* const kPatched = "You need be patched to v1.02 or 1.03 of KRV";
const char* const kNoOwner = "You need to be on a planet";
const char* const kTechTitle = "--Korvane Technology Editor--";

TEST(TechCommand, RefusalsComeInOrder) {
    // A file whose count words are 0 opens with no rows.
    FixtureDesc shortFile = OldGalaxy(0);
    shortFile.countOld = 0;
    shortFile.countNew = 0;
    const std::string empty = WriteSave(shortFile, "short.gam");
    FixtureDesc owners;
    owners.planets = {{"Sol", 0}, {"Vega", 5}, {"Rigel", 6}, {"Deneb", OwnerNobody}};
    owners.races.resize(6);
    const std::string path = WriteSave(owners, "owners.gam");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<uint16_t> keys;
        size_t tones;
        const char* shown;   // null: no box and no editor
    } cases[] = {
        {"no file", {}, {KeyAltT}, 1, nullptr},
        // The layout is checked before the rows.
        {"release 1.0, no rows", {"/old", empty}, {KeyAltT}, 0, kPatched},
        {"release 1.2, no rows", {"/new", empty}, {KeyAltT}, 1, nullptr},
        {"owner 5", {path}, {KeyDown, KeyAltT}, 0, kTechTitle},
        {"owner 6", {path}, {KeyDown, KeyDown, KeyAltT}, 0, kNoOwner},
        {"nobody", {path}, {KeyEnd, KeyAltT}, 0, kNoOwner},
    };
    for (const Case& c : cases) {
        EditorRun run = RunEditor(c.args, c.keys);
        const ScenarioResult& r = run.r;
        ASSERT_TRUE(r.completed) << c.what;
        EXPECT_TRUE(r.keysRanOut) << c.what;
        EXPECT_EQ(r.ErrorTones(), c.tones) << c.what;
        for (const char* text : {kPatched, kNoOwner, kTechTitle})
            EXPECT_EQ(r.Shows(text), c.shown == text) << c.what << ": " << text << "\n" << r.Screen();
        if (c.shown == kPatched) {
            EXPECT_TRUE(r.Shows("[Error]")) << c.what;
        }
        if (c.shown == kNoOwner) {
            EXPECT_TRUE(r.Shows("that has an owner")) << c.what;
        }
    }
    // The editor is opened for the selected planet's race, by its name.
    EditorRun race5 = RunEditor({path}, {KeyDown, KeyAltT});
    EXPECT_NE(race5.r.Row(24).find("Race#5"), std::string::npos) << race5.r.Row(24);
}

// Leaving the technology editor clears the screen and draws the main screen
// again: it is the screen the command started from.
TEST(TechCommand, ReturnRedrawsTheMainScreen) {
    FixtureDesc s;
    s.planets = {{"Sol", 0}, {"Vega", 1}, {"Rigel", OwnerNobody}};
    s.races.resize(2);
    const std::string path = WriteSave(s, "tech.gam");
    EditorRun before = RunEditor({path}, {KeyDown, KeyRight});
    EditorRun after = RunEditor({path}, {KeyDown, KeyRight, KeyAltT, KeyEnter});
    ASSERT_TRUE(after.r.completed);
    EXPECT_FALSE(after.r.Shows(kTechTitle)) << after.r.Screen();
    EXPECT_EQ(after.r.chars, before.r.chars) << after.r.Screen();
    EXPECT_EQ(after.r.attrs, before.r.attrs);
    EXPECT_EQ(after.st.selected, 1);
    EXPECT_EQ(after.st.column, 1);
}

}  // namespace
