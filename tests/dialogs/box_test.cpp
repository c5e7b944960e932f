// Message and prompt boxes: size and place on an 80 x 25 screen, the keys
// that answer them, type-ahead, and the screen and cursor left as found.
#include <string>
#include <vector>

#include "tests/dialogs/dialogs_fixture.h"

namespace {

const char kQuit[] = "Are you sure you want to quit?";
// The keys the box accepts: Y, N, Enter and Esc. Letters match in either case and come back as
// capitals, so 'y' and 'Y' both give 89.
const char kYesNo[] = "YN\r\x1b";
const char kYesNoFooter[] = "[press 'Y' or 'N']";

KeyCode Confirm(const char* text) {
    return ScrPromptBox("[Exit]", kYesNoFooter, kYesNo, 0, 0, JustClientCenter, AttrHigh, text);
}

TEST(PromptBox, QuitConfirmationIsSizedAndPlacedOnTheScreen) {
    InChild([] {
        StartScreen();
        FillPattern();
        // With no key queued, the box's wait for one throws KeysRanOut. That leaves the box drawn
        // for the checks below; a normal return would already have put the old screen back.
        try {
            Confirm(kQuit);
            ADD_FAILURE() << "the box answered without a key";
        } catch (KeysRanOut&) {
        }
        Box b = FindBox();
        // Centred on 80 x 25: (25 - 5) / 2 = 10 and (80 - 46) / 2 = 17. The text's 30 characters
        // start at column 40 - 15 = 25 on the middle row, 12, with the title in the top frame row
        // and the footer in the bottom one, 10 + 5 - 1 = 14.
        EXPECT_EQ(b.row, 10);
        EXPECT_EQ(b.col, 17);
        EXPECT_EQ(b.height, 5);
        EXPECT_EQ(b.width, 46);
        EXPECT_EQ(RowText(12, 25, 30), kQuit);
        EXPECT_EQ(MemScrAttr(12, 25), ScrAttr(nullptr, AttrHigh));
        EXPECT_NE(MemScrRowText(10).find("[Exit]"), std::string::npos);
        EXPECT_NE(MemScrRowText(14).find(kYesNoFooter), std::string::npos);
        uint16_t r, c;
        bool visible = true;
        MemScrCursor(&r, &c, &visible);
        EXPECT_FALSE(visible);
    });
}

TEST(PromptBox, LongTextGetsAWiderBoxMeasuredAtThatWidth) {
    InChild([] {
        StartScreen();
        std::string text;
        while (text.size() < 320) text += "word ";
        text.resize(320);
        // The expected height comes from the same wrapping at 60 columns, so the test doesn't
        // repeat the rules for where lines break.
        uint16_t rows = ScrWriteWrapped(ScrMeasureOnly, 1, 1, 21, 60, JustLeft, AttrNormal,
                                        text.c_str());
        ASSERT_GT(rows, 1);
        try {
            ScrPrompt("[Help]", "[<ESC> to Exit]", "\x1b\r", text.c_str());
        } catch (KeysRanOut&) {
        }
        Box b = FindBox();
        // 60 columns of text, two blank columns on either side and the frame make 66, which leaves
        // (80 - 66) / 2 = 7 to the left. In the same way the height adds a blank row above and
        // below and two frame rows.
        EXPECT_EQ(b.width, 66);
        EXPECT_EQ(b.height, rows + 4);
        EXPECT_EQ(b.col, 7);
        EXPECT_EQ(b.row, (25 - (rows + 4)) / 2);
        // One blank row and two blank columns inside the frame.
        EXPECT_EQ(RowText(uint16_t(b.row + 1), uint16_t(b.col + 1), 64), std::string(64, ' '));
        EXPECT_EQ(RowText(uint16_t(b.row + 2), uint16_t(b.col + 1), 6), "  word");
    });
}

TEST(PromptBox, TextTallerThanTheScreenIsCutToIt) {
    InChild([] {
        StartScreen();
        std::string text;
        for (int i = 0; i < 60; ++i) text += "line\n";
        try {
            ScrPrompt("[Help]", "[<ESC> to Exit]", "\x1b\r", text.c_str());
        } catch (KeysRanOut&) {
        }
        Box b = FindBox();
        // Sixty lines and the four extra rows would need at least 64, so the height stops at 25
        // and the centred row becomes 0.
        EXPECT_EQ(b.row, 0);
        EXPECT_EQ(b.height, 25);
    });
}

TEST(PromptBox, AnswersOnlyWithTheAllowedKeys) {
    struct Case {
        std::vector<uint16_t> keys;
        KeyCode result;
        size_t errorTones;
    };
    // Each key outside the allowed set costs one error tone and the box goes on waiting: 'x' and
    // KeyDown give two tones before 'N' answers with 78.
    const Case cases[] = {
        {{'y'}, 89, 0},
        {{'Y'}, 89, 0},
        {{'n'}, 78, 0},
        {{'\r'}, 13, 0},
        {{27}, 27, 0},
        {{KeyF1, 'y'}, 89, 1},
        {{'x', KeyDown, 'N'}, 78, 2},
    };
    for (const Case& c : cases) {
        InChild([&] {
            StartScreen();
            FillPattern();
            std::vector<uint8_t> before = ScreenBytes();
            uint16_t row0, col0;
            bool vis0;
            ScrSetCursor(nullptr, 3, 4);
            MemScrCursor(&row0, &col0, &vis0);
            // The keys must arrive once the box is open, since it discards those already waiting.
            TypeWhileOpen(c.keys);
            EXPECT_EQ(Confirm(kQuit), c.result);
            EXPECT_EQ(TonesOf(123), c.errorTones);
            EXPECT_EQ(ScreenBytes(), before) << "the box did not restore the screen";
            uint16_t row1, col1;
            bool vis1;
            MemScrCursor(&row1, &col1, &vis1);
            EXPECT_EQ(row1, row0);
            EXPECT_EQ(col1, col0);
            EXPECT_EQ(vis1, vis0);
        });
    }
}

TEST(PromptBox, KeysTypedBeforeItAppearedDoNotAnswerIt) {
    InChild([] {
        StartScreen();
        MemScrQueueKeys({'y', 'n'});   // waiting before the box opens
        bool ranOut = false;
        try {
            Confirm(kQuit);
        } catch (KeysRanOut&) {
            ranOut = true;
        }
        // Had the waiting 'y' been taken, Confirm would have returned and ranOut stayed false. The
        // empty queue below shows that the keys were thrown away, not kept for a later reader.
        EXPECT_TRUE(ranOut);
        EXPECT_EQ(MemScrKeysLeft(), 0u);
    });
}

TEST(PromptBox, APlayedBackAnswerIsTaken) {
    InChild([] {
        StartScreen();
        static const uint8_t recorded[] = {'n'};
        // Playback is started before the box opens, yet its key does answer, unlike one waiting in
        // the queue.
        ASSERT_TRUE(KeyPlay(recorded, sizeof recorded));
        EXPECT_EQ(Confirm(kQuit), 78);
    });
}

TEST(MessageBox, WidthFollowsTheLongerLine) {
    struct Case {
        const char* line1;
        const char* line2;
        int width, row, col;
    };
    // A named string, because the table keeps only its c_str() pointer, which has to stay valid
    // through the loop.
    const std::string wide(100, 'x');
    // The width is the longer line plus 6, held between 30 and 78: 25 + 6 = 31, 5 + 6 is raised to
    // 30, and 100 + 6 is cut to 78. The column is (80 - width) / 2 and the row (25 - 6) / 2 = 9,
    // both rounded down.
    const Case cases[] = {
        {"Unable to open input file", "SAVE1.GAM", 31, 9, 24},
        {"Short", "line", 30, 9, 25},
        {nullptr, nullptr, 30, 9, 25},
        {"x", wide.c_str(), 78, 9, 1},
    };
    for (const Case& c : cases) {
        InChild([&] {
            StartScreen();
            try {
                ScrMessageBox("File Error", c.line1, c.line2);
            } catch (KeysRanOut&) {
            }
            Box b = FindBox();
            EXPECT_EQ(b.width, c.width);
            EXPECT_EQ(b.height, 6);
            EXPECT_EQ(b.row, c.row);
            EXPECT_EQ(b.col, c.col);
            EXPECT_NE(MemScrRowText(uint16_t(b.row + 5)).find("[press <ESC> to Continue]"),
                      std::string::npos);
            // Skips the null lines, from which a std::string can't be built, and the line too long
            // to appear whole.
            if (c.line1 && c.width < 78) {
                // Centred on the client's middle, rows 1 and 2 of the client.
                std::string l1 = c.line1, l2 = c.line2;
                // For the first case mid is 24 + 1 + 29 / 2 = 39, so the 25 characters start at 39
                // - 12 = 27 and the 9 of the second line at 39 - 4 = 35.
                int mid = b.col + 1 + (b.width - 2) / 2;
                EXPECT_EQ(RowText(uint16_t(b.row + 2), uint16_t(mid - l1.size() / 2), uint16_t(l1.size())), l1);
                EXPECT_EQ(RowText(uint16_t(b.row + 3), uint16_t(mid - l2.size() / 2), uint16_t(l2.size())), l2);
                EXPECT_EQ(RowText(uint16_t(b.row + 1), uint16_t(b.col + 1), uint16_t(b.width - 2)),
                          std::string(size_t(b.width - 2), ' '));
            }
        });
    }
}

TEST(MessageBox, ClosesOnlyWithEsc) {
    InChild([] {
        StartScreen();
        FillPattern();
        std::vector<uint8_t> before = ScreenBytes();
        // Enter is refused here too, so three keys sound the error tone before Esc closes the box.
        // The result is then 0, not the key code 27 that the prompt box gives.
        TypeWhileOpen({'\r', 'y', KeyF1, 27});
        EXPECT_EQ(ScrMessageBox("Read Error", "Unable to read planet", "Zanzibar"), 0);
        EXPECT_EQ(TonesOf(123), 3u);
        EXPECT_EQ(MemScrKeysLeft(), 0u);
        EXPECT_EQ(ScreenBytes(), before);
    });
}

}  // namespace
