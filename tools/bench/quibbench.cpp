// The benchmark: drives the real program through a pseudo-terminal over a
// fixed scripted session on a 108-planet save, records every byte it writes
// per key, keeps the frame each key leaves (through a terminal emulator),
// replays the same frames through the anchor program (a small screen-library
// program, refresh per frame) and prints, per class of key, our bytes, the
// anchor's bytes and the changed-cell bound.  With valgrind on the PATH it
// also counts instructions per key and to the first frame, and for the file
// picker on directories of 5,000 and 50,000 saves.
//
//   quibbench QUIB ANCHOR [--no-valgrind] [--pickers] [--bytes FILE] [--dump K|all]
//
// QUIB_BENCH_KEEP=1 keeps the temporary directory with the per-key profiles.
//
// Every figure is deterministic: each key waits for the whole frame it
// causes before the next is sent, and the instruction counts come from the
// same inputs every run.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "tools/fixture/fixture.h"

namespace {

constexpr int kRows = 24, kCols = 80;

struct Key {
    std::string name;
    std::string bytes;
    std::string cls;   // "" = by what the frame shows (a move or a scroll)
};

// The session: moves and pages down and up the 108 rows, Home and End,
// across the columns and back, edits by + and -, one sort, the help opened,
// a page read and closed, and a redraw.
std::vector<Key> Session() {
    const Key up{"Up", "\x1b[A", ""}, down{"Down", "\x1b[B", ""};
    const Key right{"Right", "\x1b[C", ""}, left{"Left", "\x1b[D", ""};
    const Key pgdn{"PgDn", "\x1b[6~", ""}, pgup{"PgUp", "\x1b[5~", ""};
    const Key home{"Home", "\x1b[H", ""}, end{"End", "\x1b[F", ""};
    const Key plus{"+", "+", "edit"}, minus{"-", "-", "edit"};
    std::vector<Key> s;
    auto times = [&](const Key& k, int n) {
        for (int i = 0; i < n; ++i) s.push_back(k);
    };
    times(down, 40);
    times(up, 30);
    times(pgdn, 4);
    times(pgup, 2);
    s.push_back(end);
    times(up, 10);
    s.push_back(home);
    times(down, 10);
    times(right, 30);
    times(left, 20);
    times(plus, 3);
    times(minus, 3);
    s.push_back({"Alt-S", "\x1bs", "edit"});
    times(down, 12);
    times(up, 12);
    s.push_back({"F1", "\x1bOP", "dialog open/close"});
    s.push_back({"2", "2", "dialog open/close"});
    s.push_back({"Esc", "\x1b", "dialog open/close"});
    s.push_back({"Esc", "\x1b", "dialog open/close"});
    s.push_back({"Ctrl-R", "\x12", "full redraw"});
    times(right, 5);
    times(down, 5);
    times(left, 5);
    times(up, 5);
    return s;
}

// 108 planets: the demo galaxy and 60 more made from it.
FixtureDesc BenchGalaxy() {
    FixtureDesc d = FixtureDemo();
    for (size_t i = 48; i < 108; ++i) {
        FixturePlanet p = d.planets[i % 48];
        p.name = p.name.substr(0, 6) + " " + std::to_string(i / 48 + 1);
        for (auto& w : p.words)
            if (w.first == PlPopulation || w.first == PlFactories) w.second = uint16_t(w.second + i % 7);
        d.planets.push_back(p);
    }
    return d;
}

struct Cell {
    uint32_t ch;
    int8_t fg, bg;
    bool operator==(const Cell& o) const { return ch == o.ch && fg == o.fg && bg == o.bg; }
};
struct Frame {
    Cell cells[kRows * kCols];
    int16_t curRow, curCol;
    uint8_t curShown;
    uint8_t redraw;   // the key asked for the whole screen to be redrawn
};

int ColourIndex(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -1;
}

class Screen {
public:
    Screen() {
        vt_ = vterm_new(kRows, kCols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks cb = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
                if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Screen*>(user)->shown_ = val->boolean;
                return 1;
            };
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &cb, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~Screen() { vterm_free(vt_); }
    void Feed(const std::string& b) {
        if (!b.empty()) vterm_input_write(vt_, b.data(), b.size());
        vterm_screen_flush_damage(screen_);
    }
    Frame Snap() const {
        Frame f{};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                VTermScreenCell v{};
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &v);
                const uint32_t ch = v.chars[0] ? v.chars[0] : ' ';
                f.cells[r * kCols + c] = {ch, int8_t(ColourIndex(v.fg, true)), int8_t(ColourIndex(v.bg, false))};
            }
        // A blank's foreground does not show, so frames do not depend on
        // it: a blank takes the colour of the text before it (else after
        // it), which is also what lets any renderer go on without a change.
        for (int r = 0; r < kRows; ++r) {
            Cell* row = f.cells + r * kCols;
            int8_t fg = 7;
            for (int c = 0; c < kCols; ++c)
                if (row[c].ch != ' ') {
                    fg = row[c].fg;
                    break;
                }
            for (int c = 0; c < kCols; ++c) {
                if (row[c].ch == ' ')
                    row[c].fg = fg;
                else
                    fg = row[c].fg;
            }
        }
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        f.curRow = int16_t(p.row);
        f.curCol = int16_t(p.col);
        f.curShown = shown_;
        return f;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    bool shown_ = true;
};

size_t Utf8Len(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// The bytes of the cells that differ between two frames: no renderer can
// send less (without the terminal's own moving of cells).
size_t ChangedBound(const Frame& a, const Frame& b) {
    size_t n = 0;
    for (int i = 0; i < kRows * kCols; ++i)
        if (!(a.cells[i] == b.cells[i])) n += Utf8Len(b.cells[i].ch);
    return n;
}

int ChangedRows(const Frame& a, const Frame& b) {
    int n = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (!(a.cells[r * kCols + c] == b.cells[r * kCols + c])) {
                ++n;
                break;
            }
    return n;
}

// The program on a pseudo-terminal.
class Pty {
public:
    Pty(const std::vector<std::string>& argv, const std::string& dir) {
        struct winsize ws{};
        ws.ws_row = kRows;
        ws.ws_col = kCols;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("NO_COLOR");
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Pty() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Drain so the child is never blocked on a full pty while ending.
            char buf[4096];
            for (int i = 0; i < 200; ++i) {
                struct pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && read(fd_, buf, sizeof buf) > 0) continue;
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
            }
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return pid_ > 0; }
    void Send(const std::string& b) {
        if (write(fd_, b.data(), b.size()) < 0) {
        }
    }
    // Everything the program writes until it has been quiet for quietMs,
    // waiting up to firstMs for the first byte.
    std::string Collect(int firstMs, int quietMs) {
        std::string got;
        int wait = firstMs;
        char buf[65536];
        for (;;) {
            struct pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, wait) <= 0) break;
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
            wait = quietMs;
        }
        return got;
    }

