// Measures what the terminal renderer sends for a scripted series of typical
// updates, written to a pseudo-terminal.  For each update it prints the bytes
// sent, the lower bound (the UTF-8 bytes of the glyphs of the cells that
// changed) and two full repaints: the renderer's own and a naive one (a
// cursor move per row and an attribute before every cell).
//
//   termbench [terminal type]     default: $TERM, else xterm-256color
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/memscreen.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/termrender.h"
#include "platform/vio.h"

namespace {

// Writes one cell as a character and attribute pair; Box and the window's shadow are built from
// it.
void Put(uint16_t row, uint16_t col, uint8_t ch, uint8_t attr) {
    const uint8_t cell[2] = {ch, attr};
    VioWrtNCell(cell, 1, row, col, 0);
}

void Text(uint16_t row, uint16_t col, const std::string& s, uint8_t attr) {
    VioWrtCharStrAtt(s.data(), uint16_t(s.size()), row, col, &attr, 0);
}

// Draws a double-line frame in code page 437 and fills its inside with spaces, so whatever was
// under it is overwritten. The corners are tested before the edges, because a corner cell is also
// on an edge.
void Box(uint16_t top, uint16_t left, uint16_t h, uint16_t w, uint8_t attr) {
    for (uint16_t r = 0; r < h; ++r)
        for (uint16_t c = 0; c < w; ++c) {
            bool t = r == 0, b = r == h - 1, l = c == 0, rt = c == w - 1;
            uint8_t ch = t && l ? 0xC9 : t && rt ? 0xBB : b && l ? 0xC8 : b && rt ? 0xBC
                         : t || b ? 0xCD : l || rt ? 0xBA : ' ';
            Put(uint16_t(top + r), uint16_t(left + c), ch, attr);
        }
}

std::string PlanetRow(int i, int shift) {
    char line[128];
    std::snprintf(line, sizeof line, "%-14s %-8s %5d %4d %3d %5d %6d %5d %4d %5d %4d %5d", ("Planet " + std::to_string(i)).c_str(),
                  (i % 3 ? "Human" : "Nobody"), 100 + i * 7 + shift, i % 50, i % 20, 1000 - i, 30 + i,
                  i * 3, i % 9, 200 + i, i % 4, i * 11);
    // The formatted row is 79 characters here; cut to 76 and written from column 2 it ends at
    // column 77, clear of the frame's right edge in column 79.
    return std::string(line).substr(0, 76);
}

void GridScreen() {
    const uint8_t blank[2] = {' ', 0x1E};
    VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blank, 0);
    Text(0, 26, "--Korvane Save File Editor--", 0x1F);
    Box(1, 0, 22, 80, 0x1B);
    for (int i = 0; i < 20; ++i) Text(uint16_t(2 + i), 2, PlanetRow(i, 0), uint8_t(i % 6 + 0x19));
    Text(23, 1, "F1-Help  F2-Load  F3-Save  Alt-X Exit", 0x1E);
    Text(24, 1, "SAVE1.GAM", 0x1F);
}

// Recolours columns 2 to 77 of a row and keeps its text: 76 cells are read as 152 bytes, the
// attributes at the odd offsets are replaced, and the cells are written back.
void SetRowAttr(uint16_t row, uint8_t attr) {
    uint8_t cells[160];
    uint16_t len = 152;
    VioReadCellStr(cells, &len, row, 2, 0);
    for (int i = 1; i < 152; i += 2) cells[i] = attr;
    VioWrtCellStr(cells, 152, row, 2, 0);
}

// The whole screen as it was before the window opened. It is global because the updates are plain
// function pointers, whose lambdas cannot capture anything.
std::vector<uint8_t> g_saved;

struct Update {
    const char* name;
    void (*apply)();
};

// The order matters: each update starts from the screen the one before it left, and closing the
// window needs the cells that opening it saved. The word "forced" in a name is also tested in
// main.
const Update kUpdates[] = {
    {"first frame (grid)", [] { GridScreen(); SetRowAttr(2, 0x51); }},
    {"move the selection bar", [] { SetRowAttr(2, 0x19); SetRowAttr(3, 0x51); }},
    {"scroll a list one line", [] {
         const uint8_t fill[2] = {' ', 0x1E};
         VioScrollUp(2, 1, 21, 78, 1, fill, 0);
         Text(21, 2, PlanetRow(20, 0), 0x1A);
     }},
    {"shift a 63x15 block 9 left", [] {
         const uint8_t fill[2] = {' ', 0x1E};
         VioScrollLf(4, 16, 18, 78, 9, fill, 0);
         // Scrolling columns 16 to 78 left by 9 empties columns 70 to 78; the new text goes there.
         for (uint16_t r = 4; r <= 18; ++r) Text(r, 70, " 12  345", 0x1E);
     }},
    {"open a centred window", [] {
         g_saved.assign(PlatScreen().cells, PlatScreen().cells + 25 * 160);
         Box(8, 20, 9, 40, 0x4F);
         Text(10, 26, "Are you sure you want to save?", 0x4F);
         Text(14, 29, "[press 'Y' or 'N']", 0x4E);
         // The window covers rows 8 to 16 and columns 20 to 59. Its shadow is column 60 and row
         // 17, where the characters stay and only the attribute becomes 0x08.
         for (uint16_t r = 9; r < 18; ++r) Put(r, 60, PlatScreen().cells[(r * 80 + 60) * 2], 0x08);
         for (uint16_t c = 21; c < 61; ++c) Put(17, c, PlatScreen().cells[(17 * 80 + c) * 2], 0x08);
     }},
    {"close the window", [] { VioWrtCellStr(g_saved.data(), uint16_t(g_saved.size()), 0, 0, 0); }},
    {"redraw the original grid", [] { GridScreen(); SetRowAttr(3, 0x51); }},
    {"repaint everything (forced)", [] {}},
};

