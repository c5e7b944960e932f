// The benchmark: drives the real program through a pseudo-terminal over a
// fixed scripted session on a 108-planet save, records every byte it writes
// per key, keeps the frame each key leaves (through a terminal emulator),
// replays the same frames through the anchor program (a small program on
// the ncursesw screen library, refresh per frame) and prints, per class of
// key, our bytes, the anchor's bytes and the changed-cell bound.  The same
// session runs at 80x24, 160x50 and 250x60.  On a line throttled to 9600
// baud it times how long the screen takes to settle after keys sent at
// auto-repeat rate.  With valgrind on the PATH it also counts instructions
// per key, to the first frame, for a number stored by Enter, and for the
// file picker opened and closed on directories of 5,000 and 50,000 saves.
//
//   quibbench QUIB ANCHOR [--no-valgrind] [--pickers] [--bytes FILE] [--dump K|all] [--edits] [--picker N] [--slow] [--estimates]
//
// --edits only counts the instructions of each key of a short edit, and
// --picker N those of F2 and Esc on N saves, and --slow only times the
// 9600-baud line.  --estimates prints each key's bytes beside its estimate
// and the changed-cell bound, and ends after the table of the classes.
// QUIB_BENCH_KEEP=1 keeps the temporary directory with the per-key profiles.
//
// The byte and instruction figures are deterministic: each key waits for
// the whole frame it causes before the next is sent, and the instruction
// counts come from the same inputs every run.  The slow-line times are
// measured on the clock and move by a few tens of milliseconds.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/bench/estimate.h"
#include "tools/bench/frame.h"
#include "tools/fixture/fixture.h"