private:
    int fd_ = -1;
    pid_t pid_ = -1;
};

struct Run {
    std::vector<std::string> bytes;   // [0] the first frame, then one per key
    std::vector<Frame> frames;
};

Run Drive(const std::vector<std::string>& argv, const std::string& dir, const std::vector<Key>& keys,
          int firstMs, int quietMs, bool extraKey) {
    Run run;
    Pty pty(argv, dir);
    if (!pty.ok()) return run;
    Screen scr;
    std::string first = pty.Collect(firstMs * 20, quietMs * 4);
    run.bytes.push_back(first);
    scr.Feed(first);
    run.frames.push_back(scr.Snap());
    for (const Key& k : keys) {
        pty.Send(k.bytes);
        std::string b = pty.Collect(firstMs, quietMs);
        run.bytes.push_back(b);
        scr.Feed(b);
        run.frames.push_back(scr.Snap());
        run.frames.back().redraw = k.cls == "full redraw";
    }
    if (extraKey) {   // ends the last key's interval in the instruction counts
        pty.Send("\x12");
        pty.Collect(firstMs, quietMs);
    }
    return run;
}

std::string g_tmp;

bool WriteFrames(const std::string& path, const std::vector<Frame>& frames) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t n = uint32_t(frames.size());
    std::fwrite(&n, sizeof n, 1, f);
    for (const Frame& fr : frames) std::fwrite(&fr, sizeof fr, 1, f);
    return std::fclose(f) == 0;
}

