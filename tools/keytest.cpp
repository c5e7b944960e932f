// keytest: shows what the terminal sends for each key and what the editor
// makes of it: the raw bytes, the character/scan-code pair, the key code
// and its name.  Ctrl-C, or Esc three times in a row, quits.
//
// By default it reads the raw bytes from /dev/tty and feeds them to
// the same decoder the editor's terminal screen uses, with the same wait
// after a lone Esc, so a user can report exactly what a terminal sends.
// With --screen it runs on the editor's own terminal screen instead and
// shows the pairs exactly as the editor reads them (without the bytes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/Kbd0/kbd0.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/term/keydecode.h"
#include "platform/term/rawtty.h"
#include "platform/vio.h"

namespace {

// ---- Key names ----------------------------------------------------------------

struct Name {
    KeyCode code;
    const char* name;
};
constexpr Name kNames[] = {
    {KeyBackspace, "Backspace"}, {KeyTab, "Tab"}, {KeyEnter, "Enter"}, {KeyEsc, "Esc"},
    {KeySpace, "Space"}, {KeyAltEnter, "Alt-Enter"}, {KeyAltMinus, "Alt-minus"},
    {KeyHome, "Home"}, {KeyUp, "Up"}, {KeyPgUp, "PgUp"}, {KeyLeft, "Left"},
    {KeyRight, "Right"}, {KeyEnd, "End"}, {KeyDown, "Down"}, {KeyPgDn, "PgDn"},
    {KeyIns, "Ins"}, {KeyDel, "Del"}, {KeyCtrlLeft, "Ctrl-Left"}, {KeyCtrlRight, "Ctrl-Right"},
    {KeyCtrlEnd, "Ctrl-End"}, {KeyCtrlHome, "Ctrl-Home"}, {KeyCtrlUp, "Ctrl-Up"},
    {KeyCtrlDown, "Ctrl-Down"}, {256 + 0x84, "Ctrl-PgUp"}, {256 + 0x76, "Ctrl-PgDn"},
    {256 + 0x92, "Ctrl-Ins"}, {256 + 0x93, "Ctrl-Del"}, {256 + 0x0F, "Shift-Tab"},
    {256 + 0x94, "Ctrl-Tab"}, {256 + 0xA5, "Alt-Tab"}, {256 + 0x0E, "Alt-Backspace"},
    {256 + 0x01, "Alt-Esc"}, {256 + 0x4C, "keypad 5"}, {256 + 0x97, "Alt-Home"},
    {256 + 0x98, "Alt-Up"}, {256 + 0x99, "Alt-PgUp"}, {256 + 0x9B, "Alt-Left"},
    {256 + 0x9D, "Alt-Right"}, {256 + 0x9F, "Alt-End"}, {256 + 0xA0, "Alt-Down"},
    {256 + 0xA1, "Alt-PgDn"}, {256 + 0xA2, "Alt-Ins"}, {256 + 0xA3, "Alt-Del"},
    {256 + 0x83, "Alt-="},
};

// Letters and punctuation by their US scan code, for the Alt names.
const char kScanChars[] =
    "\0\0" "1234567890-=\0\0" "qwertyuiop[]\0\0" "asdfghjkl;'`\0\\" "zxcvbnm,./";

std::string KeyName(KeyCode code) {
    for (const Name& n : kNames)
        if (n.code == code) return n.name;
    char buf[48];
    if (code >= 256) {
        unsigned s = code - 256;
        if (s >= 0x3B && s <= 0x44) return "F" + std::to_string(s - 0x3A);
        if (s >= 0x54 && s <= 0x5D) return "Shift-F" + std::to_string(s - 0x53);
        if (s >= 0x5E && s <= 0x67) return "Ctrl-F" + std::to_string(s - 0x5D);
        if (s >= 0x68 && s <= 0x71) return "Alt-F" + std::to_string(s - 0x67);
        if (s >= 0x85 && s <= 0x8C) {
            static const char* const kF11[] = {"F11", "F12", "Shift-F11", "Shift-F12",
                                               "Ctrl-F11", "Ctrl-F12", "Alt-F11", "Alt-F12"};
            return kF11[s - 0x85];
        }
        if (s >= 0x78 && s <= 0x81) return "Alt-" + std::to_string((s - 0x77) % 10);
        if (s < sizeof kScanChars - 1 && kScanChars[s]) {
            char c = kScanChars[s];
            if (c >= 'a' && c <= 'z') c = char(c - 32);
            return std::string("Alt-") + c;
        }
        std::snprintf(buf, sizeof buf, "extended key 0x%02X", s);
        return buf;
    }
    if (code >= 1 && code <= 26) return std::string("Ctrl-") + char('A' + code - 1);
    if (code < 32 || code == 127) {
        std::snprintf(buf, sizeof buf, "control code %u", unsigned(code));
        return buf;
    }
    if (code < 127) return std::string("'") + char(code) + "'";
    // A code page 437 byte: show its glyph.
    uint32_t u = Cp437ToUnicode(uint8_t(code));
    std::string glyph;
    if (u < 0x800) {
        glyph += char(0xC0 | (u >> 6));
        glyph += char(0x80 | (u & 0x3F));
    } else {
        glyph += char(0xE0 | (u >> 12));
        glyph += char(0x80 | ((u >> 6) & 0x3F));
        glyph += char(0x80 | (u & 0x3F));
    }
    std::snprintf(buf, sizeof buf, "CP437 0x%02X ", unsigned(code));
    return buf + glyph;
}

// ---- The loop -------------------------------------------------------------------

std::string Describe(KeyPair pair) {
    if (pair.ch == 0 && pair.scan == 0) return "  no key (dropped)";
    KeyCode code = (pair.ch == 0 || pair.ch == 0xE0) ? KeyCode(256 + pair.scan) : pair.ch;
    char buf[64];
    std::snprintf(buf, sizeof buf, "  pair %02x %02x  code %u  ", pair.ch, pair.scan,
                  unsigned(code));
    return buf + KeyName(code);
}

void Show(unsigned number, const uint8_t* bytes, size_t n, KeyPair pair) {
    std::string line = "#" + std::to_string(number) + "  bytes:";
    char buf[64];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, " %02x", bytes[i]);
        line += buf;
    }
    while (line.size() < 40) line += ' ';
    RawTtyWrite(line + Describe(pair) + "\r\n");
}

