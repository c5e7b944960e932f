// The terminal backend through a real pseudo-terminal: the program's screen
// as a terminal emulator shows it after each update and after resizes, keys
// decoded from what the terminal sends, and the terminal given back after
// PlatExit, exit(), SIGTERM and SIGSEGV.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/term/rawtty.h"
#include "platform/vio.h"
#include "tests/platform/vt.h"

namespace {

// What the child shares with the parent: its model before each key read,
// and the keys it read.
struct Shared {
    int step;   // models published so far
    ScreenModel model;
    int keys;
    KeyPair key[32];
    char error[200];
    uint16_t startRows;   // the model's rows at start
    uint16_t set28;       // what a mode set to 28 rows returned
};

Shared* g_shared = nullptr;

void Publish() {
    std::memcpy(&g_shared->model, &PlatScreen(), sizeof(ScreenModel));
    __atomic_add_fetch(&g_shared->step, 1, __ATOMIC_SEQ_CST);
}

void Text(uint16_t row, uint16_t col, const char* s, uint8_t attr) {
    VioWrtCharStrAtt(s, uint16_t(std::strlen(s)), row, col, &attr, 0);
}

// The program in the child: a few screens, one key read after each; 'q'
// ends through PlatExit, 'x' through exit(), 's' by a fault; after 'w' the
// next key is awaited with the key-ready test.
[[noreturn]] void ChildProgram() {
    std::string error;
    PlatSetBackend(PlatBackendKind::None);   // the test process may have run the memory one
    if (getenv("QUIB_TEST_NO_MOUSE")) PlatAllowMouse(false);
    if (!PlatStartTerminal(&error)) {
        std::snprintf(g_shared->error, sizeof g_shared->error, "%s", error.c_str());
        _exit(50);
    }
    g_shared->startRows = PlatScreen().rows;
    VIOMODEINFO mode;
    VioGetMode(&mode, 0);
    mode.row = 28;
    g_shared->set28 = VioSetMode(&mode, 0);
    mode.row = g_shared->startRows;
    VioSetMode(&mode, 0);
    const uint8_t blue[2] = {' ', 0x1E};
    bool pollNext = false;
    for (unsigned n = 0;; ++n) {
        switch (n % 4) {
        case 0:
            VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blue, 0);
            for (uint16_t r = 0; r < 25; ++r) {
                char line[81];
                for (int c = 0; c < 80; ++c) line[c] = char((r * 80 + c + n) & 0xFF);
                uint8_t a = uint8_t(r * 11 + n);
                VioWrtCharStrAtt(line, 80, r, 0, &a, 0);
            }
            break;
        case 1: {
            const uint8_t fill[2] = {' ', 0x17};
            VioScrollLf(3, 16, 17, 78, 9, fill, 0);
            Text(10, 30, "\x1b[2J\x07 shown, not obeyed", 0x4F);
            break;
        }
        case 2: {
            VIOCURSORINFO c{6, 7, 1, 0};
            VioSetCurType(&c, 0);
            VioSetCurPos(12, 40, 0);
            Text(12, 30, "cursor ->", 0x70);
            break;
        }
        case 3: {
            VIOCURSORINFO c{6, 7, 1, 0xFFFF};
            VioSetCurType(&c, 0);
            const uint8_t cell[2] = {0xB1, 0x0A};
            VioWrtNCell(cell, 500, 20, 0, 0);
            break;
        }
        }
        Publish();
        if (pollNext) {   // wait through the key-ready test instead of the reader
            while (!ConKeyWaiting()) DosSleep(2);
            pollNext = false;
        }
        KeyPair k{};
        ConReadKey(&k);
        if (k.ch == 'w') pollNext = true;
        int i = g_shared->keys;
        if (i < 32) g_shared->key[i] = k;
        __atomic_store_n(&g_shared->keys, i + 1, __ATOMIC_SEQ_CST);
        if (k.ch == 'q') PlatExit(0);
        if (k.ch == 'x') std::exit(3);
        if (k.ch == 's') {
            // A real fault (a page that may not be touched), not one the
            // sanitizers would report first.
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        }
    }
}

