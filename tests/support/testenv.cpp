// The environment of every test program: HOME and XDG_STATE_HOME point at a
// fresh temporary directory of this process, set before any test runs, so
// that the program under test (in forked scenario children, under tmux, or
// as a subprocess, which all inherit the environment) keeps its versions
// there and never in the store of the machine's user.  The directory goes
// when the process that made it ends.
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_home;
pid_t g_owner = 0;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path), 0; }

void RemoveHome() {
    if (!g_home.empty() && g_owner == ::getpid()) ::nftw(g_home.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

struct TestHome {
    TestHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quib-home-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) std::abort();   // no test may run against the real home
        g_home = buf.data();
        g_owner = ::getpid();
        ::setenv("HOME", g_home.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (g_home + "/state").c_str(), 1);
        std::atexit(RemoveHome);
    }
} g_testHome;

}  // namespace
