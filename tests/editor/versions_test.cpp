// The changes window (Alt-D) and the versions window (Alt-V) through the
// whole program: what a save would change, each line going to its place;
// the versions kept by saves, the original among them, one restored whole
// and saved byte for byte, and taken back by undo.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

constexpr uint16_t StatusRow = 22;
constexpr int ColFactory = 2;

std::vector<uint16_t> ToColumn(int column) { return std::vector<uint16_t>(size_t(column), KeyRight); }
std::vector<uint16_t> BackFrom(int column) { return std::vector<uint16_t>(size_t(column), KeyLeft); }
std::vector<uint16_t> SaveKeys() { return {KeyF3, 'Y'}; }

// Sol, the first row of the demo, has 180 factories.
FixtureDesc Demo() { return FixtureDemo(); }

TEST(Changes, ListsWhatASaveWouldChangeAndGoesToIt) {
    const std::string path = WriteSave(Demo());
    // Nothing changed yet.
    EditorRun none = RunEditor({path}, Keys({KeyAltD}));
    EXPECT_NE(none.r.Row(StatusRow).find("No changes since " + std::filesystem::path(path).filename().string() +
                                         " was loaded"),
              std::string::npos)
        << none.r.Screen();
    // A factory count and a name; the window lists both, in file order.
    const auto edits = ToColumn(ColFactory) + Keys("500\r") + Keys({KeyDown}) + BackFrom(ColFactory) +
                       Keys({KeyEnter, KeyEnd}) + Keys("x\r");
    EditorRun shown = RunEditor({path}, edits + Keys({KeyAltD}));
    EXPECT_TRUE(shown.r.Shows("[Changes]")) << shown.r.Screen();
    EXPECT_TRUE(shown.r.Shows("Sol (star 0): Factory 180 -> 500")) << shown.r.Screen();
    EXPECT_TRUE(shown.r.Shows("Altair (star 1): Planet Name \"Altair\" -> \"Altairx\"")) << shown.r.Screen();
    // Enter on the first line goes to Sol's Factory cell; Esc changes nothing.
    EditorRun went = RunEditor({path}, edits + Keys({KeyAltD, KeyHome, KeyEnter}));
    EXPECT_FALSE(went.r.Shows("[Changes]"));
    EXPECT_EQ(went.st.selected, 0);
    EXPECT_EQ(went.st.column, ColFactory);
    EditorRun back = RunEditor({path}, edits + Keys({KeyAltD, KeyEsc}));
    EXPECT_EQ(back.st.selected, 1);
    EXPECT_EQ(back.st.column, 0);
}

TEST(Versions, EverySaveKeepsAVersionAndTheOriginalComesBackByteForByte) {
    const std::string path = WriteSave(Demo());
    const std::vector<uint8_t> original = FixtureReadFile(path);
    // Three saves of three edits: the store keeps the file before each.
    std::vector<uint16_t> keys;
    for (const char* v : {"1\r", "2\r", "3\r"}) keys = keys + ToColumn(ColFactory) + Keys(v) + BackFrom(ColFactory) + SaveKeys();
    EditorRun saved = RunEditor({path}, keys);
    ASSERT_TRUE(saved.r.completed);
    const std::vector<uint8_t> third = FixtureReadFile(path);
    ASSERT_NE(third, original);

    EditorRun list = RunEditor({path}, Keys({KeyAltV}));
    EXPECT_TRUE(list.r.Shows("[Versions]")) << list.r.Screen();
    EXPECT_TRUE(list.r.Shows("original")) << list.r.Screen();
    size_t lines = 0;
    for (uint16_t y = 0; y < 25; ++y) lines += list.r.Row(y).find(" bytes  ") != std::string::npos;
    EXPECT_EQ(lines, 3u) << list.r.Screen();

    // D shows what restoring the original would change.
    EditorRun look = RunEditor({path}, Keys({KeyAltV, KeyEnd, 'D'}));
    EXPECT_TRUE(look.r.Shows("Sol (star 0): Factory 3 -> 180")) << look.r.Screen();

    // Enter makes the original the open game; F3 writes exactly its bytes.
    EditorRun restored = RunEditor({path}, Keys({KeyAltV, KeyEnd, KeyEnter}));
    EXPECT_TRUE(restored.r.Shows("Modified")) << restored.r.Screen();
    EXPECT_EQ(restored.st.Word(0, PlFactories), 180);
    EXPECT_EQ(FixtureReadFile(path), third) << "nothing written before F3";
    RunEditor({path}, Keys({KeyAltV, KeyEnd, KeyEnter}) + SaveKeys());
    EXPECT_EQ(FixtureDiffText(original, FixtureReadFile(path)), "");

    // Undo takes a restored version back whole: the file saved is the one
    // the editor opened.
    const std::vector<uint8_t> now = FixtureReadFile(path);
    RunEditor({path}, Keys({KeyAltV, KeyDown, KeyEnter, KeyCtrlU}) + SaveKeys());
    EXPECT_EQ(FixtureDiffText(now, FixtureReadFile(path)), "");
}

TEST(Versions, AVersionOfAnotherShapeIsRefusedWithTheReason) {
    // A save of 48 planets, then the file replaced by one of 24 and saved.
    const std::string path = WriteSave(Demo());
    RunEditor({path}, ToColumn(ColFactory) + Keys("7\r") + SaveKeys());
    FixtureDesc fewer = Demo();
    fewer.planets.resize(24);
    ASSERT_TRUE(FixtureWrite(path, fewer));
    RunEditor({path}, ToColumn(ColFactory) + Keys("8\r") + SaveKeys());
    // The versions of 48 planets cannot become the game of 24.
    EditorRun run = RunEditor({path}, Keys({KeyAltV, KeyEnd, KeyEnter}));
    EXPECT_TRUE(run.r.Shows("it holds another number of planets")) << run.r.Screen();
    EXPECT_FALSE(run.r.Shows("Modified"));
}

}  // namespace
