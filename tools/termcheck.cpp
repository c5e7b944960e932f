// Draws a test card on the terminal through the video services, shows each
// key it reads, and ends on 'q' (or crashes on 's', for checking that the
// terminal is given back).  Used by the terminal tests; handy by hand too:
//
//   termcheck            test card; keys are shown on row 14; q ends
#include <sys/mman.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/vio.h"

namespace {

void Text(uint16_t row, uint16_t col, const char* s, uint8_t attr) {
    VioWrtCharStrAtt(s, uint16_t(std::strlen(s)), row, col, &attr, 0);
}

void Card() {
    const uint8_t blank[2] = {' ', 0x07};
    VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blank, 0);
    // A double-line frame, yellow on blue.
    const uint8_t frameAttr = 0x1E;
    const uint8_t tl[2] = {0xC9, frameAttr}, tr[2] = {0xBB, frameAttr};
    const uint8_t bl[2] = {0xC8, frameAttr}, br[2] = {0xBC, frameAttr};
    const uint8_t h[2] = {0xCD, frameAttr}, v[2] = {0xBA, frameAttr}, in[2] = {' ', frameAttr};
    VioWrtNCell(tl, 1, 1, 2, 0);
    VioWrtNCell(h, 20, 1, 3, 0);
    VioWrtNCell(tr, 1, 1, 23, 0);
    for (uint16_t r = 2; r < 5; ++r) {
        VioWrtNCell(v, 1, r, 2, 0);
        VioWrtNCell(in, 20, r, 3, 0);
        VioWrtNCell(v, 1, r, 23, 0);
    }
    VioWrtNCell(bl, 1, 5, 2, 0);
    VioWrtNCell(h, 20, 5, 3, 0);
    VioWrtNCell(br, 1, 5, 23, 0);
    Text(3, 5, "Yellow on blue", frameAttr);
    Text(7, 2, "Grey on black", 0x07);
    // Every foreground on black, every background with black.
    for (uint8_t c = 0; c < 16; ++c) {
        char s[2] = {"0123456789ABCDEF"[c], 0};
        Text(8, uint16_t(2 + c), s, uint8_t(c == 0 ? 0x08 : c));
        Text(9, uint16_t(2 + c), s, uint8_t(c << 4));
    }
    Text(10, 2, "Selected", 0x70);
    Text(10, 12, "Bright", 0x0F);
    // Control bytes are shown as their pictures, never obeyed.
    char ctl[32];
    for (int i = 1; i < 32; ++i) ctl[i - 1] = char(i);
    ctl[31] = 0;
    VioWrtCharStr(ctl, 31, 11, 2, 0);
    Text(12, 2, "\x1b[31mnot red\x07", 0x07);
    Text(24, 0, "ready", 0x07);
    VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
    VioSetCurType(&hidden, 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!PlatStartTerminal(&error)) {
        std::fprintf(stderr, "termcheck: %s\n", error.c_str());
        return 1;
    }
    Card();
    for (unsigned n = 1;; ++n) {
        KeyPair k{};
        ConReadKey(&k);
        char line[64];
        std::snprintf(line, sizeof line, "key %u: %02X %02X  ", n, k.ch, k.scan);
        Text(14, 2, line, 0x07);
        if (k.ch == 'q') PlatExit(0);
        if (k.ch == 's') {
            // A real fault (a page that may not be touched), not one the
            // sanitizers would report first.
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        }
        if (k.ch == 'c') {
            VIOCURSORINFO shown{6, 7, 1, 0};
            VioSetCurType(&shown, 0);
            VioSetCurPos(14, 20, 0);
        }
    }
}
