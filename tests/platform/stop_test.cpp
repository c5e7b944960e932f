// Job control on the terminal backend through a real pseudo-terminal: a
// stop from outside gives the terminal back while the program is stopped,
// and once continued the program takes it again and repaints its screen.
// The program runs in its own foreground process group under a small
// stand-in for a shell, as a shell's job would (a session leader's own
// group is orphaned, and the system refuses it a stop from the keyboard's
// signal).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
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

struct Shared {
    pid_t pid;   // the program (the shell's child)
    int step;    // screens published so far
    ScreenModel model;
    int keys;
    KeyPair key[8];
    int stops, conts;   // what the shell saw of its job
    char error[200];
};

Shared* g_shared = nullptr;

// The program: a full screen of glyphs and colours, the cursor hidden on
// even screens and shown on odd ones, then a key read; 'q' ends.
[[noreturn]] void Program() {
    g_shared->pid = getpid();
    std::string error;
    PlatSetBackend(PlatBackendKind::None);   // the test process may have run the memory one
    if (!PlatStartTerminal(&error)) {
        std::snprintf(g_shared->error, sizeof g_shared->error, "%s", error.c_str());
        _exit(50);
    }
    for (unsigned n = 0;; ++n) {
        for (uint16_t r = 0; r < 25; ++r) {
            char line[80];
            for (int c = 0; c < 80; ++c) line[c] = char((r * 80 + c + n * 7) & 0xFF);
            uint8_t a = uint8_t(r * 13 + n);
            VioWrtCharStrAtt(line, 80, r, 0, &a, 0);
        }
        VIOCURSORINFO cur{6, 7, 1, uint16_t(n % 2 ? 0 : 0xFFFF)};
        VioSetCurType(&cur, 0);
        VioSetCurPos(12, 40, 0);
        std::memcpy(&g_shared->model, &PlatScreen(), sizeof(ScreenModel));
        __atomic_add_fetch(&g_shared->step, 1, __ATOMIC_SEQ_CST);
        KeyPair k{};
        ConReadKey(&k);
        int i = g_shared->keys;
        if (i < 8) g_shared->key[i] = k;
        __atomic_store_n(&g_shared->keys, i + 1, __ATOMIC_SEQ_CST);
        if (k.ch == 'q') PlatExit(0);
    }
}

// The session leader on the pseudo-terminal: starts the program as a
// foreground job and reports its stops and continues.
[[noreturn]] void Shell() {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);   // taking the terminal from the background
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        Program();
    }
    if (pid < 0) _exit(60);
    setpgid(pid, pid);
    for (;;) {
        int ws;
        pid_t w = waitpid(pid, &ws, WUNTRACED | WCONTINUED);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) _exit(61);
        if (WIFSTOPPED(ws)) __atomic_add_fetch(&g_shared->stops, 1, __ATOMIC_SEQ_CST);
        else if (WIFCONTINUED(ws)) __atomic_add_fetch(&g_shared->conts, 1, __ATOMIC_SEQ_CST);
        else _exit(WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws));
    }
}

