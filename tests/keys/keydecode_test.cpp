// The key decoder: captured terminal input, fed whole and one byte at a
// time, and what it makes of truncated, broken and foreign sequences.
#include "platform/term/keydecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/Kbd0/kbd0.h"

namespace {

// The key code a pair becomes in the key reader.
KeyCode CodeOf(KeyPair p) {
    if (p.ch == 0 && p.scan == 0) return 0;
    if (p.ch == 0 || p.ch == 0xE0) return KeyCode(256 + p.scan);
    return p.ch;
}

struct Case {
    const char* terminal;
    std::string bytes;
    KeyCode code;
};

const Case kCases[] = {
    // xterm (and VTE, kitty, alacritty, Windows Terminal)
    {"xterm", "\x1bOP", KeyF1},
    {"xterm", "\x1bOQ", KeyF2},
    {"xterm", "\x1bOR", KeyF3},
    {"xterm", "\x1bOS", KeyF4},
    {"xterm", "\x1b[15~", KeyF5},
    {"xterm", "\x1b[17~", KeyF6},
    {"xterm", "\x1b[18~", KeyF7},
    {"xterm", "\x1b[1;5P", KeyCtrlF1},
    {"xterm", "\x1b[1;5Q", KeyCtrlF2},
    {"xterm", "\x1bOA", KeyUp},
    {"xterm", "\x1bOB", KeyDown},
    {"xterm", "\x1bOC", KeyRight},
    {"xterm", "\x1bOD", KeyLeft},
    {"xterm", "\x1b[A", KeyUp},
    {"xterm", "\x1b[B", KeyDown},
    {"xterm", "\x1b[C", KeyRight},
    {"xterm", "\x1b[D", KeyLeft},
    {"xterm", "\x1bOH", KeyHome},
    {"xterm", "\x1bOF", KeyEnd},
    {"xterm", "\x1b[H", KeyHome},
    {"xterm", "\x1b[F", KeyEnd},
    {"xterm", "\x1b[5~", KeyPgUp},
    {"xterm", "\x1b[6~", KeyPgDn},
    {"xterm", "\x1b[2~", KeyIns},
    {"xterm", "\x1b[3~", KeyDel},
    {"xterm", "\x1b[1;5D", KeyCtrlLeft},
    {"xterm", "\x1b[1;5C", KeyCtrlRight},
    {"xterm", "\x1b[1;5H", KeyCtrlHome},
    {"xterm", "\x1b[1;5F", KeyCtrlEnd},
    {"xterm", "\x1b[1;5A", KeyCtrlUp},
    {"xterm", "\x1b[1;5B", KeyCtrlDown},
    {"xterm", "\x1b" "e", KeyAltE},
    {"xterm", "\x1b-", KeyAltMinus},
    // tmux and screen
    {"tmux", "\x1b[1~", KeyHome},
    {"tmux", "\x1b[4~", KeyEnd},
    {"tmux", "\x1b\r", KeyAltEnter},
    {"tmux", "\x1bt", KeyAltT},
    {"tmux", "\x1bs", KeyAltS},
    {"tmux", "\x1bh", KeyAltH},
    {"tmux", "\x1bl", KeyAltL},
    {"tmux", "\x1bx", KeyAltX},
    {"tmux", "\x1bm", KeyAltM},
    {"tmux", "\x1bn", KeyAltN},
    {"tmux", "\x1b" "b", KeyAltB},
    // rxvt-unicode
    {"rxvt", "\x1b[11~", KeyF1},
    {"rxvt", "\x1b[12~", KeyF2},
    {"rxvt", "\x1b[13~", KeyF3},
    {"rxvt", "\x1b[14~", KeyF4},
    {"rxvt", "\x1b[11^", KeyCtrlF1},
    {"rxvt", "\x1b[12^", KeyCtrlF2},
    {"rxvt", "\x1b[7~", KeyHome},
    {"rxvt", "\x1b[8~", KeyEnd},
    {"rxvt", "\x1bOd", KeyCtrlLeft},
    {"rxvt", "\x1bOc", KeyCtrlRight},
    {"rxvt", "\x1b[7^", KeyCtrlHome},
    {"rxvt", "\x1b[8^", KeyCtrlEnd},
    {"rxvt", "\x1bOa", KeyCtrlUp},
    {"rxvt", "\x1bOb", KeyCtrlDown},
    {"rxvt", "\x1b[a", KeyUp},            // Shift-Up
    {"rxvt", "\x1b[2$", KeyIns},          // Shift-Ins
    {"rxvt", "\x1b[3@", 256 + 0x93},      // Ctrl-Shift-Del is Ctrl-Del
    // Linux console
    {"linux", "\x1b[[A", KeyF1},
    {"linux", "\x1b[[B", KeyF2},
    {"linux", "\x1b[[C", KeyF3},
    {"linux", "\x1b[[D", KeyF4},
    {"linux", "\x1b[[E", KeyF5},
    // Every terminal
    {"any", "\r", KeyEnter},
    {"any", "\x1b", KeyEsc},
    {"any", "\t", KeyTab},
    {"any", "\x7f", KeyBackspace},
    {"any", "\x08", KeyBackspace},
    {"any", "\x11", KeyCtrlQ},
    {"any", "\x12", KeyCtrlR},
    {"any", "\x16", KeyCtrlV},
    {"any", "\x18", KeyCtrlX},
    {"any", " ", KeySpace},
    {"any", "+", KeyPlus},
    {"any", "-", KeyMinus},
    {"any", "7", '7'},
    {"any", "Q", 'Q'},
    {"any", "q", 'q'},
    {"any", "\x1b" "E", KeyAltE},          // Alt with Shift
    // Modifiers on any final, old forms, CSI u and modifyOtherKeys
    {"mod", "\x1b[1;3D", 256 + 0x9B},     // Alt-Left
    {"mod", "\x1b[1;2D", KeyLeft},        // Shift-Left
    {"mod", "\x1b[1;6D", KeyCtrlLeft},    // Ctrl-Shift-Left
    {"mod", "\x1b[5;5~", 256 + 0x84},     // Ctrl-PgUp
    {"mod", "\x1b[3;5~", 256 + 0x93},     // Ctrl-Del
    {"mod", "\x1b[15;5~", 256 + 0x62},    // Ctrl-F5
    {"mod", "\x1b[11;5~", KeyCtrlF1},
    {"mod", "\x1b[1;2P", 256 + 0x54},     // Shift-F1
    {"mod", "\x1b[1;3P", 256 + 0x68},     // Alt-F1
    {"mod", "\x1bO5P", KeyCtrlF1},
    {"mod", "\x1bO5Q", KeyCtrlF2},
    {"mod", "\x1bO5D", KeyCtrlLeft},
    {"mod", "\x1b[Z", 256 + 0x0F},        // Shift-Tab
    {"csi-u", "\x1b[101;3u", KeyAltE},
    {"csi-u", "\x1b[120;3u", KeyAltX},
    {"csi-u", "\x1b[13;3u", KeyAltEnter},
    {"csi-u", "\x1b[45;3u", KeyAltMinus},
    {"csi-u", "\x1b[114;5u", KeyCtrlR},
    {"csi-u", "\x1b[118;5u", KeyCtrlV},
    {"csi-u", "\x1b[13u", KeyEnter},
    {"csi-u", "\x1b[27u", KeyEsc},
    {"csi-u", "\x1b[127u", KeyBackspace},
    {"csi-u", "\x1b[9u", KeyTab},
    {"csi-u", "\x1b[97;2u", 'A'},
    {"csi-u", "\x1b[49:33;2u", '!'},      // the shifted key given after ':'
    {"csi-u", "\x1b[97;1:3u", 0},         // a key release
    {"other-keys", "\x1b[27;3;101~", KeyAltE},
    {"other-keys", "\x1b[27;5;120~", KeyCtrlX},
    {"other-keys", "\x1b[27;3;13~", KeyAltEnter},
    {"other-keys", "\x1b[27;2;9~", 256 + 0x0F},
    // Application keypad
    {"keypad", "\x1bOM", KeyEnter},
    {"keypad", "\x1bOk", KeyPlus},
    {"keypad", "\x1bOm", KeyMinus},
    {"keypad", "\x1bOw", '7'},
    // Typed text: the code page 437 byte
    {"utf8", "\xc3\xa9", 0x82},                  // e acute
    {"utf8", "\xc3\xbc", 0x81},                  // u umlaut
    {"utf8", "\xc3\x9f", 0xE1},                  // sharp s
    {"utf8", "\xe2\x96\x91", 0xB0},              // light shade, three bytes
    {"utf8", "\xc2\xa0", 0xFF},                  // no-break space
    // No key of ours: consumed whole, nothing delivered
    {"garbage", "\x1b[99~", 0},
    {"garbage", "\x1b[200~", 0},                 // bracketed paste marker
    {"garbage", "\x1b[12;40R", 0},               // cursor position report, not F3
    {"garbage", "\x1b[?1;2c", 0},                // device attributes report
    {"garbage", "\x1b[<0;10;5M", 0},             // mouse report
    {"garbage", "\x1b[12;2$y", 0},              // mode report
    {"garbage", "\x1b[1;5;7;9;11A", 0},
    {"garbage", "\x1bOz", 0},
    {"garbage", "\x1b[27;5;1234567~", 0},
    {"garbage", "\x1b[4294967296~", 0},
    {"garbage", "\x1b[[Z", 0},
    {"utf8", "\xe2\x82\xac", 0},                 // euro sign: no glyph
    {"utf8", "\xe2\x98\xba", 0},                 // smiley: a control picture, not Ctrl-A
    {"utf8", "\xf0\x9f\x98\x80", 0},             // emoji
};

std::string Hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out;
}