class PtyRun {
public:
    // baud, when not 0, is the line speed the terminal declares (as a serial
    // line's driver does); the parent then reads only as fast as such a line
    // carries (ten bits a byte).
    PtyRun(const char* term, bool noColor, uint16_t rows = 25, uint16_t cols = 80, int baud = 0)
        : bytesPerMs_(baud / 10000.0) {
        g_shared = static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (g_shared) Shared{};
        struct winsize ws{rows, cols, 0, 0};
        struct termios tio{};
        if (baud) {   // the modes a new pty has, at that speed
            const speed_t speed = baud == 9600 ? B9600 : B19200;
            int m, sl;
            if (openpty(&m, &sl, nullptr, nullptr, nullptr) == 0) {
                tcgetattr(sl, &tio);
                close(m);
                close(sl);
            }
            cfsetospeed(&tio, speed);
            cfsetispeed(&tio, speed);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = forkpty(&master_, nullptr, baud ? &tio : nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            if (noColor) setenv("NO_COLOR", "1", 1);
            else unsetenv("NO_COLOR");
            ChildProgram();
        }
    }
    ~PtyRun() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        munmap(g_shared, sizeof(Shared));
    }

    // Reads what the child sent for up to ms milliseconds; false at its end.
    // On a slow line, no more than the line has carried since the last read.
    bool Read(Vt& vt, int ms) {
        size_t want = 8192;
        if (bytesPerMs_ > 0) {
            const double now = NowMs();
            if (lastRead_ == 0) lastRead_ = now;
            credit_ += (now - lastRead_) * bytesPerMs_;
            lastRead_ = now;
            // In pieces of some 20 ms of the line, not byte by byte.
            if (credit_ > 64) credit_ = 64;
            if (credit_ < 32) {
                const double wait = (32 - credit_) / bytesPerMs_;
                struct timespec t{0, long((wait < ms ? wait : ms) * 1e6)};
                nanosleep(&t, nullptr);
                return true;
            }
            want = size_t(credit_);
        }
        struct pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[8192];
        ssize_t n = read(master_, buf, want);
        if (n > 0) credit_ -= double(n);
        if (n <= 0) return false;
        vt.Feed(std::string(buf, size_t(n)));
        return true;
    }

    // Reads what the child sends for ms milliseconds.
    void ReadFor(Vt& vt, double ms) {
        const double until = NowMs() + ms;
        while (NowMs() < until && Read(vt, 5)) {
        }
    }

    // Feeds the emulator until cond holds (up to a generous bound).
    bool WaitFor(Vt& vt, const std::function<bool()>& cond) {
        for (const double until = NowMs() + 20000; NowMs() < until;) {
            if (cond()) return true;
            if (!Read(vt, 10)) return cond();
        }
        return cond();
    }

    bool MatchesModel(Vt& vt, int step, TermColors colors, std::string* why) {
        bool ok = WaitFor(vt, [&] {
            if (__atomic_load_n(&g_shared->step, __ATOMIC_SEQ_CST) < step) return false;
            *why = CompareWithModel(vt, g_shared->model, colors, TermGlyphs::Utf8);
            return why->empty();
        });
        if (__atomic_load_n(&g_shared->step, __ATOMIC_SEQ_CST) < step) *why = "child did not get there";
        return ok;
    }

    void Send(const char* bytes) { ASSERT_EQ(write(master_, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes))); }

    // Waits for the child's end; its status, 128 + signal when killed.
    int Wait(Vt& vt) {
        while (Read(vt, 100)) {
            int ws;
            if (waitpid(pid_, &ws, WNOHANG) == pid_) {
                reaped_ = true;
                while (Read(vt, 50)) {
                }
                return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
            }
        }
        int ws = 0;
        waitpid(pid_, &ws, 0);
        reaped_ = true;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }

    // The terminal mode as the child left it.
    bool Cooked() { return TtyModesCooked(master_); }

    int master() const { return master_; }
    pid_t pid() const { return pid_; }

    static double NowMs() {
        struct timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }

private:
    double bytesPerMs_ = 0, credit_ = 0, lastRead_ = 0;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

