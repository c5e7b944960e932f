// The scenario runner: one forked child per run, results through a pipe.
#include "tests/support/scenario.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "platform/platform.h"

namespace {

// State of the child, reached from the hooks.
int g_pipe = -1;
FILE* g_out = nullptr;
FILE* g_err = nullptr;
uint16_t g_rows = 0;
const Scenario* g_scenario = nullptr;
size_t g_next = 0;            // next script entry
Session* g_session = nullptr;
const SaveIo* g_saveIo = nullptr;

void OnSessionStarted(Session& s) {
    g_session = &s;
    if (g_saveIo) s.io = g_saveIo;
}
bool g_typeAtPoll = false;    // a wait ran out: the next key arrives at a poll

class Writer {
public:
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        data_.insert(data_.end(), b, b + n);
    }
    template <class T> void Put(const T& v) { Bytes(&v, sizeof v); }
    void Str(const std::string& s) {
        Put<uint64_t>(s.size());
        Bytes(s.data(), s.size());
    }
    void Flush(int fd) {
        size_t done = 0;
        while (done < data_.size()) {
            ssize_t n = write(fd, data_.data() + done, data_.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }

private:
    std::vector<uint8_t> data_;
};

class Reader {
public:
    explicit Reader(const std::string& d) : d_(d) {}
    bool Bytes(void* p, size_t n) {
        if (pos_ + n > d_.size()) return false;
        std::memcpy(p, d_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <class T> bool Get(T& v) { return Bytes(&v, sizeof v); }
    bool Str(std::string& s) {
        uint64_t n = 0;
        if (!Get(n) || pos_ + n > d_.size()) return false;
        s.assign(d_.data() + pos_, n);
        pos_ += n;
        return true;
    }

private:
    const std::string& d_;
    size_t pos_ = 0;
};

std::string Slurp(FILE* f) {
    std::string s;
    if (!f) return s;
    std::fflush(f);
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

[[noreturn]] void Report(int status, bool ranOut) {
    std::string probe;
    if (g_scenario && g_scenario->probe) probe = g_scenario->probe();
    std::fflush(stdout);
    std::fflush(stderr);
    // The child ends through _exit: under the sanitizers its leaks are
    // checked here, and a leak ends it before it reports (the run then
    // comes back not completed, the report in the child's captured output).
    PlatLeakCheck();
    Writer w;
    w.Put<int32_t>(status);
    w.Put<uint8_t>(ranOut);
    w.Put<uint16_t>(g_rows);
    for (uint16_t r = 0; r < g_rows; ++r)
        for (uint16_t c = 0; c < 80; ++c) w.Put<uint8_t>(MemScrChar(r, c));
    for (uint16_t r = 0; r < g_rows; ++r)
        for (uint16_t c = 0; c < 80; ++c) w.Put<uint8_t>(MemScrAttr(r, c));
    uint16_t row = 0, col = 0;
    bool visible = false;
    MemScrCursor(&row, &col, &visible);
    w.Put(row);
    w.Put(col);
    w.Put<uint8_t>(visible);
    const auto& tones = MemScrTones();
    w.Put<uint64_t>(tones.size());
    for (const MemTone& t : tones) {
        w.Put(t.freq);
        w.Put(t.ms);
    }
    w.Put<uint64_t>(MemScrKeysLeft() + (g_scenario ? g_scenario->keys.size() - g_next : 0));
    w.Str(Slurp(g_out));
    w.Str(Slurp(g_err));
    w.Str(probe);
    w.Flush(g_pipe);
    _exit(0);
}

void OnExit(int status) { Report(status, false); }

bool IsWait(uint16_t code) { return code > ScriptWaitBase && code < ScriptWaitBase + 4096; }
bool IsBytes(uint16_t code) { return code >= ScriptBytesBase && code < ScriptBytesBase + 4096; }

// Types the script entry: a key, or terminal bytes (which may decode to
// nothing at all; the next entry is typed then).
void Type(uint16_t code) {
    if (!IsBytes(code)) {
        MemScrQueueKey(code);
        return;
    }
    const size_t i = code - ScriptBytesBase;
    if (i < g_scenario->input.size()) MemScrQueueBytes(g_scenario->input[i]);
}

// The program reads a key and none is queued: type the next one.
void OnNoKeys() {
    const auto& keys = g_scenario->keys;
    while (g_next < keys.size() && IsWait(keys[g_next])) ++g_next;   // a read ends a wait
    g_typeAtPoll = false;
    while (MemScrKeysLeft() == 0) {
        while (g_next < keys.size() && IsWait(keys[g_next])) ++g_next;
        if (g_next >= keys.size()) Report(-1, true);
        Type(keys[g_next++]);
    }
}

// The program asks whether a key waits and none is queued.
void OnIdlePoll() {
    const auto& keys = g_scenario->keys;
    if (g_typeAtPoll) {
        g_typeAtPoll = false;
        if (g_next >= keys.size()) Report(-1, true);
        Type(keys[g_next++]);
        return;
    }
    if (g_next >= keys.size()) {
        // A flush before a prompt polls too; only a program that keeps
        // polling with nothing left to type ends the run here.
        static unsigned idle = 0;
        if (++idle >= 100000) Report(-1, true);
        return;
    }
    if (IsWait(keys[g_next])) {
        // This poll is the first of the n that find nothing.
        const unsigned n = keys[g_next++] - ScriptWaitBase;
        MemScrNoKeyPolls(n - 1);
        g_typeAtPoll = true;
    }
}

// Child process: never returns.
[[noreturn]] void RunChild(const Scenario& s) {
    alarm(60);   // a hung program ends the child; the parent reports it
    g_scenario = &s;
    g_out = std::tmpfile();
    g_err = std::tmpfile();
    if (g_out) dup2(fileno(g_out), STDOUT_FILENO);
    if (g_err) dup2(fileno(g_err), STDERR_FILENO);
    // The program's reads of the terminal must never reach a real one.
    int devnull = open("/dev/null", 0);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);

    g_rows = s.rows;
    PlatStartMemory(s.rows, s.color);
    MemScrSetExitHook(OnExit);
    MemScrSetNoKeysHook(OnNoKeys);
    MemScrSetIdlePollHook(OnIdlePoll);
    if (s.setup) s.setup();

    if (s.body) {
        s.body();
        Report(-1, false);
    }
    std::vector<std::string> args = s.args;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("quib"));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    QuibMain(static_cast<int>(argv.size() - 1), argv.data(), OnSessionStarted);
}

}  // namespace

ScenarioResult RunScenario(const Scenario& s) {
    ScenarioResult res;
    int fds[2];
    if (pipe(fds) != 0) return res;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return res;
    }
    if (pid == 0) {
        close(fds[0]);
        g_pipe = fds[1];
        RunChild(s);
    }
    close(fds[1]);
    std::string data;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            data.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fds[0]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(wstatus)) res.signal = WTERMSIG(wstatus);

