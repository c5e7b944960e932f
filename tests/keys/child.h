// Runs a piece of a test in a fresh child process, for the key modules'
// state (hot-key table, recording, key stream, line editor table) starts
// clean in every case.  The child reports through a string; the parent
// makes the assertions.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "lib/Scr1/scr1.h"
#include "platform/memory/memscreen.h"
#include "platform/platform.h"

namespace keytest {

inline int g_reportFd = -1;
inline std::string* g_report = nullptr;

// Appends to the child's report.
inline void Note(const std::string& s) {
    if (g_report) *g_report += s;
}

inline void SendReport() {
    if (g_reportFd < 0 || !g_report) return;
    const char* p = g_report->data();
    size_t left = g_report->size();
    while (left) {
        ssize_t n = write(g_reportFd, p, left);
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
}

// Runs body in a child on a fresh 25-row colour memory screen.  Returns what
// the body noted; when the key queue runs dry the report so far ends with
// "<no keys>", any other early end with "<exit N>" or "<signal N>".
inline std::string InChild(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "<pipe failed>";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        static std::string report;
        g_report = &report;
        g_reportFd = fds[1];
        PlatStartMemory(25, true);
        MemScrSetNoKeysHook([] {
            Note("<no keys>");
            SendReport();
            _exit(0);
        });
        MemScrSetExitHook([](int status) {
            Note("<exit " + std::to_string(status) + ">");
            SendReport();
            _exit(0);
        });
        ScrInit();
        body();
        SendReport();
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) out += "<signal " + std::to_string(WTERMSIG(status)) + ">";
    else if (WEXITSTATUS(status) != 0) out += "<exit " + std::to_string(WEXITSTATUS(status)) + ">";
    return out;
}

// The tones sounded so far as "500 900 ..." (frequencies).
inline std::string Tones() {
    std::string s;
    for (const MemTone& t : MemScrTones()) {
        if (!s.empty()) s += ' ';
        s += std::to_string(t.freq);
    }
    return s;
}

}  // namespace keytest