TEST(KeyDecode, EverySequenceWhole) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.terminal) + ": " + Hex(c.bytes));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
        for (bool final : {false, true}) {
            KeyPair k{0xAA, 0xAA};
            size_t n = KeyDecode(b, c.bytes.size(), final, &k);
            // A lone Esc needs final to be told from the start of a sequence.
            if (c.bytes == "\x1b" && !final) {
                EXPECT_EQ(n, 0u);
                continue;
            }
            EXPECT_EQ(n, c.bytes.size());
            EXPECT_EQ(CodeOf(k), c.code);
        }
    }
}

// The bytes arrive one at a time, as over a slow line: every shorter start
// is incomplete, and the whole sequence is one key.
TEST(KeyDecode, EverySequenceOneByteAtATime) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.terminal) + ": " + Hex(c.bytes));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
        for (size_t have = 1; have < c.bytes.size(); ++have) {
            KeyPair k{0xAA, 0xAA};
            EXPECT_EQ(KeyDecode(b, have, false, &k), 0u) << "after " << have << " bytes";
        }
        if (c.bytes.size() > 1 || c.bytes[0] != '\x1b') {
            KeyPair k{0xAA, 0xAA};
            EXPECT_EQ(KeyDecode(b, c.bytes.size(), false, &k), c.bytes.size());
            EXPECT_EQ(CodeOf(k), c.code);
        }
    }
}

