// Undo and redo: every kind of step gives back the image byte for byte, a
// long session undone to its start writes the file as loaded, and the
// history's rules (redo dropped by a new change, kept across a save).
#include <gtest/gtest.h>

#include <random>

#include "tests/editor/editor_util.h"

namespace {

std::vector<uint16_t> SaveKeys() { return {KeyF3, 'Y'}; }
std::vector<uint16_t> Times(size_t n, uint16_t key) { return std::vector<uint16_t>(n, key); }

constexpr uint16_t ColOwner = 1, ColFactory = 2, ColFirstShip = 17;

struct StepCase {
    const char* what;
    std::vector<uint16_t> keys;     // the step
    std::vector<uint16_t> setup{};  // keys before it, not undone (the file's bytes stay)
};

// One of each kind of step, on the demo galaxy (48 planets, six races).
std::vector<StepCase> Steps() {
    return {
        {"number typed", Keys({KeyRight, KeyRight, KeyDown, KeyEnter}) + Keys("77\r")},
        {"number stepped", Keys({KeyRight, KeyRight, '+'})},
        {"choice", Keys({KeyRight, KeyDown, KeyEnter, KeyDown, KeyDown, KeyEnter})},
        {"name", Keys({KeyDown, KeyEnter}) + Keys("Zed\r")},
        {"fleet word stepped", Times(ColFirstShip + 1, KeyRight) + Keys({KeyDown, '+'})},
        {"fleet word typed", Times(ColFirstShip, KeyRight) + Keys({KeyDown, KeyDown, KeyEnter}) + Keys("41\r")},
        {"sort", Keys({KeyRight, KeyRight, KeyAltS})},
        {"sort the other way", Keys({KeyAltS}), Keys({KeyRight, KeyRight, KeyAltS})},
        {"propagate", Keys({KeyRight, KeyRight, KeyDown, KeyAltEnter})},
        {"propagate a fleet word", Times(ColFirstShip, KeyRight) + Keys({KeyAltEnter})},
        {"maximum funding", Keys({KeyDown, KeyAltM, 'Y'})},
        {"ship design form", Times(ColFirstShip, KeyRight) + Keys({KeyAltE}) + Keys("Q\t9\r")},
        {"technology visit with G", Keys({KeyAltT, ' ', KeyRight, ' ', 'G', 'Y', KeyEnter})},
        {"hex dump", Keys({KeyDown, KeyAltH}) + Keys("FFEE") + Keys({KeyDown}) + Keys("00\r")},
    };
}

// The records in row order with their slots, as bytes.
std::string Rows(const EditorState& st) {
    return std::string(reinterpret_cast<const char*>(st.planets.data()), st.planets.size() * sizeof(PlanetRecord));
}

TEST(Undo, EachKindOfStepGivesBackTheBytes) {
    const std::string path = WriteSave(FixtureDemo());
    const std::vector<uint8_t> original = FixtureReadFile(path);
    for (const StepCase& c : Steps()) {
        FixtureWriteFile(path, original);
        const std::string loaded = Rows(RunEditor({path}, c.setup).st);
        // The step itself changes the file (a sort only the row order)...
        FixtureWriteFile(path, original);
        EditorRun step = RunEditor({path}, c.setup + c.keys + SaveKeys());
        ASSERT_TRUE(step.r.completed) << c.what;
        const std::vector<uint8_t> edited = FixtureReadFile(path);
        EXPECT_TRUE(FixtureDiffText(original, edited) != "" || Rows(step.st) != loaded) << c.what;
        // ... undone it leaves every byte and the row order as loaded ...
        FixtureWriteFile(path, original);
        EditorRun undone = RunEditor({path}, c.setup + c.keys + Keys({KeyCtrlU}) + SaveKeys());
        EXPECT_EQ(FixtureDiffText(original, FixtureReadFile(path)), "") << c.what;
        EXPECT_TRUE(Rows(undone.st) == loaded) << c.what;
        EXPECT_EQ(undone.r.ErrorTones(), 0u) << c.what << "\n" << undone.r.Screen();
        // ... and redone it is the edit again.
        FixtureWriteFile(path, original);
        EditorRun redone = RunEditor({path}, c.setup + c.keys + Keys({KeyCtrlU, KeyCtrlY}) + SaveKeys());
        EXPECT_EQ(FixtureDiffText(edited, FixtureReadFile(path)), "") << c.what;
        EXPECT_TRUE(Rows(redone.st) == Rows(step.st)) << c.what;
    }
}

// The cell of the change becomes active again, scrolled into view, and the
// status row says what was undone.
TEST(Undo, ShowsTheChangeAndSaysWhatItWas) {
    const std::string path = WriteSave(FixtureDemo());
    EditorRun cell = RunEditor({path}, Keys({KeyRight, KeyRight, KeyDown, KeyDown, KeyDown, '+',
                                             KeyLeft, KeyLeft, KeyHome, KeyCtrlU}));
    EXPECT_EQ(cell.st.selected, 3);
    EXPECT_EQ(cell.st.column, ColFactory);
    EXPECT_TRUE(cell.r.Shows("Undone: Factory of Rigel")) << cell.r.Screen();

    EditorRun copy = RunEditor({path}, Keys({KeyRight, KeyAltEnter, KeyEnd, KeyCtrlU}));
    EXPECT_TRUE(copy.r.Shows("Undone: copy of Owner down 47 rows")) << copy.r.Screen();
    EXPECT_EQ(copy.st.selected, 0);
    EXPECT_EQ(copy.st.top, 0);

    // A ship column far to the right is scrolled back into view.
    EditorRun ship = RunEditor({path}, Times(ColFirstShip, KeyRight) + Keys({'+', KeyCtrlLeft, KeyCtrlU}));
    EXPECT_EQ(ship.st.column, ColFirstShip);
    EXPECT_GT(ship.st.scroll, 0);
    EXPECT_LT(ColFirstShip - ship.st.scroll, 8);
    EXPECT_TRUE(ship.r.Shows("Undone: Player")) << ship.r.Screen();

    EditorRun redo = RunEditor({path}, Keys({KeyRight, KeyRight, '+', KeyCtrlU, KeyCtrlY}));
    EXPECT_TRUE(redo.r.Shows("Redone: Factory of Sol")) << redo.r.Screen();
}

TEST(Undo, RulesOfTheHistory) {
    const std::string path = WriteSave(FixtureDemo());
    const std::vector<uint8_t> original = FixtureReadFile(path);
    // Nothing to undo or redo: the tone, nothing changes.
    EditorRun none = RunEditor({path}, Keys({KeyCtrlU, KeyCtrlY}));
    EXPECT_EQ(none.r.ErrorTones(), 2u);
    // Alt-Backspace undoes too.
    EditorRun alt = RunEditor({path}, Keys({KeyRight, KeyRight, '+', KeyAltBackspace}));
    EXPECT_EQ(alt.r.ErrorTones(), 0u);
    EXPECT_TRUE(alt.r.Shows("Undone: Factory of Sol"));
    // A new change after an undo drops the redo.
    EditorRun dropped = RunEditor({path}, Keys({KeyRight, KeyRight, '+', KeyCtrlU, '-', KeyCtrlY}));
    EXPECT_EQ(dropped.r.ErrorTones(), 1u);
    // A cancelled edit is no step: the undo after it undoes the one before.
    EditorRun cancelled = RunEditor({path}, Keys({KeyRight, KeyRight, '+', KeyDown, KeyEnter, '5', KeyEsc,
                                                  KeyCtrlU}));
    EXPECT_TRUE(cancelled.r.Shows("Undone: Factory of Sol")) << cancelled.r.Screen();
    // The history survives a save: undone past it, the file is as loaded.
    RunEditor({path}, Keys({KeyRight, KeyRight, '+', KeyAltS}) + SaveKeys() +
                          Keys({KeyCtrlU, KeyCtrlU}) + SaveKeys());
    EXPECT_EQ(FixtureDiffText(original, FixtureReadFile(path)), "");
}

// A long random session of edits, sorts, copies, undos and redos, undone to
// its start, writes back the file exactly as it was loaded.
TEST(Undo, LongRandomSessionUndoneToTheStart) {
    const std::string path = WriteSave(FixtureDemo());
    const std::vector<uint8_t> original = FixtureReadFile(path);
    std::mt19937 rng(13);
    const std::vector<std::vector<uint16_t>> actions = {
        {KeyDown}, {KeyDown}, {KeyUp}, {KeyRight}, {KeyRight}, {KeyLeft}, {KeyPgDn}, {KeyHome},
        {'+'}, {'-'}, {'+'}, {KeyAltS}, {KeyAltEnter}, {KeyAltM, 'Y'}, {KeyCtrlU}, {KeyCtrlY},
        {KeyEnter, '4', '2', KeyEnter},
    };
    std::vector<uint16_t> keys;
    for (int i = 0; i < 400; ++i) {
        const auto& a = actions[rng() % actions.size()];
        keys.insert(keys.end(), a.begin(), a.end());
    }
    keys = keys + Times(450, KeyCtrlU) + SaveKeys();
    EditorRun run = RunEditor({path}, keys);
    ASSERT_TRUE(run.r.completed);
    EXPECT_FALSE(run.r.Shows("Error")) << run.r.Screen();
    EXPECT_EQ(FixtureDiffText(original, FixtureReadFile(path)), "");
}

}  // namespace