std::vector<size_t> AnchorBytes(const std::string& anchor, const std::vector<Frame>& frames) {
    std::vector<size_t> out;
    const std::string in = g_tmp + "/frames.bin", res = g_tmp + "/anchor.txt";
    if (!WriteFrames(in, frames)) return out;
    std::string cmd = "'" + anchor + "' '" + in + "' > '" + res + "'";
    if (std::system(cmd.c_str()) != 0) return out;
    FILE* f = std::fopen(res.c_str(), "r");
    unsigned long v;
    while (f && std::fscanf(f, "%lu", &v) == 1) out.push_back(v);
    if (f) std::fclose(f);
    return out;
}

bool HaveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// Instructions between the returns of successive key reads: [0] start-up to
// the first key read (the first frame and the reading of the first key).
std::vector<unsigned long long> Instructions(const std::string& quib, const std::string& dir,
                                             const std::string& file, const std::vector<Key>& keys) {
    std::vector<unsigned long long> counts;
    const std::string out = g_tmp + "/cg";
    mkdir(out.c_str(), 0700);
    std::system(("rm -f '" + out + "'/cg.*").c_str());
    std::vector<std::string> argv = {"valgrind", "--tool=callgrind", "--dump-after=ConReadKey*",
                                     "--dump-instr=no", "--compress-strings=no",
                                     "--callgrind-out-file=" + out + "/cg.out", quib, file};
    // quib is started with valgrind's own messages kept off the pty.
    argv.insert(argv.begin() + 1, "--log-file=" + out + "/log");
    Drive(argv, dir, keys, 20000, 400, true);
    for (int part = 1;; ++part) {
        FILE* f = std::fopen((out + "/cg.out." + std::to_string(part)).c_str(), "r");
        if (!f) break;
        char line[512];
        unsigned long long total = 0;
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "summary:", 8) == 0 || std::strncmp(line, "totals:", 7) == 0)
                total = std::strtoull(std::strchr(line, ':') + 1, nullptr, 10);
        }
        std::fclose(f);
        counts.push_back(total);
    }
    return counts;
}

std::string Num(unsigned long long v) {
    std::string s = std::to_string(v);
    for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(size_t(i), ",");
    return s;
}

struct Class {
    int keys = 0;
    size_t ours = 0, anchor = 0, bound = 0, maxOurs = 0;
    unsigned long long instr = 0;
    int instrKeys = 0;
};