    Reader r(data);
    int32_t status = 0;
    uint8_t ranOut = 0, visible = 0;
    if (!r.Get(status) || !r.Get(ranOut) || !r.Get(res.rows)) return res;
    res.chars.resize(res.rows * 80u);
    res.attrs.resize(res.rows * 80u);
    if (!r.Bytes(res.chars.data(), res.chars.size()) || !r.Bytes(res.attrs.data(), res.attrs.size()))
        return res;
    uint64_t ntones = 0;
    if (!r.Get(res.cursorRow) || !r.Get(res.cursorCol) || !r.Get(visible) || !r.Get(ntones))
        return res;
    for (uint64_t i = 0; i < ntones; ++i) {
        MemTone t{};
        if (!r.Get(t.freq) || !r.Get(t.ms)) return res;
        res.tones.push_back(t);
    }
    uint64_t left = 0;
    if (!r.Get(left) || !r.Str(res.out) || !r.Str(res.err) || !r.Str(res.probe)) return res;
    res.keysLeft = static_cast<size_t>(left);
    res.status = status;
    res.keysRanOut = ranOut != 0;
    res.cursorVisible = visible != 0;
    res.completed = true;
    return res;
}

std::string ScenarioResult::Row(uint16_t row) const { return Text(row, 0, 80); }

std::string ScenarioResult::Text(uint16_t row, uint16_t col, uint16_t len) const {
    if (row >= rows || col >= 80) return {};
    if (col + len > 80) len = static_cast<uint16_t>(80 - col);
    return std::string(reinterpret_cast<const char*>(chars.data()) + row * 80u + col, len);
}

std::string ScenarioResult::Screen() const {
    std::string s;
    for (uint16_t r = 0; r < rows; ++r) {
        char num[8];
        std::snprintf(num, sizeof num, "%2u|", r);
        s += num;
        s += Row(r);
        s += "|\n";
    }
    return s;
}

size_t ScenarioResult::ErrorTones() const {
    size_t n = 0;
    for (const MemTone& t : tones) n += t.freq == 123;
    return n;
}

bool ScenarioResult::Shows(const std::string& text) const {
    for (uint16_t r = 0; r < rows; ++r)
        if (Row(r).find(text) != std::string::npos) return true;
    return false;
}

std::vector<uint16_t> Keys(const std::string& text) {
    std::vector<uint16_t> v;
    for (unsigned char c : text) v.push_back(c);
    return v;
}

std::vector<uint16_t> Keys(std::initializer_list<uint16_t> codes) { return codes; }

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string MouseReport(unsigned b, unsigned row, unsigned col, bool press) {
    return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
           (press ? "M" : "m");
}

std::string MouseClick(unsigned row, unsigned col) {
    return MouseReport(0, row, col, true) + MouseReport(0, row, col, false);
}

Session* ScenarioSession() { return g_session; }
SaveGame* ScenarioGame() { return g_session ? g_session->Game() : nullptr; }
void ScenarioSetSession(Session* session) { g_session = session; }
void ScenarioUseSaveIo(const SaveIo* io) { g_saveIo = io; }