namespace {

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

int ColourIndex(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -1;
}

class Screen {
public:
    Screen(int rows, int cols) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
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
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    void Feed(const std::string& b) { Feed(b.data(), b.size()); }
    void Feed(const char* p, size_t n) {
        if (n) vterm_input_write(vt_, p, n);
        vterm_screen_flush_damage(screen_);
    }
    Frame Snap() const {
        Frame f;
        f.rows = rows_;
        f.cols = cols_;
        f.cells.resize(size_t(rows_) * cols_);
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                VTermScreenCell v{};
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &v);
                const uint32_t ch = v.chars[0] ? v.chars[0] : ' ';
                f.cells[size_t(r) * cols_ + c] = {ch, int8_t(ColourIndex(v.fg, true)),
                                                  int8_t(ColourIndex(v.bg, false))};
            }
        // A blank's foreground does not show, so frames do not depend on
        // it: a blank takes the colour of the text before it (else after
        // it), which is also what lets any renderer go on without a change.
        for (int r = 0; r < rows_; ++r) {
            Cell* row = f.cells.data() + size_t(r) * cols_;
            int8_t fg = 7;
            for (int c = 0; c < cols_; ++c)
                if (row[c].ch != ' ') {
                    fg = row[c].fg;
                    break;
                }
            for (int c = 0; c < cols_; ++c) {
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
    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
    bool shown_ = true;
};

bool SamePicture(const Frame& a, const Frame& b) {
    if (a.rows != b.rows || a.cols != b.cols || a.curShown != b.curShown) return false;
    if (a.curShown && (a.curRow != b.curRow || a.curCol != b.curCol)) return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (!(a.cells[i] == b.cells[i])) return false;
    return true;
}

// The bytes of the cells that differ between two frames: no renderer can
// send less (without the terminal's own moving of cells).
size_t ChangedBound(const Frame& a, const Frame& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (!(a.cells[i] == b.cells[i])) n += Utf8Len(b.cells[i].ch);
    return n;
}

int ChangedRows(const Frame& a, const Frame& b) {
    int n = 0;
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.cols; ++c)
            if (!(a.at(r, c) == b.at(r, c))) {
                ++n;
                break;
            }
    return n;
}

double NowMs() {
    struct timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The program on a pseudo-terminal of rows x cols; baud, when not 0, is the
// line speed its terminal declares (as a serial line's driver does).
class Pty {
public:
    Pty(const std::vector<std::string>& argv, const std::string& dir, int rows, int cols, speed_t baud = 0) {
        struct winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        struct termios tio{};
        struct termios* tp = nullptr;
        if (baud) {   // the modes a new pty has, at that speed
            int m, sl;
            if (openpty(&m, &sl, nullptr, nullptr, nullptr) == 0) {
                tcgetattr(sl, &tio);
                close(m);
                close(sl);
            }
            cfsetospeed(&tio, baud);
            cfsetispeed(&tio, baud);
            tp = &tio;
        }
        pid_ = forkpty(&fd_, nullptr, tp, &ws);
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
            struct rusage ru{};
            bool ended = false;
            for (int i = 0; i < 200 && !ended; ++i) {
                struct pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && read(fd_, buf, sizeof buf) > 0) continue;
                ended = wait4(pid_, nullptr, WNOHANG, &ru) == pid_;
            }
            if (!ended) wait4(pid_, nullptr, 0, &ru);
            if (maxRssKb_) *maxRssKb_ = long(ru.ru_maxrss);
        }
        if (fd_ >= 0) close(fd_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool ok() const { return pid_ > 0; }
    int fd() const { return fd_; }
    // Where the peak memory of the program goes when it has ended (KB).
    void KeepMaxRss(long* kb) { maxRssKb_ = kb; }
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
    long* maxRssKb_ = nullptr;
};

struct Run {
    std::vector<std::string> bytes;   // [0] the first frame, then one per key
    std::vector<Frame> frames;
    long maxRssKb = 0;
};

Run Drive(const std::vector<std::string>& argv, const std::string& dir, const std::vector<Key>& keys,
          int firstMs, int quietMs, bool extraKey, int rows = 24, int cols = 80) {
    Run run;
    Pty pty(argv, dir, rows, cols);
    if (!pty.ok()) return run;
    pty.KeepMaxRss(&run.maxRssKb);
    Screen scr(rows, cols);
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

// A line of 9600 baud: the terminal takes 960 bytes a second of what the
// program writes (its reader is throttled), and its driver says 9600.
class SlowReader {
public:
    SlowReader(Pty* pty, Screen* scr) : pty_(pty), scr_(scr), last_(NowMs()) {}
    // Reads at the line's rate for ms milliseconds.
    void For(double ms) {
        const double until = NowMs() + ms;
        while (NowMs() < until) Step(until - NowMs());
    }
    // Reads until nothing has come for quietMs since the later of the last
    // byte and from; the time the last byte came.
    double UntilQuiet(double quietMs, double from = 0) {
        for (;;) {
            const double since = NowMs() - std::max(lastByte_, from);
            if (lastByte_ > 0 && since >= quietMs) return lastByte_;
            if (lastByte_ == 0 && NowMs() - start_ > 20000) return 0;
            Step(5);
        }
    }
    size_t bytes() const { return bytes_; }

private:
    void Step(double maxWait) {
        const double now = NowMs();
        tokens_ += (now - last_) * kBytesPerMs;
        last_ = now;
        if (tokens_ > kBurst) tokens_ = kBurst;
        if (tokens_ < 1) {
            const double wait = (1 - tokens_) / kBytesPerMs;
            Sleep(wait < maxWait ? wait : maxWait);
            return;
        }
        struct pollfd p{pty_->fd(), POLLIN, 0};
        const int w = int(maxWait < 1 ? 1 : maxWait > 10 ? 10 : maxWait);
        if (poll(&p, 1, w) <= 0) return;
        char buf[64];
        size_t want = size_t(tokens_);
        if (want > sizeof buf) want = sizeof buf;
        const ssize_t n = read(pty_->fd(), buf, want);
        if (n <= 0) return;
        tokens_ -= double(n);
        bytes_ += size_t(n);
        lastByte_ = NowMs();
        scr_->Feed(buf, size_t(n));
    }
    static void Sleep(double ms) {
        if (ms <= 0) return;
        struct timespec t{time_t(ms / 1000), long(std::fmod(ms, 1000.0) * 1e6)};
        nanosleep(&t, nullptr);
    }
    static constexpr double kBytesPerMs = 0.96;
    static constexpr double kBurst = 16;
    Pty* pty_;
    Screen* scr_;
    double last_, start_ = NowMs(), lastByte_ = 0, tokens_ = 0;
    size_t bytes_ = 0;
};

struct SlowResult {
    double settleMs = -1;   // from the last key to the last byte of the screen
    bool exact = false;     // the picture then is the one the keys make
    size_t bytes = 0;
};

// n keys at auto-repeat rate (30 a second) on a 9600-baud line, from the
// first frame fully shown; compared with the frame the same keys leave on
// a fast line.
SlowResult SlowLine(const std::string& quib, const std::string& dir, const Key& key, int n) {
    SlowResult res;
    std::vector<Key> keys(size_t(n), key);
    Run fast = Drive({quib, "BENCH.GAM"}, dir, keys, 2000, 60, false);
    if (fast.frames.empty()) return res;
    Pty pty({quib, "BENCH.GAM"}, dir, 24, 80, B9600);
    if (!pty.ok()) return res;
    Screen scr(24, 80);
    SlowReader line(&pty, &scr);
    line.UntilQuiet(1000);
    const size_t before = line.bytes();
    double lastKey = 0;
    for (int i = 0; i < n; ++i) {
        pty.Send(key.bytes);
        lastKey = NowMs();
        line.For(1000.0 / 30);
    }
    const double lastByte = line.UntilQuiet(1500, lastKey);
    res.settleMs = lastByte > lastKey ? lastByte - lastKey : 0;
    res.exact = SamePicture(scr.Snap(), fast.frames.back());
    res.bytes = line.bytes() - before;
    return res;
}

std::string g_tmp;

bool WriteFrames(const std::string& path, const std::vector<Frame>& frames) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || frames.empty()) return false;
    const uint32_t head[3] = {uint32_t(frames[0].rows), uint32_t(frames[0].cols), uint32_t(frames.size())};
    std::fwrite(head, sizeof head, 1, f);
    for (const Frame& fr : frames) {
        std::fwrite(fr.cells.data(), sizeof(Cell), fr.cells.size(), f);
        const struct {
            int16_t curRow, curCol;
            uint8_t curShown, redraw;
        } tail = {fr.curRow, fr.curCol, fr.curShown, fr.redraw};
        std::fwrite(&tail, sizeof tail, 1, f);
    }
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

// The anchor's library and version, as it reports them ("ncursesw 6.4").
std::string AnchorName(const std::string& anchor) {
    std::string name;
    FILE* p = popen(("'" + anchor + "' --version").c_str(), "r");
    char line[128];
    if (p && std::fgets(line, sizeof line, p)) name = line;
    if (p) pclose(p);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name.empty() ? "anchor" : name;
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
    size_t ours = 0, anchor = 0, bound = 0, estimate = 0, maxOurs = 0;
    unsigned long long instr = 0;
    int instrKeys = 0;
};

// The estimate of the least bytes (EstimateBytes) of each key's frame, the
// terminal left as the estimate leaves it from one key to the next.
std::vector<size_t> Estimates(const Run& run) {
    std::vector<size_t> est;
    EstimateState st;
    for (size_t i = 0; i + 1 < run.frames.size(); ++i) est.push_back(EstimateBytes(run.frames[i], run.frames[i + 1], &st));
    return est;
}

// Per class of key: our bytes, the anchor's, the changed-cell bound, the
// estimate and the instructions; *oneRowScroll the largest one-row scroll
// of the grid and *oneRowEst its estimate.
std::map<std::string, Class> Classify(const std::vector<Key>& keys, const Run& run, const std::vector<size_t>& anc,
                                      const std::vector<size_t>& est, const std::vector<unsigned long long>& instr,
                                      size_t* oneRowScroll, size_t* oneRowEst) {
    std::map<std::string, Class> classes;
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
        c.estimate += est[i];
        if (ours > c.maxOurs) c.maxOurs = ours;
        if ((keys[i].name == "Up" || keys[i].name == "Down") && rows > 4 && ours > *oneRowScroll) {
            *oneRowScroll = ours;
            *oneRowEst = est[i];
        }
        if (i + 1 < instr.size()) {
            c.instr += instr[i + 1];
            ++c.instrKeys;
        }
    }
    return classes;
}

// F2 then Esc on a directory of n saves as a player has them: full-size
// files (sparse, so the directory is quick to make) whose modification
// times are spread over two years, one distinct time each.  The
// instructions of the two keys.
unsigned long long PickerInstructions(const std::string& quib, int n, const FixtureDesc& desc) {
    const std::string dir = g_tmp + "/pick" + std::to_string(n);
    mkdir(dir.c_str(), 0700);
    FixtureWrite(dir + "/BENCH.GAM", desc);
    const time_t newest = 1798675200;   // 2027-01-01 UTC: the spread ends there
    const long span = 2L * 365 * 86400;
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/S%06d.GAM", dir.c_str(), (i * 7919) % 1000003);
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) continue;
        if (ftruncate(fd, NewFileLength) != 0) {
        }
        // Distinct times in a scattered order: i * 7919 mod n is a
        // permutation of 0..n-1 for n not a multiple of 7919.
        const long k = long((uint64_t(i) * 7919u) % uint64_t(n));
        const time_t t = newest - span + time_t(k * (span / n)) + time_t(k % 59);
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        futimens(fd, times);
        close(fd);
    }
    std::vector<Key> keys = {{"F2", "\x1bOQ", ""}, {"Esc", "\x1b", ""}};
    std::vector<unsigned long long> c = Instructions(quib, dir, "BENCH.GAM", keys);
    std::system(("rm -rf '" + dir + "'").c_str());
    return c.size() >= 3 ? c[1] + c[2] : 0;
}

