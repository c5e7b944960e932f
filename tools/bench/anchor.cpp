// The benchmark's anchor: draws the frames the benchmark recorded through
// the ncursesw screen library (newterm on a file, one refresh per frame) and
// prints how many bytes each refresh wrote, one number a line.
//
//   benchanchor FRAMES
//   benchanchor --version     the library's name and version ("ncursesw 6.4")
#define _XOPEN_SOURCE_EXTENDED 1
#include <locale.h>
#include <ncursesw/curses.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Cell {
    uint32_t ch;
    int8_t fg, bg;
};
// A frame as the benchmark writes it: rows x cols cells, then the cursor.
struct Tail {
    int16_t curRow, curCol;
    uint8_t curShown;
    uint8_t redraw;   // the key asked for the whole screen to be redrawn
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        // "ncurses 6.4.20221231": the library's name as linked and its version.
        const char* v = curses_version();
        const char* num = std::strchr(v, ' ');
        int major = 0, minor = 0;
        if (num && std::sscanf(num + 1, "%d.%d", &major, &minor) == 2)
            std::printf("ncursesw %d.%d\n", major, minor);
        else
            std::printf("%s\n", v);
        return 0;
    }
    if (argc != 2) return 2;
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    uint32_t head[3] = {};   // rows, columns, frames
    if (std::fread(head, sizeof head, 1, in) != 1) return 1;
    const int kRows = int(head[0]), kCols = int(head[1]);
    const uint32_t n = head[2];
    std::vector<Cell> cells(size_t(kRows) * kCols * n);
    std::vector<Tail> tails(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (std::fread(&cells[size_t(i) * kRows * kCols], sizeof(Cell), size_t(kRows) * kCols, in) !=
                size_t(kRows) * kCols ||
            std::fread(&tails[i], sizeof(Tail), 1, in) != 1)
            return 1;
    }
    std::fclose(in);

    setlocale(LC_ALL, "C.UTF-8");
    setenv("LINES", std::to_string(kRows).c_str(), 1);
    setenv("COLUMNS", std::to_string(kCols).c_str(), 1);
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
    for (uint32_t i = 0; i < n; ++i) {
        const Tail& f = tails[i];
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const Cell& cell = cells[(size_t(i) * kRows + r) * kCols + c];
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