// Code page 437 text for the screen: names are ASCII except a typed glyph,
// which is shown as its byte.
std::string ToScreen(const std::string& utf8, KeyPair pair) {
    std::string out;
    for (unsigned char c : utf8) {
        if (c < 0x80) out += char(c);
    }
    if (pair.ch >= 0x80 && pair.ch != 0xE0 && !out.empty() && out.back() == ' ')
        out += char(pair.ch);
    return out;
}

void ScreenLine(uint16_t row, const std::string& text) {
    uint8_t blank[2] = {' ', 0x07};
    VioWrtNCell(blank, 80, row, 0, 0);
    VioWrtCharStr(text.data(), uint16_t(text.size() < 80 ? text.size() : 80), row, 0, 0);
}

// The editor's terminal screen: each key as ConReadKey delivers it.
int RunOnScreen() {
    std::string error;
    if (!PlatStartTerminal(&error)) {
        std::fprintf(stderr, "keytest: %s\n", error.c_str());
        return 1;
    }
    const char* term = std::getenv("TERM");
    ScreenLine(0, std::string("keytest --screen: TERM=") + (term ? term : "(unset)") +
                      ". Keys as the editor reads them.");
    ScreenLine(1, "Ctrl-C, or Esc three times in a row, quits.");
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    VioGetMode(&mode, 0);
    uint16_t lines = mode.row > 3 ? uint16_t(mode.row - 2) : 1;
    unsigned number = 0;
    int escapes = 0;
    for (;;) {
        KeyPair pair{0, 0};
        ConReadKey(&pair);
        ++number;
        std::string line = "#" + std::to_string(number) + Describe(pair);
        uint16_t row = uint16_t(2 + (number - 1) % lines);
        ScreenLine(row, ToScreen(line, pair));
        if (row + 1 < mode.row) ScreenLine(uint16_t(row + 1), "");
        VioSetCurPos(row, 0, 0);
        if (pair.ch == 3) break;
        escapes = pair.ch == 27 ? escapes + 1 : 0;
        if (escapes == 3) break;
    }
    PlatExit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--screen") == 0) return RunOnScreen();
    if (argc > 1) {
        std::printf("usage: keytest [--screen]\n"
                    "Shows the bytes each key sends and the key code the editor reads.\n"
                    "--screen runs on the editor's own terminal screen and shows the keys\n"
                    "exactly as the editor reads them.\n"
                    "Ctrl-C, or Esc three times in a row, quits.\n");
        return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
    }
    std::string error;
    if (!RawTtyOpen(&error)) {
        std::fprintf(stderr, "keytest: %s\n", error.c_str());
        return 1;
    }
    const char* term = std::getenv("TERM");
    RawTtyWrite(std::string("keytest: TERM=") + (term ? term : "(unset)") +
                ". Press keys to see what they send.\r\n"
                "Ctrl-C, or Esc three times in a row, quits.\r\n");

    uint8_t buf[256];
    size_t len = 0;
    unsigned number = 0;
    int escapes = 0;
    bool quit = false;
    while (!quit) {
        // Decode what is there; wait briefly for the rest of a sequence.
        while (len > 0 && !quit) {
            KeyPair pair{0, 0};
            size_t used = KeyDecode(buf, len, false, &pair);
            if (used == 0) {
                int n = len < sizeof buf ? RawTtyRead(buf + len, sizeof buf - len, KeyEscWaitMs) : 0;
                if (n < 0) quit = true;
                if (n != 0) {
                    if (n > 0) len += size_t(n);
                    continue;
                }
                used = KeyDecode(buf, len, true, &pair);
            }
            Show(++number, buf, used, pair);
            std::memmove(buf, buf + used, len - used);
            len -= used;
            if (pair.ch == 3) quit = true;
            escapes = (pair.ch == 27) ? escapes + 1 : 0;
            if (escapes == 3) quit = true;
        }
        if (quit) break;
        int n = RawTtyRead(buf + len, sizeof buf - len, -1);
        if (n < 0) break;
        len += size_t(n);
    }
    RawTtyClose();
    return 0;
}
