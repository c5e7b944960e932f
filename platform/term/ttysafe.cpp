// Writes that finish and fatal-signal handlers for the terminal's owner.
#include "platform/term/ttysafe.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL, SIGABRT};

// The pointer itself is volatile, so the handler reads its current value; null means there is
// nothing to restore.
void (*volatile g_restore)() = nullptr;

void OnFatalSignal(int sig) {
    // One read into a local, so the pointer tested is the pointer called.
    if (void (*restore)() = g_restore) restore();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    raise(sig);   // delivered with the default action once the handler returns
}

}  // namespace

bool TtyWriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 bytes also counts as failure, or the loop could repeat forever.
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

void TtyCatchFatalSignals(void (*restore)()) {
    // Stored before the handlers go in, so the first signal caught already finds it.
    g_restore = restore;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatalSignal;
    for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
}