// Enter, a number and Enter on a planet's factories: the instructions of
// the Enter that stores the number.
unsigned long long EnterInstructions(const std::string& quib) {
    const Key right{"Right", "\x1b[C", ""};
    std::vector<Key> keys = {right, right, {"Enter", "\r", ""}, {"1", "1", ""}, {"2", "2", ""},
                             {"3", "3", ""}, {"Enter", "\r", ""}};
    std::vector<unsigned long long> c = Instructions(quib, g_tmp, "BENCH.GAM", keys);
    return c.size() > keys.size() ? c[keys.size()] : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quibbench QUIB ANCHOR [--no-valgrind] [--pickers] [--bytes FILE] [--dump K|all] [--edits] [--picker N] [--slow] [--estimates]\n");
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
    bool valgrind = HaveValgrind(), pickers = false, edits = false, slowOnly = false, estimates = false;
    int pickerOnly = 0;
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
        if (std::strcmp(argv[i], "--edits") == 0) edits = true;
        if (std::strcmp(argv[i], "--slow") == 0) slowOnly = true;
        if (std::strcmp(argv[i], "--estimates") == 0) estimates = true;
        if (std::strcmp(argv[i], "--picker") == 0 && i + 1 < argc) pickerOnly = std::atoi(argv[++i]);
    }
    char tmpl[] = "/tmp/quibbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_tmp = tmpl;
    const FixtureDesc desc = BenchGalaxy();
    if (!FixtureWrite(g_tmp + "/BENCH.GAM", desc)) return 1;

    if (slowOnly) {   // --slow: only the two runs on a 9600-baud line
        for (const auto& [key, n] : {std::pair<Key, int>{{"PgDn", "\x1b[6~", ""}, 10},
                                     std::pair<Key, int>{{"Down", "\x1b[B", ""}, 30}}) {
            const SlowResult r = SlowLine(quib, g_tmp, key, n);
            std::printf("%d %s: %s bytes, settled %.2f s after the last key%s\n", n, key.name.c_str(),
                        Num(r.bytes).c_str(), r.settleMs / 1000, r.exact ? "" : ", WRONG picture");
        }
        std::system(("rm -rf '" + g_tmp + "'").c_str());
        return 0;
    }
    if (pickerOnly > 0) {   // --picker N: only F2 and Esc on N saves (QUIB_BENCH_KEEP keeps the profiles)
        std::printf("F2, Esc on %s saves: %s instructions\n", Num(unsigned(pickerOnly)).c_str(),
                    Num(PickerInstructions(quib, pickerOnly, BenchGalaxy())).c_str());
        if (!std::getenv("QUIB_BENCH_KEEP")) std::system(("rm -rf '" + g_tmp + "'").c_str());
        return 0;
    }
    if (edits) {   // --edits: the instructions of each key of a short edit, for looking into a figure
        const Key right{"Right", "\x1b[C", ""};
        const std::vector<Key> ek = {right, right, {"+", "+", ""}, {"+", "+", ""}, {"-", "-", ""},
                                     {"Enter", "\r", ""}, {"1", "1", ""}, {"2", "2", ""}, {"Enter", "\r", ""}};
        const std::vector<unsigned long long> c = Instructions(quib, g_tmp, "BENCH.GAM", ek);
        for (size_t i = 0; i < c.size(); ++i)
            std::printf("%-8s %12s\n", i ? (i <= ek.size() ? ek[i - 1].name.c_str() : "end") : "start",
                        Num(c[i]).c_str());
        if (std::getenv("QUIB_BENCH_KEEP"))
            std::printf("Kept %s (cg/cg.out.K is key K's profile)\n", g_tmp.c_str());
        else
            std::system(("rm -rf '" + g_tmp + "'").c_str());
        return 0;
    }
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
    const std::string peer = AnchorName(anchor);
    std::vector<size_t> anc = AnchorBytes(anchor, run.frames);
    if (anc.size() != run.frames.size()) {
        std::fprintf(stderr, "quibbench: the anchor program failed\n");
        return 1;
    }
    std::vector<unsigned long long> instr;
    if (valgrind) instr = Instructions(quib, g_tmp, "BENCH.GAM", keys);

    const std::vector<std::string> order = {"vertical move",   "vertical scroll",   "horizontal move", "horizontal scroll",
                                            "edit",            "dialog open/close", "full redraw"};
    size_t oneRowScrollMax = 0, oneRowScrollEst = 0;
    const std::vector<size_t> est = Estimates(run);
    std::map<std::string, Class> classes = Classify(keys, run, anc, est, instr, &oneRowScrollMax, &oneRowScrollEst);
    if (estimates)   // --estimates: per key, ours, the estimate and the bound
        for (size_t i = 0; i < keys.size(); ++i)
            std::printf("%zu %s %zu %zu %zu\n", i + 1, keys[i].name.c_str(), run.bytes[i + 1].size(), est[i],
                        ChangedBound(run.frames[i], run.frames[i + 1]));
    std::printf("Session: %zu keys on 108 planets, 80x24, TERM=xterm-256color, UTF-8; peer: %s\n\n", keys.size(),
                peer.c_str());
    std::printf("%-18s %5s %10s %10s %6s %10s %6s %10s %6s %9s %12s\n", "class", "keys", "ours", peer.c_str(), "ratio",
                "bound", "/bound", "estimate", "/est", "max/key", valgrind ? "instr/key" : "");
    size_t tOurs = 0, tAnc = 0, tBound = 0, tEst = 0;
    unsigned long long navInstr = 0;
    int navKeys = 0;
    for (const std::string& name : order) {
        auto it = classes.find(name);
        if (it == classes.end()) continue;
        const Class& c = it->second;
        tOurs += c.ours;
        tAnc += c.anchor;
        tBound += c.bound;
        tEst += c.estimate;
        std::string in = c.instrKeys ? Num(c.instr / unsigned(c.instrKeys)) : "";
        if (name.find("move") != std::string::npos || name.find("scroll") != std::string::npos) {
            navInstr += c.instr;
            navKeys += c.instrKeys;
        }
        std::printf("%-18s %5d %10s %10s %6.2f %10s %6.2f %10s %6.2f %9s %12s\n", name.c_str(), c.keys,
                    Num(c.ours).c_str(), Num(c.anchor).c_str(), c.anchor ? double(c.ours) / double(c.anchor) : 0.0,
                    Num(c.bound).c_str(), c.bound ? double(c.ours) / double(c.bound) : 0.0,
                    Num(c.estimate).c_str(), c.estimate ? double(c.ours) / double(c.estimate) : 0.0,
                    Num(c.maxOurs).c_str(), in.c_str());
    }
    std::printf("%-18s %5zu %10s %10s %6.2f %10s %6.2f %10s %6.2f\n", "session", keys.size(), Num(tOurs).c_str(),
                Num(tAnc).c_str(), double(tOurs) / double(tAnc), Num(tBound).c_str(),
                double(tOurs) / double(tBound), Num(tEst).c_str(), tEst ? double(tOurs) / double(tEst) : 0.0);
    std::printf("%-18s %5s %10s %10s\n\n", "first frame", "", Num(run.bytes[0].size()).c_str(),
                Num(anc[0]).c_str());
    if (estimates) {   // QUIB_BENCH_KEEP=1 keeps the frames (frames.bin)
        if (std::getenv("QUIB_BENCH_KEEP"))
            std::printf("Kept %s\n", g_tmp.c_str());
        else
            std::system(("rm -rf '" + g_tmp + "'").c_str());
        return 0;
    }

    // The same session on wider screens.
    struct Wide {
        int rows, cols;
        size_t ours = 0, anchor = 0;
    };
    std::vector<Wide> wides = {{50, 160}, {60, 250}};
    std::printf("%-18s %10s %10s %6s\n", "session at", "ours", peer.c_str(), "ratio");
    for (Wide& w : wides) {
        Run wr = Drive({quib, "BENCH.GAM"}, g_tmp, keys, 2000, 60, false, w.rows, w.cols);
        std::vector<size_t> wa = wr.frames.size() == keys.size() + 1 ? AnchorBytes(anchor, wr.frames)
                                                                       : std::vector<size_t>{};
        // QUIB_BENCH_FRAMES=PREFIX keeps the frames of each width, so that two
        // builds of the program can be shown to leave the same pictures.
        if (const char* keep = std::getenv("QUIB_BENCH_FRAMES"))
            WriteFrames(std::string(keep) + "." + std::to_string(w.cols), wr.frames);
        for (size_t i = 1; i < wa.size(); ++i) {
            w.ours += wr.bytes[i].size();
            w.anchor += wa[i];
        }
        char what[32];
        std::snprintf(what, sizeof what, "%dx%d", w.cols, w.rows);
        std::printf("%-18s %10s %10s %6.2f\n", what, Num(w.ours).c_str(), Num(w.anchor).c_str(),
                    w.anchor ? double(w.ours) / double(w.anchor) : 0.0);
    }
    std::printf("\n");

    // Keys at auto-repeat rate on a 9600-baud line.
    const SlowResult slowPages = SlowLine(quib, g_tmp, {"PgDn", "\x1b[6~", ""}, 10);
    const SlowResult slowDowns = SlowLine(quib, g_tmp, {"Down", "\x1b[B", ""}, 30);
    std::printf("At 9600 baud, 30 keys a second: 10 PgDn send %s bytes and settle %.2f s after the last key;\n"
                "30 Downs send %s bytes and settle %.2f s after it.\n\n",
                Num(slowPages.bytes).c_str(), slowPages.settleMs / 1000, Num(slowDowns.bytes).c_str(),
                slowDowns.settleMs / 1000);

    auto goal = [](const char* what, bool met, const std::string& figure) {
        std::printf("  %-52s %-14s %s\n", what, figure.c_str(), met ? "met" : "NOT MET");
    };
    auto seconds = [](const SlowResult& r) {
        char f[32];
        std::snprintf(f, sizeof f, "%.2f s%s", r.settleMs / 1000, r.exact ? "" : " WRONG");
        return std::string(f);
    };
    char fig[64];
    std::printf("Goals\n");
    goal("9600 baud: 10 PgDn settle within 1.5 s, exactly", slowPages.exact && slowPages.settleMs >= 0 &&
                                                               slowPages.settleMs <= 1500, seconds(slowPages));
    goal("9600 baud: 30 Downs settle within 1.0 s, exactly", slowDowns.exact && slowDowns.settleMs >= 0 &&
                                                                slowDowns.settleMs <= 1000, seconds(slowDowns));
    for (const Wide& w : wides) {
        std::snprintf(fig, sizeof fig, "%.2f", w.anchor ? double(w.ours) / double(w.anchor) : 0.0);
        std::string what = "session at " + std::to_string(w.cols) + "x" + std::to_string(w.rows) +
                           " at most 0.8 x " + peer;
        goal(what.c_str(), w.anchor && double(w.ours) <= 0.8 * double(w.anchor), fig);
    }
    std::snprintf(fig, sizeof fig, "%.2f", tEst ? double(tOurs) / double(tEst) : 0.0);
    goal("80x24 session at most 1.05 x the estimate", tEst && double(tOurs) <= 1.05 * double(tEst), fig);
    std::snprintf(fig, sizeof fig, "%s (est %s)", Num(oneRowScrollMax).c_str(), Num(oneRowScrollEst).c_str());
    goal("a one-row grid scroll at most 170 bytes", oneRowScrollMax <= 170, fig);
    if (valgrind && pickers) {
        for (int n : {5000, 50000}) {
            unsigned long long v = PickerInstructions(quib, n, desc);
            std::string what = "F2, Esc on " + Num(unsigned(n)) + " saves: at most " + (n == 5000 ? "10 M" : "100 M");
            goal(what.c_str(), v && v <= (n == 5000 ? 10000000ull : 100000000ull), Num(v));
        }
    }
    if (valgrind) {
        unsigned long long plusMinus = 0;
        for (size_t i = 0; i < keys.size() && i + 1 < instr.size(); ++i)
            if (keys[i].name == "+" || keys[i].name == "-") plusMinus = std::max(plusMinus, instr[i + 1]);
        goal("+ and - at most 100,000 instructions (largest)", plusMinus && plusMinus <= 100000, Num(plusMinus));
        const unsigned long long enter = EnterInstructions(quib);
        goal("Enter storing a number at most 150,000 instructions", enter && enter <= 150000, Num(enter));
        goal("first frame at most 1,000,000 instructions", !instr.empty() && instr[0] <= 1000000,
             instr.empty() ? "?" : Num(instr[0]));
    } else {
        std::printf("  (valgrind not installed: no instruction counts)\n");
    }
    std::printf("Kept\n");
    std::snprintf(fig, sizeof fig, "%.2f", double(tOurs) / double(tAnc));
    goal(("80x24 session at most 0.8 x " + peer).c_str(), double(tOurs) <= 0.8 * double(tAnc), fig);
    if (valgrind && navKeys)
        goal("at most 40,000 instructions per navigation key", navInstr / unsigned(navKeys) <= 40000,
             Num(navInstr / unsigned(navKeys)));
    std::snprintf(fig, sizeof fig, "%.2f MB", double(run.maxRssKb) / 1024);
    goal("peak memory (RSS) under 4 MB", run.maxRssKb > 0 && run.maxRssKb < 4096, fig);
    if (std::getenv("QUIB_BENCH_KEEP"))   // the per-key callgrind dumps, to look into a figure
        std::printf("\nKept %s (cg/cg.out.K is key K's profile)\n", g_tmp.c_str());
    else
        std::system(("rm -rf '" + g_tmp + "'").c_str());
    return 0;
}