// Decodes everything in s with final set, as the backend does once no more
// bytes arrive in time; the codes in order, 0 for a dropped sequence.
std::vector<KeyCode> DecodeAll(const std::string& s) {
    std::vector<KeyCode> out;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s.data());
    size_t at = 0;
    while (at < s.size()) {
        KeyPair k{0xAA, 0xAA};
        size_t n = KeyDecode(b + at, s.size() - at, true, &k);
        if (n == 0 || n > s.size() - at) {
            ADD_FAILURE() << "used " << n << " of " << s.size() - at;
            break;
        }
        out.push_back(CodeOf(k));
        at += n;
    }
    return out;
}

TEST(KeyDecode, TruncatedBrokenAndAdjacent) {
    struct Row {
        std::string bytes;
        std::vector<KeyCode> codes;
    } rows[] = {
        // Cut short and then given up on: dropped whole, never typed as text.
        {"\x1b[1;5", {0}},
        {"\x1b[", {256 + 0x1A}},               // Esc [ is Alt-[
        {"\x1bO", {256 + 0x18}},               // Esc O is Alt-O
        {"\x1bO5", {0}},
        {"\x1b[[", {0}},
        // Esc before something without an Alt form: Esc, then that.
        {"\x1b\x1b", {KeyEsc, KeyEsc}},
        {"\x1b\x1b[A", {KeyEsc, KeyUp}},
        {"\x1b\x01", {KeyEsc, 1}},
        {"\x1b\xc3\xa9", {KeyEsc, 0x82}},
        // A control byte breaks a sequence off; it is a key of its own.
        {"\x1b[1\r", {0, KeyEnter}},
        {"\x1b[1;5\x1b[A", {0, KeyUp}},
        // Several keys in one read.
        {"\x1bOP\x1b[1;5Pab\x7f\x1bx", {KeyF1, KeyCtrlF1, 'a', 'b', KeyBackspace, KeyAltX}},
        // Invalid UTF-8: dropped, and the byte that broke it is kept.
        {"\xff", {0}},
        {"\x80", {0}},
        {"\xc3", {0}},
        {"\xc3" "A", {0, 'A'}},
        {"\xc0\xaf", {0, 0}},                  // overlong '/'
        {"\xed\xa0\x80", {0, 0, 0}},           // a surrogate
        {"\xf4\x90\x80\x80", {0, 0, 0, 0}},    // beyond U+10FFFF
        {"\xe2\x96", {0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Hex(r.bytes));
        EXPECT_EQ(DecodeAll(r.bytes), r.codes);
    }
}

// An endless parameter run is dropped in pieces rather than waited on.
TEST(KeyDecode, OverlongSequenceIsNotWaitedOn) {
    std::string s = "\x1b[" + std::string(200, '1');
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s.data());
    KeyPair k{0xAA, 0xAA};
    size_t n = KeyDecode(b, s.size(), false, &k);
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, 64u);
    EXPECT_EQ(CodeOf(k), 0);
}