void ExpectGivenBack(PtyRun& run, Vt& vt) {
    EXPECT_FALSE(vt.altScreen()) << "still on the alternate screen";
    EXPECT_TRUE(vt.cursorVisible()) << "cursor left hidden";
    EXPECT_TRUE(run.Cooked()) << "terminal left in raw mode";
    EXPECT_EQ(vt.mouse(), 0) << "mouse reports left on";
    // The shell's screen is back: the program's cells are gone.
    EXPECT_EQ(vt.Cell(0, 0).chars[0], 0u);
    // Alt came as an Esc prefix while the program ran; the user's own
    // setting of that mode is back, whichever it was.
    EXPECT_FALSE(vt.MetaSendsEscape(false));
    EXPECT_TRUE(vt.MetaSendsEscape(true)) << "meta-sends-escape not given back as found";
}

}  // namespace

TEST(Pty, EveryUpdateAndResizeReachesTheTerminal) {
    PtyRun run("xterm-256color", false);
    Vt vt(25, 80);
    std::string why;
    ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Sixteen, &why)) << why << g_shared->error;
    EXPECT_TRUE(vt.altScreen());
    EXPECT_TRUE(vt.MetaSendsEscape(false)) << "Alt would not arrive as an Esc prefix";
    for (int step = 2; step <= 5; ++step) {
        run.Send("n");
        EXPECT_TRUE(run.MatchesModel(vt, step, TermColors::Sixteen, &why)) << "step " << step << ": " << why;
    }
    // Smaller than the screen, tiny, and back: clipped repaints from the model.
    for (auto sz : {std::pair<int, int>{5, 10}, {24, 60}, {30, 100}, {25, 80}}) {
        struct winsize ws{uint16_t(sz.first), uint16_t(sz.second), 0, 0};
        vt.Resize(sz.first, sz.second);
        vt.Feed("\x1b[H\x1b[2J");   // what the terminal showed is gone: only a repaint brings it back
        ASSERT_EQ(ioctl(run.master(), TIOCSWINSZ, &ws), 0);
        EXPECT_TRUE(run.MatchesModel(vt, 5, TermColors::Sixteen, &why))
            << sz.second << "x" << sz.first << ": " << why;
    }
    run.Send("q");
    EXPECT_EQ(run.Wait(vt), 0);
    ExpectGivenBack(run, vt);
}

// Keys that arrive together are all read before the screen is drawn again
// (no frame goes out while keys wait), and once they stop the terminal
// shows the last model exactly; then it goes on a key at a time.
TEST(Pty, KeysWaitingHoldTheFrameAndTheLastOneShowsExactly) {
    PtyRun run("xterm-256color", false);
    Vt vt(25, 80);
    std::string why;
    ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Sixteen, &why)) << why << g_shared->error;
    run.Send("nnnnnnnnnnnnnnnnnnnnnnn");   // 23 keys in one write: the model goes to step 24
    EXPECT_TRUE(run.MatchesModel(vt, 24, TermColors::Sixteen, &why)) << why;
    run.Send("n");
    EXPECT_TRUE(run.MatchesModel(vt, 25, TermColors::Sixteen, &why)) << why;
    run.Send("q");
    EXPECT_EQ(run.Wait(vt), 0);
    ExpectGivenBack(run, vt);
}

// On a slow line (the terminal declares 19200 baud and is read no faster)
// keys come at auto-repeat rate, or faster, while frames are still on their
// way; the frames they cause are small or large (the four screens of the
// child).  Whenever the keys stop, the terminal comes to show the last
// model exactly, and stays so: no frame put off, or sent for a model that
// has changed since, is lost or arrives late.
TEST(Pty, SlowLineShowsTheLastModelExactlyWhenKeysStop) {
    PtyRun run("xterm-256color", false, 14, 80, 19200);   // few rows: a large frame takes a second
    Vt vt(14, 80);
    std::string why;
    ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Sixteen, &why)) << why << g_shared->error;
    struct Burst {
        int keys, gapMs;
        bool settle;   // false: the next keys come while this frame is on its way
    };
    // The models they end on: the key count mod 4 picks the screen.
    int step = 1;
    for (const Burst& b : {Burst{6, 33, false}, Burst{3, 33, true}, Burst{5, 10, true}, Burst{2, 33, false},
                           Burst{1, 33, true}, Burst{2, 33, true}, Burst{3, 40, true}}) {
        for (int i = 0; i < b.keys; ++i) {
            run.Send("n");
            run.ReadFor(vt, b.gapMs);
        }
        step += b.keys;
        SCOPED_TRACE(testing::Message() << "after key " << step - 1);
        if (!b.settle) {
            run.ReadFor(vt, 120);
            continue;
        }
        EXPECT_TRUE(run.MatchesModel(vt, step, TermColors::Sixteen, &why)) << why;
        EXPECT_EQ(__atomic_load_n(&g_shared->step, __ATOMIC_SEQ_CST), step);
        run.ReadFor(vt, 200);
        EXPECT_EQ(CompareWithModel(vt, g_shared->model, TermColors::Sixteen, TermGlyphs::Utf8), "");
    }
    run.Send("q");
    EXPECT_EQ(run.Wait(vt), 0);
    ExpectGivenBack(run, vt);
}

