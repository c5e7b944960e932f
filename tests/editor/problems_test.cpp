// The problems window (Alt-C): the count on the status row after a load,
// one line per problem drawn as it stands, Enter to the problem's cell or
// editor, Esc back with nothing changed, "No problems found" for a sound
// game.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/Kbd0/kbd0.h"
#include "tests/editor/editor_util.h"

namespace {

constexpr uint16_t kStatusRow = 22;   // of 25

// The small 1.2/1.3 save with two problems: Vega's ecology 7 (its name
// holding an attribute escape) and the cost of Race#1's Raider.
std::string TwoProblems() {
    FixtureDesc d = FixtureSampleNew();
    d.planets[2].name = "Ve\\@01ga";
    d.planets[2].words.push_back({PlEcology, 7});
    d.races[1].designs[0].words.push_back({SdCost, 30000});
    return WriteSave(d);
}

TEST(Problems, TheLoadCountsThemAndAltCListsThemAsTheyStand) {
    const std::string path = TwoProblems();
    EditorRun loaded = RunEditor({path}, {});
    EXPECT_NE(loaded.r.Row(kStatusRow).find("2 problems found: Alt-C lists them"), std::string::npos)
        << loaded.r.Row(kStatusRow);
    EditorRun listed = RunEditor({path}, Keys({KeyAltC}));
    EXPECT_TRUE(listed.r.Shows("Ve\\@01ga (star 2): Ecology 7 is none of its values")) << listed.r.Screen();
    EXPECT_TRUE(listed.r.Shows("Race#1 design 0 \"Raider\": Cost 30000 is above 25000")) << listed.r.Screen();
    EXPECT_TRUE(listed.r.Shows("[Problems]"));
    // The load's notice stands under the messages of commands until Alt-C
    // lists them.
    EditorRun moved = RunEditor({path}, Keys({KeyDown, KeyRight}));
    EXPECT_NE(moved.r.Row(kStatusRow).find("2 problems found"), std::string::npos) << moved.r.Row(kStatusRow);
    EXPECT_EQ(listed.r.Row(kStatusRow).find("problems found"), std::string::npos);
}

TEST(Problems, EnterGoesToTheCellAndEscGoesBack) {
    const std::string path = TwoProblems();
    EditorRun went = RunEditor({path}, Keys({KeyAltC, KeyEnter}));
    EXPECT_EQ(went.st.selected, 2);
    EXPECT_EQ(went.st.column, 5) << "the Ecology column";
    EXPECT_FALSE(went.r.Shows("[Problems]"));
    EXPECT_EQ(went.r.ErrorTones(), 0u);
    // The second line opens the ship editor on that design.
    EditorRun design = RunEditor({path}, Keys({KeyAltC, KeyDown, KeyEnter}));
    EXPECT_TRUE(design.r.Shows("[Edit Ship]")) << design.r.Screen();
    EXPECT_TRUE(design.r.Shows("Raider"));
    EditorRun back = RunEditor({path}, Keys({KeyRight, KeyAltC, KeyDown, KeyEsc}));
    EXPECT_EQ(back.st.selected, 0);
    EXPECT_EQ(back.st.column, 1);
    EXPECT_FALSE(back.r.Shows("[Problems]"));
    EXPECT_EQ(back.st.Word(2, PlEcology), 7) << "nothing is changed without the player";
}

TEST(Problems, ASoundGameHasNone) {
    const std::string path = WriteSave(FixtureGenuineNew());
    EditorRun loaded = RunEditor({path}, {});
    EXPECT_EQ(loaded.r.Row(kStatusRow).find("problems"), std::string::npos) << loaded.r.Row(kStatusRow);
    EditorRun r = RunEditor({path}, Keys({KeyAltC}));
    EXPECT_NE(r.r.Row(kStatusRow).find("No problems found"), std::string::npos) << r.r.Row(kStatusRow);
    // A Star Index typed twice is one, for the open game.
    EditorRun twice = RunEditor({path}, Keys({KeyCtrlRight}) + Keys("1\r") + Keys({KeyAltC}));
    EXPECT_TRUE(twice.r.Shows("Star Index 1 is also")) << twice.r.Screen();
}

}  // namespace
