// The line editor on the memory screen: a field at row 5, column 10, whose
// first cell has attribute 0x1E and the rest of the row 0x70.  Each case
// runs in its own child and reports the result, the caller's string, the
// field, the tones and what a probe hot key (F9) saw during the edit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/Kbd0/kbd0.h"
#include "lib/Kbd1/kbd1.h"
#include "lib/Scr1/scr1.h"
#include "platform/vio.h"
#include "tests/keys/child.h"

using keytest::InChild;
using keytest::Note;

namespace {

// Feeds scripted keys to LineEdit and compares everything observable afterwards with one expected
// string. Edit sets up the row, the probe and any key settings, queues the keys, runs the edit and
// notes the result. A child's notes joined together are what InChild hands back, so an expected
// string also fixes the order of events, a probe's note standing before the result. The tests
// after the table keep several calls in one child, because they look at what outlasts a call: exit
// keys, upcase, added keys, and the key queue an inner edit shares with the outer one.
constexpr uint16_t kRow = 5, kCol = 10;
constexpr KeyCode kProbe = 256 + 0x43;   // F9
constexpr uint8_t kFieldAttr = 0x1E, kRowAttr = 0x70;

// Notes the cursor's place in the field and whether it shows.
KeyCode Probe(KeyCode) {
    uint16_t row, col;
    bool visible;
    MemScrCursor(&row, &col, &visible);
    Note("[p" + std::to_string(int(col) - kCol) + (visible ? "" : " hidden") + "]");
    // Returning 0 swallows the key: the edit goes on and sounds no tone, whereas an unbound
    // extended key that reaches it is refused with one.
    return 0;
}

// Only the field's first cell gets the field attribute, so a field that is wholly 0x1E afterwards
// shows that LineEdit spread it over the width. The dots and the '#' make any cell it did not
// blank visible in the report.
void PrepareRow() {
    uint8_t rest[2] = {'.', kRowAttr};
    VioWrtNCell(rest, 80, kRow, 0, 0);
    uint8_t first[2] = {'#', kFieldAttr};
    VioWrtNCell(first, 1, kRow, kCol, 0);
    ScrShowCursor(0);
}

// Runs one edit and reports "ret str |field| tones probes".
std::string Edit(const char* text, uint16_t mode, uint16_t width, std::vector<uint16_t> keys,
                 void (*setup)() = nullptr) {
    return InChild([=] {
        PrepareRow();
        KeyAddHot(kProbe, Probe);
        if (setup) setup();
        char str[64];
        std::strcpy(str, text);
        MemScrQueueKeys(keys);
        KeyCode ret = LineEdit(str, kRow, kCol, width, mode);
        std::string field = MemScrRowText(kRow).substr(kCol, width);
        std::string attrs = "ok";
        for (uint16_t c = kCol; c < kCol + width; ++c)
            if (MemScrAttr(kRow, c) != kFieldAttr) attrs = "changed";
        // The cell just behind the field must keep the row's attribute, and a spill outranks a
        // change in the report. With width 0 that cell is the field's own first one, which
        // PrepareRow gave 0x1E, so the test would report a spill that did not happen and is
        // skipped.
        if (width && MemScrAttr(kRow, kCol + width) != kRowAttr) attrs = "spilled";
        uint16_t r, c;
        bool visible;
        MemScrCursor(&r, &c, &visible);
        Note(" => " + std::to_string(ret) + " [" + str + "] |" + field + "| " + attrs +
             " tones:" + std::to_string(MemScrTones().size()) + (visible ? " cursor left on" : ""));
    });
}

struct Row {
    const char* name;
    const char* text;
    uint16_t mode, width;
    std::vector<uint16_t> keys;
    void (*setup)();
    std::string expect;
};

// Each character of the second string is a scan code: 'H' is 0x48 and 'P' 0x50, so Up ends the
// edit with 256 + 72 = 328 and Down with 256 + 80 = 336. Enter still accepts.
void GridKeys() { LineEditSetKeys(nullptr, "HP", 2); }
void Upcase() { LineEditSetKeys(nullptr, nullptr, 1); }
void ShipKeys() { LineEditSetKeys("\r\x1b\t", "HP", 2); }

TEST(LineEdit, Cases) {
    // How to read a result: 13 is Enter, 0 an abandoned edit. The string and the field can differ,
    // as after Esc: Backspace and 'z' turn abc into abz on the screen while the caller's string
    // stays abc.
    const Row rows[] = {
        {"mode 1 keeps the text, cursor on its first character", "Sol", 1, 9,
         {kProbe, KeyEnter}, nullptr, "[p0] => 13 [Sol] |Sol      | ok tones:0"},
        {"mode 2 puts the cursor behind the text", "Sol", 2, 9,
         {kProbe, KeyEnter}, nullptr, "[p3] => 13 [Sol] |Sol      | ok tones:0"},
        {"mode 0 starts empty", "Sol", 0, 9,
         {kProbe, 'x', KeyEnter}, nullptr, "[p0] => 13 [x] |x        | ok tones:0"},
        {"mode 1 cuts a long text to the width", "abcdefgh", 1, 4,
         {KeyEnter}, nullptr, " => 13 [abcd] |abcd| ok tones:0"},
        {"typing at the start of a full field pushes the last character out", "abcd", 1, 4,
         {'x', kProbe, KeyEnter}, nullptr, "[p1] => 13 [xabc] |xabc| ok tones:0"},
        {"typing at the end of a full field is refused", "abcd", 2, 4,
         {'x', KeyEnter}, nullptr, " => 13 [abcd] |abcd| ok tones:1"},
        {"Ins opens a blank under the cursor", "abc", 1, 9,
         {KeyRight, KeyIns, kProbe, KeyEnter}, nullptr, "[p1] => 13 [a bc] |a bc     | ok tones:0"},
        {"Ins at the width is refused", "abcd", 2, 4,
         {KeyIns, KeyEnter}, nullptr, " => 13 [abcd] |abcd| ok tones:1"},
        {"Esc abandons and leaves the string alone", "abc", 2, 9,
         {KeyBackspace, 'z', KeyEsc}, nullptr, " => 0 [abc] |abz      | ok tones:0"},
        {"Backspace removes left of the cursor", "abc", 2, 9,
         {KeyLeft, KeyBackspace, kProbe, KeyEnter}, nullptr, "[p1] => 13 [ac] |ac       | ok tones:0"},
        {"Del removes under the cursor and clears the freed cell", "abc", 1, 9,
         {KeyDel, KeyEnter}, nullptr, " => 13 [bc] |bc       | ok tones:0"},
        {"Backspace at the start and Del at the end are refused", "abc", 1, 9,
         {KeyBackspace, KeyEnd, KeyDel, KeyEnter}, nullptr, " => 13 [abc] |abc      | ok tones:2"},
        {"Left at the start and Right at the end are refused", "ab", 1, 9,
         {KeyLeft, KeyEnd, KeyRight, kProbe, KeyHome, kProbe, KeyEnter}, nullptr,
         "[p2][p0] => 13 [ab] |ab       | ok tones:2"},
        {"an extended key without a binding is refused", "ab", 2, 9,
         {KeyF3, KeyPgUp, KeyEnter}, nullptr, " => 13 [ab] |ab       | ok tones:2"},
        {"control characters are inserted as characters", "", 0, 9,
         {KeyTab, KeyEnter}, nullptr, " => 13 [\t] |\t        | ok tones:0"},
        {"mode 55 takes the digit 7 as the first key", "Sol", 55, 5,
         {kProbe, KeyEnter}, nullptr, "[p1] => 13 [7] |7    | ok tones:0"},
        {"mode 27 as the first key abandons", "Sol", 27, 5,
         {}, nullptr, " => 0 [Sol] |     | ok tones:0"},
        {"with upcase typed letters are stored as capitals", "", 0, 9,
         {'a', 'b', 'c', '1', KeyEnter}, Upcase, " => 13 [ABC1] |ABC1     | ok tones:0"},
        {"the grid's exit keys: Up accepts", "12", 2, 5,
         {'3', KeyUp}, GridKeys, " => 328 [123] |123  | ok tones:0"},
        {"the grid's exit keys: Down accepts", "12", 2, 5,
         {KeyDown}, GridKeys, " => 336 [12] |12   | ok tones:0"},
        {"the grid's exit keys: PgUp is refused", "12", 2, 5,
         {KeyPgUp, KeyEnter}, GridKeys, " => 13 [12] |12   | ok tones:1"},
        {"scan code 0 (a typed alpha, 0xE0 0) is no exit key", "12", 2, 5,
         {256, KeyEnter}, GridKeys, " => 13 [12] |12   | ok tones:1"},
        {"the ship editor's exit keys: Tab accepts, Esc still abandons", "ab", 2, 5,
         {'c', KeyTab}, ShipKeys, " => 9 [abc] |abc  | ok tones:0"},
        {"the ship editor's exit keys: Esc", "ab", 2, 5,
         {'c', KeyEsc}, ShipKeys, " => 0 [ab] |abc  | ok tones:0"},
        {"hot keys work while editing", "", 0, 5,
         {'a', kProbe, 'b', KeyEnter}, nullptr, "[p1] => 13 [ab] |ab   | ok tones:0"},
        {"width 0 refuses every character", "", 0, 0,
         {'a', KeyEnter}, nullptr, " => 13 [] || ok tones:1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Edit(r.text, r.mode, r.width, r.keys, r.setup), r.expect);
    }
}

// The exit keys and upcase persist between calls; none with an extended
// string and "leave" for upcase first resets everything.
TEST(LineEdit, SetKeysResetRule) {
    std::string out = InChild([] {
        PrepareRow();
        char str[16] = "";
        // Tab and Up now accept and letters become capitals, so 'a' and Up give 328 and A.
        LineEditSetKeys("\t", "H", 1);
        MemScrQueueKeys({'a', KeyUp});
        Note(std::to_string(LineEdit(str, kRow, kCol, 8, 0)) + str + " ");
        MemScrQueueKeys({'a', KeyTab});
        Note(std::to_string(LineEdit(str, kRow, kCol, 8, 0)) + str + " ");
        LineEditSetKeys(nullptr, nullptr, 2);   // changes nothing
        MemScrQueueKeys({'a', KeyTab});
        Note(std::to_string(LineEdit(str, kRow, kCol, 8, 0)) + str + " ");
        // Reset: Enter and Esc again, upcase off, Tab typed; then "P" only.
        LineEditSetKeys(nullptr, "P", 2);
        // Mode 0 empties the field again. 'a' stays small, Tab goes in as a character, Up is
        // refused with the one tone of this test, and Enter returns 13.
        MemScrQueueKeys({'a', KeyTab, KeyUp, KeyEnter});
        KeyCode k = LineEdit(str, kRow, kCol, 8, 0);
        Note(std::to_string(k) + (std::strcmp(str, "a\t") == 0 ? "a-tab" : str) + " ");
        // Mode 2 keeps the text of the edit before, and Down accepts at once with 336. The tone
        // count noted afterwards covers every edit in this child.
        MemScrQueueKeys({KeyDown});
        k = LineEdit(str, kRow, kCol, 8, 2);
        Note(std::to_string(k) + " tones:" + std::to_string(MemScrTones().size()));
    });
    EXPECT_EQ(out, "328A 9A 9A 13a-tab 336 tones:1");
}

// A handler's result decides how the edit goes on: a key code ends it with that code, 0 keeps it
// open.
KeyCode AcceptAsIs(KeyCode key) { return key; }
KeyCode Ignore(KeyCode) { return 0; }

TEST(LineEdit, AddKey) {
    std::string out = InChild([] {
        PrepareRow();
        Note(std::to_string(LineEditAddKey(KeyCtrlR, AcceptAsIs)));
        Note(std::to_string(LineEditAddKey(KeyF4, Ignore)));
        Note(std::to_string(LineEditAddKey(KeyCtrlR, Ignore)));            // already bound
        Note(std::to_string(LineEditAddKey(KeyLeft, Ignore)));             // built in
        Note(std::to_string(LineEditAddKey(LineEditInsertKey, Ignore)));   // pseudo-key
        char str[16] = "ab";
        // F4 is consumed in silence and 'c' typed; Ctrl-R then ends the edit with 18, which shows
        // that the refused second binding did not replace AcceptAsIs with Ignore.
        MemScrQueueKeys({KeyF4, 'c', KeyCtrlR});
        KeyCode k = LineEdit(str, kRow, kCol, 8, 2);
        Note(" " + std::to_string(k) + str + " tones:" + std::to_string(MemScrTones().size()));
    });
    EXPECT_EQ(out, "11000 18abc tones:0");
}

// A hot-key handler may run an edit of its own while one is open; the outer
// edit goes on with its own text and cursor.
KeyCode NestedEdit(KeyCode) {
    char inner[8] = "zz";
    uint8_t cell[2] = {' ', 0x07};
    VioWrtNCell(cell, 5, 10, 0, 0);
    // The inner edit takes 'y' and Enter; 'x' and the second Enter stay queued for the outer edit,
    // which has used up its own keys by now.
    MemScrQueueKeys({'y', KeyEnter, 'x', KeyEnter});
    KeyCode k = LineEdit(inner, 10, 0, 5, 2);
    Note("[inner " + std::to_string(k) + " " + inner + "]");
    return 0;
}

TEST(LineEdit, EditInsideAHotKey) {
    std::string out = InChild([] {
        PrepareRow();
        KeyAddHot(KeyF1, NestedEdit);
        char str[16] = "ab";
        // Left puts the outer cursor at 1, between a and b. Had the inner edit, whose cursor ended
        // at 3, disturbed that place, 'x' would not land there to give axb.
        MemScrQueueKeys({KeyLeft, KeyF1});
        KeyCode k = LineEdit(str, kRow, kCol, 8, 2);
        Note(" " + std::to_string(k) + " " + str);
    });
    // After the inner edit, the outer one reads 'x' and Enter.
    EXPECT_EQ(out, "[inner 13 zzy] 13 axb");
}

}  // namespace
