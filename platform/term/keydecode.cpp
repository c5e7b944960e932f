// The key decoder: terminal input bytes -> PC character/scan-code pairs.
//
// Owns only the translation.  It reads nothing, waits for nothing and keeps
// no state between calls: the terminal backend collects the bytes, decides
// when no more are coming (the Esc delay) and calls KeyDecode again.
//
// Every form is accepted whatever TERM says, because terminals inside tmux
// or screen, or reached over ssh, often run with a TERM that does not match
// what they send:
//   CSI  \e[ params final    xterm, tmux, screen, rxvt, the Linux console;
//                            ";mod" on any final, rxvt's ^ $ @ suffixes,
//                            CSI u and \e[27;mod;code~ for modified keys
//   SS3  \eO [mod] final     application cursor keys, F1-F4, keypad,
//                            old xterm's \eO5P, rxvt's \eOa-\eOd
//   \e[[A - \e[[E            the Linux console's F1-F5
//   \e + key                 Alt-key
//   UTF-8                    the code page 437 byte of the character
//   \e[<b;x;yM / m           an SGR mouse report (bounds-checked; the old
//                            \e[M form is dropped whole)
#include "platform/term/keydecode.h"

#include "platform/cp437.h"

namespace {

// ---- Tables ---------------------------------------------------------------

// A named key and its PC scan codes plain, with Shift, Ctrl and Alt.  The
// cursor block gives prefix 0xE0 as on an enhanced keyboard; function keys
// and the keypad centre give 0.
struct NamedKey {
    uint8_t prefix, plain, shift, ctrl, alt;
};

enum Named : uint8_t {
    NkNone, NkUp, NkDown, NkRight, NkLeft, NkHome, NkEnd, NkPgUp, NkPgDn, NkIns, NkDel,
    NkBegin, NkBackTab,
    NkF1, NkF2, NkF3, NkF4, NkF5, NkF6, NkF7, NkF8, NkF9, NkF10, NkF11, NkF12,
    NkCount
};

constexpr NamedKey kNamed[NkCount] = {
    {0, 0, 0, 0, 0},                 // none
    {0xE0, 0x48, 0x48, 0x8D, 0x98},  // Up
    {0xE0, 0x50, 0x50, 0x91, 0xA0},  // Down
    {0xE0, 0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0xE0, 0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0xE0, 0x47, 0x47, 0x77, 0x97},  // Home
    {0xE0, 0x4F, 0x4F, 0x75, 0x9F},  // End
    {0xE0, 0x49, 0x49, 0x84, 0x99},  // PgUp
    {0xE0, 0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0xE0, 0x52, 0x52, 0x92, 0xA2},  // Ins
    {0xE0, 0x53, 0x53, 0x93, 0xA3},  // Del
    {0, 0x4C, 0x4C, 0x8F, 0x4C},     // keypad 5 (no NumLock)
    {0, 0x0F, 0x0F, 0x0F, 0x0F},     // Shift-Tab
    {0, 0x3B, 0x54, 0x5E, 0x68},     // F1
    {0, 0x3C, 0x55, 0x5F, 0x69},
    {0, 0x3D, 0x56, 0x60, 0x6A},
    {0, 0x3E, 0x57, 0x61, 0x6B},
    {0, 0x3F, 0x58, 0x62, 0x6C},
    {0, 0x40, 0x59, 0x63, 0x6D},
    {0, 0x41, 0x5A, 0x64, 0x6E},
    {0, 0x42, 0x5B, 0x65, 0x6F},
    {0, 0x43, 0x5C, 0x66, 0x70},
    {0, 0x44, 0x5D, 0x67, 0x71},     // F10
    {0, 0x85, 0x87, 0x89, 0x8B},     // F11
    {0, 0x86, 0x88, 0x8A, 0x8C},     // F12
};

// Final byte of a CSI sequence without a number (or with 1;mod).
struct FinalKey {
    char final;
    Named key;
    uint8_t forceMods;   // rxvt's lower-case finals carry their modifier
};
constexpr FinalKey kCsiFinals[] = {
    {'A', NkUp, 0},    {'B', NkDown, 0}, {'C', NkRight, 0}, {'D', NkLeft, 0},
    {'E', NkBegin, 0}, {'F', NkEnd, 0},  {'H', NkHome, 0},  {'P', NkF1, 0},
    {'Q', NkF2, 0},    {'R', NkF3, 0},   {'S', NkF4, 0},    {'Z', NkBackTab, 0},
    // rxvt: Shift-arrows
    {'a', NkUp, 1},    {'b', NkDown, 1}, {'c', NkRight, 1}, {'d', NkLeft, 1},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', NkUp, 0},    {'B', NkDown, 0}, {'C', NkRight, 0}, {'D', NkLeft, 0},
    {'E', NkBegin, 0}, {'F', NkEnd, 0},  {'H', NkHome, 0},  {'P', NkF1, 0},
    {'Q', NkF2, 0},    {'R', NkF3, 0},   {'S', NkF4, 0},
    // rxvt: Ctrl-arrows
    {'a', NkUp, 4},    {'b', NkDown, 4}, {'c', NkRight, 4}, {'d', NkLeft, 4},
};

// SS3 finals of the application keypad that stand for characters.
struct KeypadChar {
    char final;
    char ch;
};
constexpr KeypadChar kKeypad[] = {
    {'M', '\r'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'},  {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'},  {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// The number of a "CSI n ~" sequence.
constexpr Named kTilde[] = {
    NkNone, NkHome, NkIns,  NkDel,  NkEnd,  NkPgUp, NkPgDn, NkHome, NkEnd,  NkNone,  // 0-9
    NkNone, NkF1,   NkF2,   NkF3,   NkF4,   NkF5,   NkNone, NkF6,   NkF7,   NkF8,    // 10-19
    NkF9,   NkF10,  NkNone, NkF11,  NkF12,                                           // 20-24
};

// US keyboard scan codes of the ASCII characters (control codes by their
// letter, shifted characters by their key).
constexpr uint8_t kAsciiScan[128] = {
    // 0x00-0x1F: Ctrl-@, Ctrl-A .. Ctrl-Z, Esc, Ctrl-\, Ctrl-], Ctrl-^, Ctrl-_
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    // space ! " # $ % & ' ( ) * + , - . /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    // 0-9 : ; < = > ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // @ A-O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // P-Z [ \ ] ^ _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // ` a-o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // p-z { | } ~ DEL
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

// Alt with an ordinary key: {0, scan}.  0 = no Alt form (the Esc is then
// taken as Esc of its own and the key follows).
uint8_t AltScan(uint8_t c) {
    if (c >= 'a' && c <= 'z') return kAsciiScan[c];
    if (c >= 'A' && c <= 'Z') return kAsciiScan[c];
    if (c >= '1' && c <= '9') return uint8_t(0x78 + (c - '1'));
    switch (c) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    case '\r': return 0x1C;
    case '\n': return 0x1C;
    case 0x7F: return 0x0E;
    case 0x08: return 0x0E;
    case '\t': return 0xA5;
    default: return 0;
    }
}

// ---- Small helpers ----------------------------------------------------------

constexpr uint8_t ESC = 0x1B;

KeyPair Pair(uint8_t ch, uint8_t scan) { return KeyPair{ch, scan}; }
KeyPair None() { return KeyPair{0, 0}; }

// One byte as typed (no Esc before it).
KeyPair Ordinary(uint8_t c) {
    if (c == 0x7F) return Pair(8, 0x0E);   // Backspace
    if (c < 0x80) return Pair(c, kAsciiScan[c]);
    return Pair(c, 0);
}

// Modifier bits as xterm numbers them in ";mod" (mod - 1).
enum : unsigned { ModShift = 1, ModAlt = 2, ModCtrl = 4, ModMeta = 8 };

KeyPair NamedPair(Named k, unsigned mods) {
    const NamedKey& n = kNamed[k];
    uint8_t scan = n.plain;
    if (mods & ModCtrl)
        scan = n.ctrl;
    else if (mods & (ModAlt | ModMeta))
        scan = n.alt;
    else if (mods & ModShift)
        scan = n.shift;
    return Pair(n.prefix, scan);
}

// A code point typed as text: its code page 437 byte, or none.  The control
// pictures of code page 437 (0x01-0x1F, 0x7F) are not taken from typed
// text, so typing a smiley never acts as Ctrl-A.
KeyPair FromCodePoint(uint32_t cp) {
    if (cp < 0x80) return Ordinary(uint8_t(cp));
    int b = Cp437FromUnicode(cp);
    if (b < 0x80) return None();
    return Pair(uint8_t(b), 0);
}

// A character key with modifiers, as CSI u and \e[27;mod;code~ report it.
// shifted is the shifted form that some terminals add (0 when absent).
KeyPair ModifiedChar(uint32_t code, uint32_t shifted, unsigned mods) {
    bool ctrl = mods & ModCtrl;
    bool alt = mods & (ModAlt | ModMeta);
    bool shift = mods & ModShift;
    if (code == 8) code = 0x7F;
    if (ctrl && alt) return None();
    if (ctrl) {
        if (code >= 'a' && code <= 'z') return Pair(uint8_t(code & 0x1F), kAsciiScan[code]);
        if (code >= 'A' && code <= 'Z') return Pair(uint8_t(code & 0x1F), kAsciiScan[code]);
        switch (code) {
        case '@': case '2': case ' ': return Pair(0, 0x03);
        case '[': return Pair(0x1B, 0x1A);
        case '\\': return Pair(0x1C, 0x2B);
        case ']': return Pair(0x1D, 0x1B);
        case '^': case '6': return Pair(0x1E, 0x07);
        case '_': case '-': return Pair(0x1F, 0x0C);
        case '\r': return Pair(0x0A, 0x1C);
        case 0x7F: return Pair(0x7F, 0x0E);
        case '\t': return Pair(0, 0x94);
        default: return None();
        }
    }
    if (alt) {
        if (code == ESC) return Pair(0, 0x01);
        uint8_t s = code < 0x80 ? AltScan(uint8_t(code)) : 0;
        return s ? Pair(0, s) : None();
    }
    if (shift) {
        if (code == '\t') return Pair(0, 0x0F);
        if (shifted) code = shifted;
        else if (code >= 'a' && code <= 'z') code -= 32;
    }
    return FromCodePoint(code);
}

// ---- Sequence parsing -------------------------------------------------------

// Longest escape sequence we wait for; a longer one is dropped as garbage.
constexpr size_t kMaxSeq = 64;
// Longest mouse report dropped as one (a longer one is dropped in pieces).
constexpr size_t kMaxSkip = 4096;

// Numeric parameters of a CSI or SS3 sequence: up to four, each with its
// first sub-parameter (after ':') kept as well.
struct Params {
    uint32_t v[4] = {0, 0, 0, 0};
    uint32_t sub[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    unsigned count = 0;
    bool priv = false;        // '<', '=', '>' or '?' marker: a report, not a key
    bool intermediate = false;
    bool bad = false;         // more parameters than we keep, or digits after an intermediate
};

constexpr uint32_t kNumCap = 1000000;

void AddDigit(uint32_t* v, uint8_t c) {
    *v = *v * 10 + (c - '0');
    if (*v > kNumCap) *v = kNumCap;
}

// Modifier bits from a ";mod" value (1 or absent: none).
unsigned ModBits(const Params& p, unsigned index) {
    if (index >= 4 || !p.given[index] || p.v[index] == 0) return 0;
    return (p.v[index] - 1) & 0x0F;
}

// The key of a complete CSI sequence, from its parameters and final byte.
KeyPair CsiKey(const Params& p, uint8_t final) {
    if (p.priv || p.bad) return None();
    // rxvt's suffixes on "CSI n" keys: ^ Ctrl, $ Shift, @ Ctrl-Shift.
    unsigned rxvtMods = 0;
    if (final == '^') rxvtMods = ModCtrl;
    if (final == '$') rxvtMods = ModShift;
    if (final == '@') rxvtMods = ModCtrl | ModShift;
    if (p.intermediate && final != '$') return None();

    if (final == '~' || rxvtMods) {
        if (!p.given[0]) return None();
        uint32_t n = p.v[0];
        if (final == '~' && n == 27 && p.count >= 3)   // \e[27;mod;code~
            return ModifiedChar(p.v[2], 0, ModBits(p, 1));
        if (n >= sizeof kTilde / sizeof kTilde[0] || kTilde[n] == NkNone) return None();
        if (rxvtMods && p.count > 1) return None();
        return NamedPair(kTilde[n], rxvtMods | ModBits(p, 1));
    }
    if (final == 'u') {                                 // CSI code ; mod u
        if (!p.given[0]) return None();
        if (p.count > 1 && p.sub[1] == 3) return None(); // a key release
        return ModifiedChar(p.v[0], p.sub[0], ModBits(p, 1));
    }
    for (const FinalKey& f : kCsiFinals) {
        if (uint8_t(f.final) != final) continue;
        // With parameters only the "1;mod" form is a key (a cursor position
        // report \e[row;colR is not F3).
        if (p.count > 2 || (p.given[0] && p.v[0] != 1)) return None();
        return NamedPair(f.key, f.forceMods | ModBits(p, 1));
    }
    return None();
}

KeyPair Ss3Key(const Params& p, uint8_t final) {
    if (p.priv || p.bad || p.intermediate) return None();
    // Old xterm puts the modifier straight after O (\eO5P); some put 1;mod.
    unsigned mods = 0;
    if (p.count == 1) mods = ModBits(p, 0);
    else if (p.count == 2) mods = ModBits(p, 1);
    else if (p.count > 2) return None();
    for (const FinalKey& f : kSs3Finals)
        if (uint8_t(f.final) == final) return NamedPair(f.key, f.forceMods | mods);
    if (p.count == 0)
        for (const KeypadChar& k : kKeypad)
            if (uint8_t(k.final) == final) return Ordinary(uint8_t(k.ch));
    return None();
}

// Reads parameter and intermediate bytes from buf[start..len).  Returns the
// index of the final byte, len when the sequence is not finished, or
// (index | kStray) when a byte that cannot belong to a sequence ends it.
constexpr size_t kStray = size_t(1) << (sizeof(size_t) * 8 - 1);

size_t ScanParams(const uint8_t* buf, size_t start, size_t len, bool csi, Params* p) {
    unsigned idx = 0;
    unsigned subIdx = 0;   // 0: the parameter itself, 1: its first sub-parameter
    for (size_t i = start; i < len; ++i) {
        if (i - start + 3 > kMaxSeq) return i | kStray;
        uint8_t c = buf[i];
        if (c >= '0' && c <= '9') {
            if (p->intermediate) p->bad = true;
            else if (idx < 4 && subIdx == 0) {
                AddDigit(&p->v[idx], c);
                p->given[idx] = true;
                if (p->count < idx + 1) p->count = idx + 1;
            } else if (idx < 4 && subIdx == 1) {
                AddDigit(&p->sub[idx], c);
            }
        } else if (c == ';') {
            ++idx;
            subIdx = 0;
            if (idx >= 4) p->bad = true;
            else if (p->count < idx + 1) p->count = idx + 1;
        } else if (c == ':') {
            ++subIdx;   // only the first sub-parameter is kept
        } else if (c >= '<' && c <= '?') {
            p->priv = true;
        } else if (c >= 0x20 && c <= 0x2F) {
            // rxvt's '$' after a plain number is its Shift suffix, a final.
            if (csi && c == '$' && !p->intermediate && !p->priv && idx == 0 && p->given[0])
                return i;
            p->intermediate = true;
        } else if (c >= 0x40 && c <= 0x7E) {
            return i;
        } else {
            return i | kStray;
        }
    }
    return len;
}

// ---- Mouse reports ------------------------------------------------------------

// The event of an SGR report: button code b (low bits the button, 4 Shift,
// 8 Alt, 16 Ctrl, 32 motion, 64 wheel, 128 extra buttons), column x and row
// y from 1.  False for what the editor does not use (motion, extra buttons,
// sideways wheel) and for values no terminal sends.
bool MakeMouse(const uint32_t v[3], bool press, MouseEvent* ev) {
    const uint32_t b = v[0], x = v[1], y = v[2];
    if (b > 255 || x == 0 || y == 0 || x > 0xFFFF || y > 0xFFFF) return false;
    if (b & (32 | 128)) return false;
    MouseEvent e{};
    e.mods = uint8_t(((b & 4) ? 1 : 0) | ((b & 8) ? 2 : 0) | ((b & 16) ? 4 : 0));
    e.row = uint16_t(y - 1);
    e.col = uint16_t(x - 1);
    e.clicks = 1;
    if (b & 64) {
        if (!press || (b & 3) > 1) return false;
        e.kind = (b & 3) == 0 ? MouseWheelUp : MouseWheelDown;
    } else {
        if ((b & 3) == 3) return false;
        e.kind = press ? MousePress : MouseRelease;
        e.button = uint8_t(b & 3);
    }
    *ev = e;
    return true;
}

// An SGR report at buf[0..len), which starts "\e[<": three numbers and M
// (press) or m (release).  Anything else there is dropped up to its final
// byte; a byte that cannot belong to a sequence ends it and starts the next
// key, as for keys.
size_t DecodeSgrMouse(const uint8_t* buf, size_t len, bool final, KeyPair* key, MouseEvent* mouse) {
    uint32_t v[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    unsigned idx = 0;
    bool bad = false;
    for (size_t i = 3; i < len; ++i) {
        const uint8_t c = buf[i];
        if (c >= '0' && c <= '9') {
            if (idx < 3) {
                AddDigit(&v[idx], c);
                given[idx] = true;
            }
        } else if (c == ';') {
            if (++idx >= 3) bad = true;
        } else if (c >= 0x20 && c <= 0x3F) {
            bad = true;   // sub-parameters, markers, intermediates: not a report we know
        } else if (c >= 0x40 && c <= 0x7E) {
            *key = None();
            if (!bad && idx == 2 && given[0] && given[1] && given[2] && (c == 'M' || c == 'm') &&
                mouse && MakeMouse(v, c == 'M', mouse))
                *key = Pair(0, MouseScan);
            return i + 1;
        } else {
            *key = None();
            return i;
        }
        if (i + 1 >= kMaxSeq) {
            // Far too long for a report: dropped whole with its final byte,
            // so that none of it arrives as typed text, up to a limit that
            // keeps an endless one from filling the memory.
            size_t j = i + 1;
            while (j < len && j < kMaxSkip && buf[j] >= 0x20 && buf[j] <= 0x3F) ++j;
            *key = None();
            if (j >= kMaxSkip) return j;
            if (j < len) return (buf[j] >= 0x40 && buf[j] <= 0x7E) ? j + 1 : j;
            return final ? len : 0;
        }
    }
    if (!final) return 0;
    *key = None();
    return len;
}

// Decodes UTF-8 text at buf[0..len), buf[0] >= 0x80.
size_t DecodeUtf8(const uint8_t* buf, size_t len, bool final, KeyPair* key) {
    uint8_t b0 = buf[0];
    size_t need;
    uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) { need = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { need = 4; cp = b0 & 0x07; }
    else { *key = None(); return 1; }   // stray continuation or invalid lead
    for (size_t i = 1; i < need; ++i) {
        if (i >= len) {
            if (!final) return 0;
            *key = None();
            return i;
        }
        uint8_t c = buf[i];
        bool ok = c >= 0x80 && c <= 0xBF;
        if (i == 1) {   // overlong forms, surrogates, beyond U+10FFFF
            if (b0 == 0xE0 && c < 0xA0) ok = false;
            if (b0 == 0xED && c > 0x9F) ok = false;
            if (b0 == 0xF0 && c < 0x90) ok = false;
            if (b0 == 0xF4 && c > 0x8F) ok = false;
        }
        if (!ok) {
            *key = None();
            return i;   // the offending byte starts the next key
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    *key = FromCodePoint(cp);
    return need;
}

}  // namespace

size_t KeyDecode(const uint8_t* buf, size_t len, bool final, KeyPair* key, MouseEvent* mouse) {
    if (!buf || len == 0 || !key) return 0;
    uint8_t b0 = buf[0];
    if (b0 >= 0x80) return DecodeUtf8(buf, len, final, key);
    if (b0 != ESC) {
        *key = Ordinary(b0);
        return 1;
    }

    // Esc: alone, Alt-key, or the start of a sequence.
    if (len == 1) {
        if (!final) return 0;
        *key = Ordinary(ESC);
        return 1;
    }
    uint8_t b1 = buf[1];

    if (b1 == '[' || b1 == 'O') {
        bool csi = b1 == '[';
        if (len == 2) {
            if (!final) return 0;
            *key = Pair(0, AltScan(b1));   // Alt-[ or Alt-O
            return 2;
        }
        if (csi && buf[2] == '<') return DecodeSgrMouse(buf, len, final, key, mouse);
        if (csi && buf[2] == 'M') {
            // The old mouse report: three bytes of any value follow.
            if (len < 6 && !final) return 0;
            *key = None();
            return len < 6 ? len : 6;
        }
        if (csi && buf[2] == '[') {        // Linux console F1-F5: \e[[A
            if (len == 3) {
                if (!final) return 0;
                *key = None();
                return 3;
            }
            uint8_t c = buf[3];
            if (c >= 'A' && c <= 'E') {
                *key = NamedPair(Named(NkF1 + (c - 'A')), 0);
                return 4;
            }
            *key = None();
            return (c >= 0x40 && c <= 0x7E) ? 4 : 3;
        }
        Params p;
        size_t end = ScanParams(buf, 2, len, csi, &p);
        if (end & kStray) {
            // The sequence broke off; drop what was read and let the stray
            // byte start the next key.
            *key = None();
            return end & ~kStray;
        }
        if (end >= len) {
            if (!final) return 0;
            *key = None();   // a sequence that never finished
            return len;
        }
        *key = csi ? CsiKey(p, buf[end]) : Ss3Key(p, buf[end]);
        return end + 1;
    }

    uint8_t alt = AltScan(b1);
    if (alt) {
        *key = Pair(0, alt);
        return 2;
    }
    // Esc followed by something without an Alt form (another Esc, a control
    // byte, text): Esc on its own; the rest is the next key.
    *key = Ordinary(ESC);
    return 1;
}
