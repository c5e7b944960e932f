// Runs a piece of code in a forked child with its standard output and
// standard error captured, for code that keeps module state or ends the
// process.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

struct ChildResult {
    int status = -1;   // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Status a child reports when the code returned instead of exiting.
constexpr int kChildReturned = 200;

inline std::string ReadWhole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline ChildResult RunInChild(const std::function<void()>& body) {
    char outPath[] = "/tmp/quib-base-outXXXXXX";
    char errPath[] = "/tmp/quib-base-errXXXXXX";
    int outFd = mkstemp(outPath);
    int errFd = mkstemp(errPath);
    ChildResult r;
    if (outFd < 0 || errFd < 0) return r;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(kChildReturned);
    }
    int ws = 0;
    if (pid > 0) waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
    r.out = ReadWhole(outPath);
    r.err = ReadWhole(errPath);
    close(outFd);
    close(errFd);
    unlink(outPath);
    unlink(errPath);
    return r;
}