std::atomic<size_t> g_drained{0};

}  // namespace

int main(int argc, char** argv) {
    const char* term = argc > 1 ? argv[1] : getenv("TERM");
    TermCaps caps;
    std::string error;
    int devnull = open("/dev/null", O_RDWR);
    // An unset or unusable terminal type falls back to xterm-256color; the program gives up only
    // if that fails too.
    if (!term || !TermLoadCaps(term, devnull, &caps, &error)) {
        term = "xterm-256color";
        if (!TermLoadCaps(term, devnull, &caps, &error)) {
            std::fprintf(stderr, "termbench: %s\n", error.c_str());
            return 1;
        }
    }
    caps.glyphs = TermGlyphs::Utf8;
    int master = -1, slave = -1;
    struct winsize ws{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("termbench: openpty");
        return 1;
    }
    std::atomic<bool> done{false};
    // Reads the master side all the while, since a pseudo-terminal buffers little and main's
    // writes would otherwise block. The 20 ms poll limit lets the thread notice done when nothing
    // arrives.
    std::thread drain([&] {
        char buf[65536];
        while (!done) {
            struct pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) g_drained += size_t(n);
            }
        }
    });

    PlatStartMemory(25, caps.colors != TermColors::Mono);
    VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
    VioSetCurType(&hidden, 0);
    // This one renderer lives through all updates, so each Render can build on what it sent
    // before.
    TermRenderer render(caps);
    render.SetSize(25, 80);
    std::vector<uint8_t> before(PlatScreen().cells, PlatScreen().cells + 25 * 160);
    size_t total = 0, totalBound = 0, totalFull = 0;
    std::printf("terminal type %s, 80x25, UTF-8\n", term);
    std::printf("%-30s %8s %8s %8s %8s\n", "update", "sent", "bound", "full", "naive");
    bool first = true;
    for (const Update& u : kUpdates) {
        u.apply();
        if (std::strstr(u.name, "forced")) render.Invalidate();
        const uint8_t* now = PlatScreen().cells;
        size_t bound = 0;
        // The bound counts a cell if its character or attribute changed, but only its glyph's
        // bytes. Moving the selection bar recolours two rows of 76 ASCII cells, so its bound is
        // 152.
        for (int i = 0; i < 25 * 80; ++i)
            if (first || std::memcmp(&before[i * 2], now + i * 2, 2) != 0 || std::strstr(u.name, "forced"))
                bound += render.GlyphBytes(now[i * 2]).size();
        std::string out;
        render.Render(PlatScreen(), &out);
        // A write may take only part of the output, so it continues from the offset reached; an
        // error drops the rest.
        for (size_t off = 0; off < out.size();) {
            ssize_t n = write(slave, out.data() + off, out.size() - off);
            if (n <= 0) break;
            off += size_t(n);
        }
        // The renderer's full repaint, and a naive one, of the same screen.
        TermRenderer fresh(caps);
        // A new renderer has sent nothing yet, so it must paint the full screen. Its output is
        // only measured, not written.
        fresh.SetSize(25, 80);
        std::string full;
        fresh.Render(PlatScreen(), &full);
        size_t naive = caps.clear.size();
        for (int r = 0; r < 25; ++r) {
            naive += std::string("\x1b[" + std::to_string(r + 1) + ";1H").size();
            for (int c = 0; c < 80; ++c) {
                uint8_t ch = now[(r * 80 + c) * 2], at = now[(r * 80 + c) * 2 + 1];
                int fg = at & 15, bg = at >> 4;
                // PC colours have blue in bit 0 and red in bit 2, ANSI the reverse; bit 3 picks
                // the bright codes from 90 or 100. Attribute 0x1E gives 93;44, a sequence of 8
                // bytes.
                static const int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
                naive += ("\x1b[" + std::to_string((fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7]) + ";" +
                          std::to_string((bg & 8 ? 100 : 40) + kPcToAnsi[bg & 7]) + "m").size();
                naive += render.GlyphBytes(ch).size();
            }
        }
        std::printf("%-30s %8zu %8zu %8zu %8zu\n", u.name, out.size(), bound, full.size(), naive);
        total += out.size();
        totalBound += bound;
        totalFull += full.size();
        // Taken only after the bound is counted, as the starting point for the next update.
        before.assign(now, now + 25 * 160);
        first = false;
    }
    std::printf("%-30s %8zu %8zu %8zu\n", "total", total, totalBound, totalFull);
    // Let the reader take everything before the end.
    for (int i = 0; i < 500 && g_drained < total; ++i) usleep(2000);
    done = true;
    drain.join();
    std::printf("bytes through the pseudo-terminal: %zu\n", size_t(g_drained));
    return 0;
}
