// The help screens: index, text pages, the About page's spinner, F1 from
// anywhere.
#include <gtest/gtest.h>

#include "tests/editor/editor_util.h"

namespace {

TEST(Help, IndexKeysOpenTheirPages) {
    struct Case {
        std::vector<uint16_t> keys;
        const char* title;
        const char* text;   // a line of the page
    } cases[] = {
        {{'H', '2'}, "[Help - General Help]", "Korvane by Zentrix."},
        {{'h', 'g'}, "[Help - General Help]", "Korvane by Zentrix."},
        {{KeyF1, KeyF3}, "[Help - Command Line Arguments]", "/Lines=# .. Set Number of screen lines (25, 28, 50)"},
        {{'H', 'L'}, "[Help - Loading and Saving]", "extention"},
        {{'H', '5'}, "[Help - Changing Planets / Fleets]", "Select the attribute"},
        {{'H', 't'}, "[Help - Changing Technology Advances]", "<Alt-T>"},
        {{'H', 'T'}, "[Help - Changing Technology Advances]", "<Alt-T>"},
        {{'H', KeyF6}, "[Help - Changing Technology Advances]", "<Alt-T>"},
        {{'H', 'o'}, "[Help - Other Commands]", "<Alt-M>....... Maximize all fundung levels for this planet."},
        {{'H', KeyF9}, "[Help - Map, Races, Marks and Versions]", "<Alt-V>....... The versions kept"},
        {{'H', 'm'}, "[Help - Map, Races, Marks and Versions]", "<Space>....... Mark the planet"},
    };
    for (const Case& c : cases) {
        EditorRun run = RunEditor({}, c.keys);
        EXPECT_TRUE(run.r.Shows(c.title)) << c.title << "\n" << run.r.Screen();
        EXPECT_TRUE(run.r.Shows(c.text)) << c.title;
        EXPECT_TRUE(run.r.Shows("[<ESC> to Exit]"));
    }
}

TEST(Help, IndexAndItsRefusals) {
    EditorRun run = RunEditor({}, {'H', 'X'});
    EXPECT_TRUE(run.r.Shows("[Help]")) << run.r.Screen();
    EXPECT_TRUE(run.r.Shows("<F7> ..... Other commands"));
    EXPECT_TRUE(run.r.Shows("<F5> ..... Changing Planets / Fleets"));
    EXPECT_TRUE(run.r.Shows("<F8> ..... Undo, Find, Sort, Mouse"));
    EXPECT_TRUE(run.r.Shows("<F9> ..... Map, Races, Marks, Versions"));
    EXPECT_EQ(run.r.ErrorTones(), 1u);
    EXPECT_FALSE(run.r.cursorVisible);
}

// The longest page fits the 25-line screen: 19 text rows, 70 columns.
TEST(Help, OtherCommandsPageFits) {
    EditorRun run = RunEditor({}, {'H', '7'});
    const ScenarioResult& r = run.r;
    uint16_t first = 0, last = 0;
    for (uint16_t y = 0; y < 25; ++y) {
        if (r.Row(y).find("Below is a list") != std::string::npos) first = y;
        if (r.Row(y).find("<Ctl-F2>...... Play back recorded key strokes.") != std::string::npos) last = y;
    }
    ASSERT_GT(first, 0) << r.Screen();
    EXPECT_EQ(last - first + 1, 19) << r.Screen();
    // 70 text columns: the box spans columns 2 to 77.
    EXPECT_EQ(r.Char(uint16_t(first - 2), 2), 0xC9);
    EXPECT_EQ(r.Char(uint16_t(first - 2), 77), 0xBB);
}

// Enter and Esc close a page and return to the index; Esc there closes the
// help and the grid is back as it was.
TEST(Help, ClosingRestoresTheScreen) {
    const std::string path = WriteSave(OldGalaxy(24));
    EditorRun before = RunEditor({path}, {KeyRight, KeyDown});
    EditorRun after = RunEditor({path}, {KeyRight, KeyDown, KeyF1, '2', KeyEnter, '3', KeyEsc, KeyEsc});
    EXPECT_EQ(after.r.chars, before.r.chars) << after.r.Screen();
    EXPECT_EQ(after.r.attrs, before.r.attrs);
    EditorRun index = RunEditor({path}, {KeyF1, '2', KeyEnter});
    EXPECT_TRUE(index.r.Shows("[Help]"));
    EXPECT_FALSE(index.r.Shows("[Help - General Help]"));
}

// From the main loop's H, F1 in the index is a hot key: a second help opens
// over the first, and Esc goes back to the first.
TEST(Help, SecondHelpOverTheFirst) {
    EditorRun two = RunEditor({}, {'H', KeyF1, KeyEsc});
    EXPECT_TRUE(two.r.Shows("[Help]")) << two.r.Screen();
    EXPECT_TRUE(two.r.keysRanOut);
    EditorRun closed = RunEditor({}, {'H', KeyF1, KeyEsc, KeyEsc});
    EXPECT_FALSE(closed.r.Shows("[Help]"));
}

// F1 inside a dialog opens the help; after Esc the dialog still waits.
TEST(Help, InsideADialog) {
    const std::string path = WriteSave(OldGalaxy(24));
    EditorRun run = RunEditor({path}, {KeyEsc, KeyF1});
    EXPECT_TRUE(run.r.Shows("[Help]")) << run.r.Screen();
    EditorRun back = RunEditor({path}, {KeyEsc, KeyF1, KeyEsc});
    EXPECT_TRUE(back.r.Shows("Are you sure you want to quit?")) << back.r.Screen();
    EXPECT_FALSE(back.r.Shows("[Help]"));
    EditorRun quit = RunEditor({path}, {KeyEsc, KeyF1, KeyEsc, 'Y'});
    EXPECT_EQ(quit.r.status, 0);
}

TEST(Help, AboutPageSpins) {
    // Index flush, About flush, then frames.
    EditorRun one = RunEditor({}, {'H', '1', ScriptWait(2)});
    const ScenarioResult& r = one.r;
    ASSERT_TRUE(r.completed);
    EXPECT_TRUE(r.Shows("[Help - About]")) << r.Screen();
    for (const char* line : {"Korvane", "Save File Editor", "v1.1  - OS/2 & DOS", "QUIB project",
                             "Feel Free to send money"})
        EXPECT_TRUE(r.Shows(line)) << line;
    // The first frame shows the spinner character of index 1 on both sides.
    uint16_t row = 0;
    for (uint16_t y = 0; y < 25; ++y)
        if (r.Row(y).find("Korvane") != std::string::npos && !row) row = y;
    ASSERT_GT(row, 0);
    const std::string spinRow = r.Row(row);
    size_t a = spinRow.find('\\'), b = spinRow.rfind('\\');
    EXPECT_NE(a, std::string::npos) << spinRow;
    EXPECT_EQ(b - a, 35u) << spinRow;

    // Two frames: the index has moved on to 2.
    EditorRun two = RunEditor({}, {'H', '1', ScriptWait(3)});
    const std::string row2 = two.r.Row(row);
    EXPECT_EQ(row2[a], '|') << row2;
    EXPECT_EQ(row2[b], '|') << row2;
    // A key closes the About page and is otherwise lost: the index waits.
    EditorRun closed = RunEditor({}, {'H', '1', ScriptWait(4), '2'});
    EXPECT_TRUE(closed.r.Shows("[Help]")) << closed.r.Screen();
    EXPECT_FALSE(closed.r.Shows("[Help - About]"));
    EXPECT_FALSE(closed.r.Shows("[Help - General Help]"));
}

// The pages of the added keys wrap cleanly: no row holds a single word or
// starts inside a key name or a parenthesis, and the last line is shown.
TEST(Help, ThePagesOfAddedKeysWrapCleanly) {
    struct Page {
        KeyCode key;
        const char* last;
    } pages[] = {{KeyF8, "select text with the terminal."}, {KeyF9, "as one step to undo."}};
    for (const Page& p : pages) {
        EditorRun run = RunEditor({}, {'H', p.key});
        const ScenarioResult& r = run.r;
        EXPECT_TRUE(r.Shows(p.last)) << r.Screen();
        for (uint16_t y = 3; y < 22; ++y) {
            const std::string row = r.Text(y, 4, 72);
            const size_t a = row.find_first_not_of(' ');
            if (a == std::string::npos) continue;
            const std::string text = row.substr(a, row.find_last_not_of(' ') - a + 1);
            EXPECT_NE(text.find(' '), std::string::npos) << "a row of one word: " << text << "\n" << r.Screen();
            EXPECT_TRUE(text[0] != ')' && text[0] != '-' && text[0] != '>') << text;
        }
    }
}

}  // namespace
