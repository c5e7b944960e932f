// The benchmark's anchor: draws the frames the benchmark recorded through
// the ncursesw screen library (newterm on a file, one refresh per frame) and
// prints how many bytes each refresh wrote, one number a line.
//
//   benchanchor FRAMES
#define _XOPEN_SOURCE_EXTENDED 1
#include <locale.h>
#include <ncursesw/curses.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRows = 24, kCols = 80;

struct Cell {
    uint32_t ch;
    int8_t fg, bg;
};
struct Frame {
    Cell cells[kRows * kCols];
    int16_t curRow, curCol;
    uint8_t curShown;
    uint8_t redraw;   // the key asked for the whole screen to be redrawn
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    uint32_t n = 0;
    if (std::fread(&n, sizeof n, 1, in) != 1) return 1;
    std::vector<Frame> frames(n);
    if (n && std::fread(frames.data(), sizeof(Frame), n, in) != n) return 1;
    std::fclose(in);

    setlocale(LC_ALL, "C.UTF-8");
    setenv("LINES", "24", 1);
    setenv("COLUMNS", "80", 1);
    char path[] = "/tmp/benchanchor-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 1;
    unlink(path);
    FILE* out = fdopen(fd, "w");
    FILE* devnull = std::fopen("/dev/null", "r");
    SCREEN* scr = newterm("xterm-256color", out, devnull);
    if (!scr) return 1;
    start_color();
    use_default_colors();
    std::vector<short> pairOf(17 * 17, 0);
    short nextPair = 1;
    long last = 0;
    for (const Frame& f : frames) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const Cell& cell = f.cells[r * kCols + c];
                const int key = (cell.fg + 1) * 17 + (cell.bg + 1);
                if (!pairOf[key]) {
                    init_pair(nextPair, cell.fg, cell.bg);
                    pairOf[key] = nextPair++;
                }
                wchar_t wc[2] = {wchar_t(cell.ch), 0};
                cchar_t cc;
                setcchar(&cc, wc, A_NORMAL, pairOf[key], nullptr);
                // The bottom-right cell would scroll a terminal that wraps at once.
                if (r == kRows - 1 && c == kCols - 1)
                    mvins_wch(r, c, &cc);
                else
                    mvadd_wch(r, c, &cc);
            }
        curs_set(f.curShown ? 1 : 0);
        move(f.curRow, f.curCol);
        if (f.redraw) clearok(curscr, TRUE);
        refresh();
        std::fflush(out);
        struct stat st;
        fstat(fd, &st);
        std::printf("%ld\n", long(st.st_size) - last);
        last = long(st.st_size);
    }
    endwin();
    delscreen(scr);
    return 0;
}