class JobRun {
public:
    JobRun() {
        g_shared = static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (g_shared) Shared{};
        struct winsize ws{25, 80, 0, 0};
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            unsetenv("NO_COLOR");
            Shell();
        }
    }
    ~JobRun() {
        pid_t prog = __atomic_load_n(&g_shared->pid, __ATOMIC_SEQ_CST);
        if (prog > 0) kill(prog, SIGKILL);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        munmap(g_shared, sizeof(Shared));
    }

    // Feeds the emulator what the program sends until cond holds (up to a
    // generous bound).
    bool WaitFor(Vt& vt, const std::function<bool()>& cond) {
        for (int i = 0; i < 2000; ++i) {
            if (cond()) return true;
            struct pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buf[8192];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) {   // every process on the terminal has ended or is ending
                ended_ = true;
                break;
            }
            vt.Feed(std::string(buf, size_t(n)));
        }
        return cond();
    }
    bool Count(Vt& vt, int* counter, int atLeast) {
        return WaitFor(vt, [&] { return __atomic_load_n(counter, __ATOMIC_SEQ_CST) >= atLeast; });
    }
    // The emulator shows the model of the given screen, and the terminal is
    // taken over (alternate screen, raw modes).
    bool ShowsModel(Vt& vt, int step, std::string* why) {
        bool ok = WaitFor(vt, [&] {
            if (__atomic_load_n(&g_shared->step, __ATOMIC_SEQ_CST) < step) return false;
            *why = CompareWithModel(vt, g_shared->model, TermColors::Sixteen, TermGlyphs::Utf8);
            return why->empty() && vt.altScreen() && !Cooked();
        });
        if (__atomic_load_n(&g_shared->step, __ATOMIC_SEQ_CST) < step) *why = "program did not get there";
        else if (ok) return true;
        else if (why->empty()) *why = vt.altScreen() ? "terminal not in raw mode" : "not on the alternate screen";
        return false;
    }
    void Send(const char* bytes) {
        ASSERT_EQ(write(master_, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
    }
    // The shell's status: the program's exit status, 128 + signal if killed.
    int Wait(Vt& vt) {
        int ws = 0;
        if (!WaitFor(vt, [&] { return waitpid(pid_, &ws, WNOHANG) == pid_; })) {
            if (!ended_ || waitpid(pid_, &ws, 0) != pid_) return -1;
        }
        reaped_ = true;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }
    bool Cooked() { return TtyModesCooked(master_); }
    pid_t program() const { return g_shared->pid; }
    int master() const { return master_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool ended_ = false;
};

void ExpectGivenBack(JobRun& run, Vt& vt) {
    EXPECT_TRUE(run.WaitFor(vt, [&] { return !vt.altScreen() && vt.cursorVisible(); }))
        << "still on the alternate screen or the cursor hidden";
    EXPECT_TRUE(run.Cooked()) << "terminal left in raw mode";
    EXPECT_EQ(vt.Cell(0, 0).chars[0], 0u) << "the shell's screen is not back";
    EXPECT_TRUE(vt.MetaSendsEscape(true)) << "meta-sends-escape not given back as found";
    EXPECT_FALSE(vt.MetaSendsEscape(false)) << "meta-sends-escape not given back as found";
}

}  // namespace

TEST(Stop, TerminalGivenBackWhileStoppedAndTakenAgainWhenContinued) {
    struct Case {
        const char* name;
        int sig;
        bool handled;   // the program sees the stop (SIGSTOP cannot be caught)
    };
    for (const Case& c : {Case{"SIGTSTP", SIGTSTP, true}, Case{"SIGSTOP", SIGSTOP, false}}) {
        SCOPED_TRACE(c.name);
        JobRun run;
        Vt vt(25, 80);
        std::string why;
        ASSERT_TRUE(run.ShowsModel(vt, 1, &why)) << why << g_shared->error;
        ASSERT_FALSE(vt.cursorVisible());

        kill(run.program(), c.sig);
        ASSERT_TRUE(run.Count(vt, &g_shared->stops, 1)) << "the program did not stop";
        if (c.handled) {
            ExpectGivenBack(run, vt);
        } else {
            // The shell takes the terminal back as it likes: its own modes,
            // its own output over the program's screen.
            std::string stty = std::string("stty -F ") + ptsname(run.master()) + " sane";
            ASSERT_EQ(std::system(stty.c_str()), 0) << stty;
            ASSERT_TRUE(run.Cooked());
            vt.Feed("\x1b[H\x1b[2J$ fg\r\n");
        }

        kill(run.program(), SIGCONT);
        ASSERT_TRUE(run.Count(vt, &g_shared->conts, 1));
        // Taken again while the program still waits for its key: the whole
        // screen, the hidden cursor, Alt as an Esc prefix.
        EXPECT_TRUE(run.ShowsModel(vt, 1, &why)) << why;
        EXPECT_TRUE(vt.MetaSendsEscape(false)) << "Alt would not arrive as an Esc prefix";

        // Ctrl-Z stops the program the same way, and is no key: the key
        // after it is the first one the program reads.
        vt.Feed("\x1b[H\x1b[2J");   // only a full repaint brings the screen back
        run.Send("\x1a");
        ASSERT_TRUE(run.Count(vt, &g_shared->stops, 2)) << "Ctrl-Z did not stop the program";
        ExpectGivenBack(run, vt);
        kill(run.program(), SIGCONT);
        ASSERT_TRUE(run.Count(vt, &g_shared->conts, 2));
        EXPECT_TRUE(run.ShowsModel(vt, 1, &why)) << why;
        run.Send("w");
        EXPECT_TRUE(run.ShowsModel(vt, 2, &why)) << why;
        EXPECT_EQ(g_shared->key[0].ch, 'w');
        run.Send("q");
        EXPECT_EQ(run.Wait(vt), 0);
        ExpectGivenBack(run, vt);
        EXPECT_EQ(g_shared->stops, 2);
    }
}
