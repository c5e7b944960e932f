// Forked children for tests of code that keeps module-level state or ends
// the process: every case starts from a fresh copy of the test process.
//
//   InChild([] { ...; EXPECT_EQ(...); });    // assertions made in the child
//   ChildResult r = RunInChild([] { ... });  // exit status and output back
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// Runs body in a forked child.  The child's own failures are printed by its
// copy of the test framework and returned through its exit status.
template <class Body>
void InChild(Body body) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "child died of signal " << WTERMSIG(status);
    else
        EXPECT_EQ(WEXITSTATUS(status), 0) << "child reported failures (see above)";
}

struct ChildResult {
    int status = -1;   // exit status, or 128 + signal; -1 when no child ran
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

// The real program (QUIB_BINARY_DIR/quib) in a session of its own, with no
// controlling terminal: `env` (words such as HOME=...) before it, standard
// input from `in`, standard output to `outTo` (captured when empty) and
// standard error captured.
inline ChildResult RunQuib(const std::string& args, const std::string& in = "/dev/null",
                           const std::string& outTo = "", const std::string& env = "") {
    char outPath[] = "/tmp/quib-run-outXXXXXX";
    char errPath[] = "/tmp/quib-run-errXXXXXX";
    const int outFd = mkstemp(outPath), errFd = mkstemp(errPath);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    const std::string cmd = env + " setsid -w " + std::string(QUIB_BINARY_DIR) + "/quib " + args + " <" + in +
                            " >" + (outTo.empty() ? std::string(outPath) : outTo) + " 2>" + errPath;
    const int ws = std::system(cmd.c_str());
    ChildResult r;
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.out = ReadWhole(outPath);
    r.err = ReadWhole(errPath);
    unlink(outPath);
    unlink(errPath);
    return r;
}

// Runs body in a forked child with its standard output and standard error
// captured, and hands back how it ended and what it wrote.
inline ChildResult RunInChild(const std::function<void()>& body) {
    char outPath[] = "/tmp/quib-child-outXXXXXX";
    char errPath[] = "/tmp/quib-child-errXXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    ChildResult r;
    if (outFd >= 0 && errFd >= 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(outFd, 1);
            dup2(errFd, 2);
            body();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(kChildReturned);
        }
        int ws = 0;
        if (pid > 0 && waitpid(pid, &ws, 0) == pid)
            r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
        r.out = ReadWhole(outPath);
        r.err = ReadWhole(errPath);
    }
    if (outFd >= 0) {
        close(outFd);
        unlink(outPath);
    }
    if (errFd >= 0) {
        close(errFd);
        unlink(errPath);
    }
    return r;
}