TEST(KeyDecode, RandomBytesAlwaysMakeProgress) {
    std::mt19937 rng(7);
    const char alphabet[] = "\x1b[O;0123456789~^$@uABCDPQRSHFabcd\r\x7f\xc3\xa9\xe2\x96\x91\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        size_t len = 1 + rng() % 24;
        for (size_t i = 0; i < len; ++i)
            s += (rng() % 4) ? alphabet[rng() % (sizeof alphabet - 1)] : char(rng());
        const uint8_t* b = reinterpret_cast<const uint8_t*>(s.data());
        size_t at = 0;
        while (at < s.size()) {
            KeyPair k;
            size_t partial = KeyDecode(b + at, s.size() - at, false, &k);
            ASSERT_LE(partial, s.size() - at) << Hex(s);
            size_t n = KeyDecode(b + at, s.size() - at, true, &k);
            ASSERT_GT(n, 0u) << Hex(s);
            ASSERT_LE(n, s.size() - at) << Hex(s);
            if (partial) {
                ASSERT_EQ(partial, n) << Hex(s);
            }
            at += n;
        }
    }
}

// SGR mouse reports: the pair {0, MouseScan} and the event, whole and one
// byte at a time; what is not a report of ours is dropped whole and never
// typed; the old fixed-length form is swallowed with its three bytes.
TEST(KeyDecode, MouseReports) {
    struct Row {
        std::string bytes;
        bool event;
        MouseEvent want;   // kind, button, mods, clicks, row, col
    } rows[] = {
        {"\x1b[<0;1;1M", true, {MousePress, 0, 0, 1, 0, 0}},
        {"\x1b[<0;80;25m", true, {MouseRelease, 0, 0, 1, 24, 79}},
        {"\x1b[<2;10;5M", true, {MousePress, 2, 0, 1, 4, 9}},
        {"\x1b[<20;3;4M", true, {MousePress, 0, 5, 1, 3, 2}},       // Shift and Ctrl
        {"\x1b[<8;3;4M", true, {MousePress, 0, 2, 1, 3, 2}},        // Alt
        {"\x1b[<64;7;8M", true, {MouseWheelUp, 0, 0, 1, 7, 6}},
        {"\x1b[<65;7;8M", true, {MouseWheelDown, 0, 0, 1, 7, 6}},
        {"\x1b[<0;65535;65535M", true, {MousePress, 0, 0, 1, 65534, 65534}},
        // Dropped: no such cell, beyond 16 bits, motion, sideways wheel,
        // extra buttons, no button, a wheel release, wrong field counts,
        // sub-parameters, other finals.
        {"\x1b[<0;0;5M", false, {}},
        {"\x1b[<0;5;0M", false, {}},
        {"\x1b[<0;65536;5M", false, {}},
        {"\x1b[<0;99999999999999;5M", false, {}},
        {"\x1b[<32;5;5M", false, {}},
        {"\x1b[<66;5;5M", false, {}},
        {"\x1b[<128;5;5M", false, {}},
        {"\x1b[<3;5;5M", false, {}},
        {"\x1b[<256;5;5M", false, {}},
        {"\x1b[<64;5;5m", false, {}},
        {"\x1b[<0;5M", false, {}},
        {"\x1b[<;5;5M", false, {}},
        {"\x1b[<0;5;5;5M", false, {}},
        {"\x1b[<0:2;5;5M", false, {}},
        {"\x1b[<0;5;5 M", false, {}},
        {"\x1b[<0;5;5~", false, {}},
        {"\x1b[<0;5;5", false, {}},        // cut off
        {"\x1b[<", false, {}},
        {"\x1b[M !!", false, {}},          // the old form
        {"\x1b[M\xff\xfe\xfd", false, {}},
        {"\x1b[<0;" + std::string(300, '9') + ";5M", false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Hex(r.bytes));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(r.bytes.data());
        KeyPair k{0xAA, 0xAA};
        MouseEvent m{};
        ASSERT_EQ(KeyDecode(b, r.bytes.size(), true, &k, &m), r.bytes.size());
        if (!r.event) {
            EXPECT_EQ(CodeOf(k), 0);
            continue;
        }
        EXPECT_EQ(CodeOf(k), KeyMouse);
        EXPECT_EQ(m.kind, r.want.kind);
        EXPECT_EQ(m.button, r.want.button);
        EXPECT_EQ(m.mods, r.want.mods);
        EXPECT_EQ(m.clicks, 1);
        EXPECT_EQ(m.row, r.want.row);
        EXPECT_EQ(m.col, r.want.col);
        // One byte at a time: nothing before the last byte.
        for (size_t have = 1; have < r.bytes.size(); ++have) {
            KeyPair p{0xAA, 0xAA};
            EXPECT_EQ(KeyDecode(b, have, false, &p, &m), 0u) << have;
        }
        // A decoder not asked for the mouse drops the report.
        KeyPair plain{0xAA, 0xAA};
        EXPECT_EQ(KeyDecode(b, r.bytes.size(), true, &plain), r.bytes.size());
        EXPECT_EQ(CodeOf(plain), 0);
    }
    // Between keys, and broken off by a control byte that is a key itself.
    const std::string mixed = "a\x1b[<0;2;3Mb\x1b[<0;2\rc";
    const uint8_t* b = reinterpret_cast<const uint8_t*>(mixed.data());
    std::vector<KeyCode> codes;
    for (size_t at = 0; at < mixed.size();) {
        KeyPair k{};
        MouseEvent m{};
        const size_t n = KeyDecode(b + at, mixed.size() - at, true, &k, &m);
        ASSERT_GT(n, 0u);
        codes.push_back(CodeOf(k));
        at += n;
    }
    EXPECT_EQ(codes, (std::vector<KeyCode>{'a', KeyMouse, 'b', 0, KeyEnter, 'c'}));
}

}  // namespace