TEST(Pty, ScreenRowsFollowTheTerminalAtStart) {
    struct Case {
        uint16_t termRows, termCols, modelRows, modelCols;
        bool set28;
    };
    // The rows as found (at least 11: a smaller terminal shows the top left),
    // 28 only where the terminal has them; the columns as found, at least 80
    // (a narrower terminal shows the left part) and at most 250.
    for (const Case& c : {Case{25, 80, 25, 80, false}, Case{24, 80, 24, 80, false},
                          Case{20, 60, 20, 80, false}, Case{8, 40, 11, 80, false},
                          Case{50, 100, 50, 100, true}, Case{28, 80, 28, 80, true},
                          Case{30, 300, 30, 250, true}}) {
        SCOPED_TRACE(testing::Message() << c.termCols << "x" << c.termRows);
        PtyRun run("xterm-256color", false, c.termRows, c.termCols);
        Vt vt(c.termRows, c.termCols);
        std::string why;
        ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Sixteen, &why)) << why << g_shared->error;
        EXPECT_EQ(g_shared->startRows, c.modelRows);
        EXPECT_EQ(g_shared->model.rows, c.modelRows);
        EXPECT_EQ(g_shared->model.cols, c.modelCols);
        EXPECT_EQ(g_shared->set28 == 0, c.set28);
        run.Send("q");
        EXPECT_EQ(run.Wait(vt), 0);
    }
}

TEST(Pty, KeysArriveAsPcPairs) {
    PtyRun run("xterm-256color", false);
    Vt vt(25, 80);
    std::string why;
    ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Sixteen, &why)) << why << g_shared->error;
    // Up, Alt-X, F1, a lone Esc (decoded after the short wait), Backspace,
    // a UTF-8 e-acute, Ctrl-C and Ctrl-S as plain keys, a lone Esc seen by
    // the key-ready test (half a key counts as waiting), then q.
    const char* sends[] = {"\x1b[A", "\x1bx", "\x1bOP", "\x1b", "\x7f", "\xc3\xa9", "\x03", "\x13",
                           "w", "\x1b", "q"};
    const KeyPair want[] = {{0, 0x48}, {0, 0x2D}, {0, 0x3B}, {27, 0}, {8, 0}, {0x82, 0},
                            {3, 0}, {0x13, 0}, {'w', 0}, {27, 0}, {'q', 0}};
    for (size_t i = 0; i < std::size(sends); ++i) {
        run.Send(sends[i]);
        run.WaitFor(vt, [&] { return __atomic_load_n(&g_shared->keys, __ATOMIC_SEQ_CST) > int(i); });
        ASSERT_GT(g_shared->keys, int(i)) << "key " << i << " not read";
        // Named keys by their scan code (after 0 or 0xE0), others by character.
        const KeyPair& got = g_shared->key[i];
        if (want[i].ch == 0) {
            EXPECT_TRUE(got.ch == 0 || got.ch == 0xE0) << "key " << i;
            EXPECT_EQ(got.scan, want[i].scan) << "key " << i;
        } else {
            EXPECT_EQ(got.ch, want[i].ch) << "key " << i;
        }
    }
    EXPECT_EQ(run.Wait(vt), 0);
    ExpectGivenBack(run, vt);
}