// F2 on a directory of n saves: the instructions of the key that opens it.
unsigned long long PickerInstructions(const std::string& quib, int n, const FixtureDesc& desc) {
    const std::string dir = g_tmp + "/pick" + std::to_string(n);
    mkdir(dir.c_str(), 0700);
    FixtureWrite(dir + "/BENCH.GAM", desc);
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/S%06d.GAM", dir.c_str(), (i * 7919) % 1000003);
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) close(fd);
    }
    std::vector<Key> keys = {{"F2", "\x1bOQ", ""}};
    std::vector<unsigned long long> c = Instructions(quib, dir, "BENCH.GAM", keys);
    std::system(("rm -rf '" + dir + "'").c_str());
    return c.size() >= 2 ? c[1] : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quibbench QUIB ANCHOR [--no-valgrind] [--pickers] [--bytes FILE] [--dump K|all]\n");
        return 2;
    }
    char* q = realpath(argv[1], nullptr);
    char* a = realpath(argv[2], nullptr);
    if (!q || !a) {
        std::fprintf(stderr, "quibbench: %s not found\n", q ? argv[2] : argv[1]);
        return 2;
    }
    const std::string quib = q, anchor = a;
    std::free(q);
    std::free(a);
    bool valgrind = HaveValgrind(), pickers = false;
    int dump = -1;   // --dump K: the bytes key K sent, for looking into a figure
    const char* bytesFile = nullptr;   // --bytes FILE: every byte sent, key by key
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bytes") == 0 && i + 1 < argc) bytesFile = argv[++i];
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
            ++i;
            dump = std::strcmp(argv[i], "all") == 0 ? -2 : std::atoi(argv[i]);
        }
        if (std::strcmp(argv[i], "--no-valgrind") == 0) valgrind = false;
        if (std::strcmp(argv[i], "--pickers") == 0) pickers = true;
    }
    char tmpl[] = "/tmp/quibbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_tmp = tmpl;
    const FixtureDesc desc = BenchGalaxy();
    if (!FixtureWrite(g_tmp + "/BENCH.GAM", desc)) return 1;

    const std::vector<Key> keys = Session();
    Run run = Drive({quib, "BENCH.GAM"}, g_tmp, keys, 2000, 60, false);
    if (run.frames.size() != keys.size() + 1) {
        std::fprintf(stderr, "quibbench: the program did not run\n");
        return 1;
    }
    if (dump == -2)   // --dump all: the bytes of each key
        for (size_t i = 1; i < run.bytes.size(); ++i)
            std::printf("%zu %s %zu\n", i, keys[i - 1].name.c_str(), run.bytes[i].size());
    if (dump >= 0 && size_t(dump) < run.bytes.size()) {
        for (unsigned char ch : run.bytes[size_t(dump)]) {
            if (ch == 0x1b) std::printf("\\e");
            else if (ch < 0x20 || ch == 0x7f) std::printf("\\x%02x", ch);
            else std::putchar(ch);
        }
        std::printf("\n");
    }
    if (bytesFile) {   // to show that a change of the renderer sends the same bytes
        FILE* f = std::fopen(bytesFile, "wb");
        for (size_t i = 0; f && i < run.bytes.size(); ++i)
            std::fprintf(f, "== %s\n%s\n", i ? keys[i - 1].name.c_str() : "start", run.bytes[i].c_str());
        if (!f || std::fclose(f) != 0) std::fprintf(stderr, "quibbench: cannot write %s\n", bytesFile);
    }
    std::vector<size_t> anc = AnchorBytes(anchor, run.frames);
    if (anc.size() != run.frames.size()) {
        std::fprintf(stderr, "quibbench: the anchor program failed\n");
        return 1;
    }
    std::vector<unsigned long long> instr;
    if (valgrind) instr = Instructions(quib, g_tmp, "BENCH.GAM", keys);

    std::map<std::string, Class> classes;
    std::vector<std::string> order = {"vertical move",   "vertical scroll", "horizontal move", "horizontal scroll",
                                      "edit",            "dialog open/close", "full redraw"};
    size_t oneRowScrollMax = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Frame& a = run.frames[i];
        const Frame& b = run.frames[i + 1];
        std::string cls = keys[i].cls;
        const int rows = ChangedRows(a, b);
        if (cls.empty()) {
            const bool vertical = keys[i].name == "Up" || keys[i].name == "Down" || keys[i].name == "PgUp" ||
                                  keys[i].name == "PgDn" || keys[i].name == "Home" || keys[i].name == "End";
            cls = std::string(vertical ? "vertical " : "horizontal ") + (rows > 4 ? "scroll" : "move");
        }
        Class& c = classes[cls];
        ++c.keys;
        const size_t ours = run.bytes[i + 1].size();
        c.ours += ours;
        c.anchor += anc[i + 1];
        c.bound += ChangedBound(a, b);
        if (ours > c.maxOurs) c.maxOurs = ours;
        if ((keys[i].name == "Up" || keys[i].name == "Down") && rows > 4 && ours > oneRowScrollMax)
            oneRowScrollMax = ours;
        if (i + 1 < instr.size()) {
            c.instr += instr[i + 1];
            ++c.instrKeys;
        }
    }
    std::printf("Session: %zu keys on 108 planets, 80x24, TERM=xterm-256color, UTF-8\n\n", keys.size());
    std::printf("%-18s %5s %10s %10s %6s %10s %6s %9s %12s\n", "class", "keys", "ours", "anchor", "ratio",
                "bound", "/bound", "max/key", valgrind ? "instr/key" : "");
    size_t tOurs = 0, tAnc = 0, tBound = 0;
    unsigned long long navInstr = 0;
    int navKeys = 0;
    for (const std::string& name : order) {
        auto it = classes.find(name);
        if (it == classes.end()) continue;
        const Class& c = it->second;
        tOurs += c.ours;
        tAnc += c.anchor;
        tBound += c.bound;
        std::string in = c.instrKeys ? Num(c.instr / unsigned(c.instrKeys)) : "";
        if (name.find("move") != std::string::npos || name.find("scroll") != std::string::npos) {
            navInstr += c.instr;
            navKeys += c.instrKeys;
        }
        std::printf("%-18s %5d %10s %10s %6.2f %10s %6.2f %9s %12s\n", name.c_str(), c.keys, Num(c.ours).c_str(),
                    Num(c.anchor).c_str(), c.anchor ? double(c.ours) / double(c.anchor) : 0.0,
                    Num(c.bound).c_str(), c.bound ? double(c.ours) / double(c.bound) : 0.0,
                    Num(c.maxOurs).c_str(), in.c_str());
    }
    std::printf("%-18s %5zu %10s %10s %6.2f %10s %6.2f\n", "session", keys.size(), Num(tOurs).c_str(),
                Num(tAnc).c_str(), double(tOurs) / double(tAnc), Num(tBound).c_str(),
                double(tOurs) / double(tBound));
    std::printf("%-18s %5s %10s %10s\n\n", "first frame", "", Num(run.bytes[0].size()).c_str(),
                Num(anc[0]).c_str());

    auto goal = [](const char* what, bool met, const std::string& figure) {
        std::printf("  %-44s %-14s %s\n", what, figure.c_str(), met ? "met" : "NOT MET");
    };
    std::printf("Goals\n");
    char fig[64];
    std::snprintf(fig, sizeof fig, "%.2f", double(tOurs) / double(tAnc));
    goal("session bytes at most 0.8 x the anchor's", double(tOurs) <= 0.8 * double(tAnc), fig);
    goal("a one-row grid scroll at most 250 bytes", oneRowScrollMax <= 250, Num(oneRowScrollMax));
    if (valgrind && navKeys) {
        goal("at most 40,000 instructions per navigation key", navInstr / unsigned(navKeys) <= 40000,
             Num(navInstr / unsigned(navKeys)));
        goal("first frame at most 2,000,000 instructions", !instr.empty() && instr[0] <= 2000000,
             instr.empty() ? "?" : Num(instr[0]));
    } else {
        std::printf("  (valgrind not installed: no instruction counts)\n");
    }
    if (valgrind && pickers) {
        for (int n : {5000, 50000}) {
            unsigned long long v = PickerInstructions(quib, n, desc);
            std::string what = "F2 on " + Num(unsigned(n)) + " saves" + (n == 5000 ? ": at most 10 M" : " (figure)");
            goal(what.c_str(), n != 5000 || v <= 10000000ull, Num(v));
        }
    }
    if (std::getenv("QUIB_BENCH_KEEP"))   // the per-key callgrind dumps, to look into a figure
        std::printf("\nKept %s (cg/cg.out.K is key K's profile)\n", g_tmp.c_str());
    else
        std::system(("rm -rf '" + g_tmp + "'").c_str());
    return 0;
}
