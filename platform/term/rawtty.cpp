// The raw terminal for diagnostic tools (see rawtty.h).
#include "platform/term/rawtty.h"
#include "platform/term/ttysafe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

int g_fd = -1;
struct termios g_saved;           // the terminal's mode as found
volatile sig_atomic_t g_raw = 0;  // 1 while the mode is raw

// Saves xterm's "meta sends escape" setting, turns it on, and puts it back.
const char kSetup[] = "\x1b[?1036s\x1b[?1036h";
const char kRestore[] = "\x1b[?1036r";

void WriteAll(const char* p, size_t n) { TtyWriteAll(g_fd, p, n); }

// Async-signal-safe: a write and the saved mode back.
void Restore() {
    if (!g_raw) return;
    g_raw = 0;
    int saved = errno;
    WriteAll(kRestore, sizeof kRestore - 1);
    tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    errno = saved;
}


void AtExit() { Restore(); }

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why + std::strerror(errno);
    if (g_fd >= 0) close(g_fd);
    g_fd = -1;
    return false;
}

}  // namespace

bool RawTtyOpen(std::string* error) {
    if (g_fd >= 0) return true;
    g_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_fd < 0 || tcgetattr(g_fd, &g_saved) != 0)
        return Fail(error, "no terminal to read keys from (/dev/tty): ");

    // Handlers first, so that a signal while the mode changes still restores.
    TtyCatchFatalSignals(Restore);
    static bool atexitSet = false;
    if (!atexitSet) atexit(AtExit);
    atexitSet = true;

    struct termios raw = g_saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_raw = 1;
    if (tcsetattr(g_fd, TCSAFLUSH, &raw) != 0) {   // nothing was changed
        g_raw = 0;
        return Fail(error, "cannot set raw mode: ");
    }
    WriteAll(kSetup, sizeof kSetup - 1);
    return true;
}

int RawTtyRead(uint8_t* buf, size_t n, int timeoutMs) {
    if (g_fd < 0) return -1;
    if (n == 0) return 0;
    if (n > size_t(INT_MAX)) n = size_t(INT_MAX);
    for (;;) {
        struct pollfd p{g_fd, POLLIN, 0};
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        ssize_t got = read(g_fd, buf, n);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return got > 0 ? int(got) : -1;
    }
}

void RawTtyWrite(const std::string& s) {
    if (g_fd >= 0) WriteAll(s.data(), s.size());
}

void RawTtyClose() {
    if (g_fd < 0) return;
    Restore();
    close(g_fd);
    g_fd = -1;
}

bool TtyModesCooked(int fd) {
    struct termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_lflag & ISIG);
}