// Mouse reports are on while the program runs where the terminal has a
// mouse, and off again at the end; never on the Linux console, on a
// terminal without a mouse, or when turned off.  A report arrives as the
// mouse pair.
TEST(Pty, MouseReportsOnlyWhereWanted) {
    struct Case {
        const char* term;
        bool allowed, on;
    } cases[] = {
        {"xterm-256color", true, true},
        {"tmux-256color", true, true},
        {"xterm-256color", false, false},
        {"linux", true, false},
        {"vt100", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.allowed ? "" : " (turned off)"));
        if (c.allowed) unsetenv("QUIB_TEST_NO_MOUSE");
        else setenv("QUIB_TEST_NO_MOUSE", "1", 1);
        PtyRun run(c.term, false);
        unsetenv("QUIB_TEST_NO_MOUSE");
        Vt vt(25, 80);
        // The first frame shown: the modes set before it have been read too.
        ASSERT_TRUE(run.WaitFor(vt, [&vt] {
            return __atomic_load_n(&g_shared->step, __ATOMIC_SEQ_CST) >= 1 && vt.Cell(0, 1).chars[0] != 0;
        })) << g_shared->error;
        EXPECT_EQ(vt.mouse() != 0, c.on);
        if (c.on) {
            run.Send("\x1b[<0;5;6M");
            run.WaitFor(vt, [] { return __atomic_load_n(&g_shared->keys, __ATOMIC_SEQ_CST) >= 1; });
            ASSERT_GE(g_shared->keys, 1);
            EXPECT_EQ(g_shared->key[0].ch, 0);
            EXPECT_EQ(g_shared->key[0].scan, MouseScan);
        }
        run.Send("q");
        EXPECT_EQ(run.Wait(vt), 0);
        EXPECT_EQ(vt.mouse(), 0) << "mouse reports left on";
    }
}

TEST(Pty, MonochromeWithNoColor) {
    PtyRun run("xterm-256color", true);
    Vt vt(25, 80);
    std::string why;
    ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Mono, &why)) << why << g_shared->error;
    EXPECT_FALSE(g_shared->model.color);
    run.Send("q");
    EXPECT_EQ(run.Wait(vt), 0);
}

TEST(Pty, TerminalGivenBackAfterExitAndFatalSignals) {
    struct Case {
        const char* name;
        int status;
        std::function<void(PtyRun&)> end;
    };
    const Case cases[] = {
        {"exit()", 3, [](PtyRun& r) { r.Send("x"); }},
        {"SIGTERM", 128 + SIGTERM, [](PtyRun& r) { kill(r.pid(), SIGTERM); }},
        {"SIGHUP", 128 + SIGHUP, [](PtyRun& r) { kill(r.pid(), SIGHUP); }},
        {"SIGSEGV", 128 + SIGSEGV, [](PtyRun& r) { r.Send("s"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run("xterm-256color", false);
        Vt vt(25, 80);
        std::string why;
        ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Sixteen, &why)) << why << g_shared->error;
        EXPECT_FALSE(run.Cooked());
        c.end(run);
        EXPECT_EQ(run.Wait(vt), c.status);
        ExpectGivenBack(run, vt);
    }
}

// A terminal without an alternate screen keeps what was drawn last; the
// program clears it on the way out, in the terminal's normal colours.
TEST(Pty, ScreenClearedAtExitWithoutAlternateScreen) {
    PtyRun run("vt100", false);
    Vt vt(25, 80);
    std::string why;
    ASSERT_TRUE(run.MatchesModel(vt, 1, TermColors::Mono, &why)) << why << g_shared->error;
    run.Send("q");
    EXPECT_EQ(run.Wait(vt), 0);
    ExpectGivenBack(run, vt);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            VTermScreenCell cell = vt.Cell(r, c);
            ASSERT_EQ(cell.chars[0], 0u) << "cell " << r << "," << c << " not cleared";
            ASSERT_FALSE(cell.attrs.reverse || cell.attrs.bold) << "cell " << r << "," << c;
        }
}

TEST(Pty, TerminalsWithoutCursorAddressingAreRefused) {
    for (const char* term : {"dumb", "no-such-terminal-type", ""}) {
        SCOPED_TRACE(term);
        PtyRun run(term, false);
        Vt vt(25, 80);
        EXPECT_EQ(run.Wait(vt), 50);
        EXPECT_NE(std::string(g_shared->error), "");
        EXPECT_TRUE(run.Cooked());
    }
}
