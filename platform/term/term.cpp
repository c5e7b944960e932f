// The terminal backend: the screen model mirrored to the controlling
// terminal (/dev/tty), keys read from it, and the terminal's state restored
// at every way out of the program and while it is stopped.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/term/caps.h"
#include "platform/term/keydecode.h"
#include "platform/term/render.h"
#include "platform/term/termmouse.h"
#include "platform/term/ttysafe.h"

namespace {

int g_fd = -1;
int g_wake[2] = {-1, -1};        // the resize and continue handlers write here
struct termios g_saved;          // the terminal's mode as found
volatile sig_atomic_t g_up = 0;  // 1 while the terminal is taken over
volatile sig_atomic_t g_resumed = 0;   // 1 once continued after a stop
volatile sig_atomic_t g_stopAsked = 0;  // 1 when a stop came from outside (SIGTSTP)
bool g_stopIgnored = false;      // whoever started us ignores stops: Ctrl-Z is a plain key
constexpr int kMinRows = 11;
constexpr uint8_t kCtrlZ = 0x1A;
uint16_t g_startRows = 25;
int g_defaultRows = 0, g_defaultCols = 0;   // terminfo's size, when the terminal tells none
TermRenderer* g_render = nullptr;
std::string g_out;               // one frame's bytes; kept to reuse its room
std::vector<uint8_t> g_in;       // bytes read and not yet decoded
std::deque<KeyPair> g_ready;     // keys decoded and not yet read
std::deque<MouseEvent> g_mice;   // the events of the mouse pairs among them
MouseEvent g_mouse{};            // the event of the mouse pair read last
bool g_haveMouse = false;
bool g_deferred = false;          // a frame is owed to the terminal
uint32_t g_lineBytesPerSec = 0;   // a slow line's declared speed, 0 when fast or unknown
uint64_t g_lineFreeAt = 0;        // when such a line has taken what was sent (ms)
uint64_t g_lastInputAt = 0;       // when the terminal last sent bytes (ms)
constexpr int kTypeaheadBytes = 60;
constexpr uint64_t kTypeaheadMinMs = 50;
constexpr size_t kSmallFrameBytes = 128;   // a frame this small goes out during that wait
constexpr size_t kCutBytes = 64;           // a larger one is cut to about this much

// The prepared restore bytes, written as one buffer (also from a signal
// handler, so it is a plain array filled before the screen comes up).
char g_restore[1024];
size_t g_restoreLen = 0;

// What taking over the terminal sends, and what gives it back.  Sent in
// this order at start; the "off" strings go out in the reverse order at
// the end.  The raw input mode is the first step on and the last one off.
struct Step {
    std::string on, off;
};
std::vector<Step> g_steps;
std::string g_setup;             // the on-strings, in order


// Async-signal-safe: one write, the saved mode back, pending input dropped.
// Each step runs whether or not the one before it worked.
void Restore() {
    if (!g_up) return;
    g_up = 0;
    int saved = errno;
    TtyWriteAll(g_fd, g_restore, g_restoreLen);
    tcsetattr(g_fd, TCSANOW, &g_saved);
    tcflush(g_fd, TCIFLUSH);
    errno = saved;
}


// Wakes the key reader, which repaints (and sets the terminal up again
// after a stop) outside the handler.
void Wake() {
    int saved = errno;
    char c = 'w';
    if (write(g_wake[1], &c, 1) < 0) {
    }
    errno = saved;
}

void OnResize(int) { Wake(); }

void OnContinue(int) {
    g_resumed = 1;
    Wake();
}

// A stop from outside (job control) is only noted here; the key reader
// stops the program (StopNow) outside the handler.
void OnStop(int) {
    g_stopAsked = 1;
    Wake();
}

// Ctrl-Z, or a stop from outside: the terminal is given back as at exit,
// then the process stops with the default action of SIGTSTP, so the shell
// sees it stopped and gives its prompt.  Continued (or where the stop was
// refused: an orphaned process group), the terminal is taken again at the
// next frame, which repaints it whole.
void StopNow() {
    Restore();
    std::fflush(nullptr);
    struct sigaction sa, mine;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, &mine);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, &old);
    raise(SIGTSTP);   // stopped here until continued
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    g_resumed = 1;
}

void AtExit() { Restore(); }

// Ctrl-Z, unless whoever started the program ignores stops.
bool IsSuspendKey(const KeyPair& k) { return k.ch == kCtrlZ && !g_stopIgnored; }

bool Utf8Locale() {
    // Asks the environment's locale without changing the program's own.
    const char* cur = setlocale(LC_CTYPE, nullptr);
    std::string keep = cur ? cur : "C";
    bool utf8 = false;
    if (setlocale(LC_CTYPE, "")) {
        const char* cs = nl_langinfo(CODESET);
        utf8 = cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "utf8") == 0);
    }
    setlocale(LC_CTYPE, keep.c_str());
    return utf8;
}

void TerminalSize(int* rows, int* cols) {
    struct winsize ws;
    if (ioctl(g_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        *rows = ws.ws_row;
        *cols = ws.ws_col;
        return;
    }
    *rows = g_defaultRows > 0 ? g_defaultRows : 24;
    *cols = g_defaultCols > 0 ? g_defaultCols : 80;
}

// A line slower than 38400 baud, as its driver declares it: the bytes a
// second it carries (ten bits a byte); 0 for a faster or unknown one.
uint32_t SlowLineBytesPerSec(speed_t speed) {
    static const struct {
        speed_t code;
        uint32_t baud;
    } kSpeeds[] = {{B50, 50},     {B75, 75},     {B110, 110},   {B134, 134},   {B150, 150},   {B200, 200},
                   {B300, 300},   {B600, 600},   {B1200, 1200}, {B1800, 1800}, {B2400, 2400}, {B4800, 4800},
                   {B9600, 9600}, {B19200, 19200}};
    for (const auto& s : kSpeeds)
        if (s.code == speed) return s.baud / 10 ? s.baud / 10 : 1;
    return 0;
}

bool SetRaw() {
    struct termios raw = g_saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(g_fd, TCSANOW, &raw) == 0;
}

// Raw input, then the on-strings.  False when the mode cannot be set.
bool TakeOver() {
    g_up = 1;
    if (!SetRaw()) return false;
    TtyWriteAll(g_fd, g_setup.data(), g_setup.size());
    return true;
}

// The one place where the terminal is brought back after it may have gone
// wrong (a resize, a stop and continue): the renderer learns the terminal's
// size and forgets what it showed, so the next frame clears and repaints
// everything; the program's refresh hook first lays the screen out for the
// new size.
void RepaintEverything() {
    int rows, cols;
    TerminalSize(&rows, &cols);
    g_render->SetSize(rows, cols);
    g_render->Invalidate();
    PlatRunRefreshHook();
}

// A resize, a stop asked for or a continue seen: a stop is carried out; after
// a stop the terminal is taken over again (given back first where the stop
// did not do it: SIGSTOP, after which the shell may have changed the modes);
// either way the screen is repainted whole.
void TakeWake() {
    char buf[64];
    bool seen = false;
    while (read(g_wake[0], buf, sizeof buf) > 0) seen = true;
    if (!seen && !g_stopAsked) return;
    if (g_stopAsked) {
        g_stopAsked = 0;
        StopNow();
        while (read(g_wake[0], buf, sizeof buf) > 0) {
        }
    }
    if (g_resumed) {
        g_resumed = 0;
        Restore();
        TakeOver();
    }
    RepaintEverything();
}

uint64_t NowMs() {
    struct timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec / 1000000);
}

// Whether a key (or part of one) is waiting to be read: bytes read and not
// yet taken, or bytes the terminal has sent.
bool InputWaiting() {
    if (!g_ready.empty() || !g_in.empty()) return true;
    struct pollfd p{g_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// How long (ms) until the terminal has taken what was sent: 0 when it has.
// A serial line's driver knows what is still queued (TIOCOUTQ); a line that
// declares a slow speed is also timed by the bytes sent on it, since a
// pseudo-terminal's queue reads empty whatever its reader has not taken.
int LineBusyMs() {
    int queued = 0;
    if (ioctl(g_fd, TIOCOUTQ, &queued) == 0 && queued > 0)
        return g_lineBytesPerSec ? 1 + int(uint64_t(queued) * 1000u / g_lineBytesPerSec) : 10;
    if (!g_lineBytesPerSec) return 0;
    const uint64_t now = NowMs();
    return g_lineFreeAt > now ? int(g_lineFreeAt - now) : 0;
}

// How long (ms) a slow line still waits, after a key, in case another one
// follows (a key held down, some 30 a second, with the jitter of a remote
// link): as long as it takes to carry kTypeaheadBytes, 50 ms at least.
// 0 on a fast line, and once the wait is over.
int TypeaheadMs() {
    if (!g_lineBytesPerSec) return 0;
    uint64_t wait = uint64_t(kTypeaheadBytes) * 1000u / g_lineBytesPerSec;
    if (wait < kTypeaheadMinMs) wait = kTypeaheadMinMs;
    const uint64_t now = NowMs(), hold = g_lastInputAt + wait;
    return hold > now ? int(hold - now) : 0;
}

// How long (ms) until a frame owed may go out: the line busy, then the wait
// for another key where the frame is too large to go out during it.
int OwedWaitMs() {
    const int busy = LineBusyMs();
    return busy > 0 ? busy : TypeaheadMs();
}

// Renders the model into g_out; false when the frame was cut short and
// more of it is owed.  During the wait for another key a small frame
// (kSmallFrameBytes at most) goes out whole; a larger one is cut short
// (kCutBytes) to what further keys are likely to keep: rows scrolled into
// place, the rows brought in, small changes.  The line carries it while the
// keys come instead of standing idle until they stop, and short pieces let
// each one follow the keys closely.
bool RenderFrame() {
    g_out.clear();
    if (TypeaheadMs() <= 0) {
        g_render->Render(PlatScreen(), &g_out);
        return true;
    }
    static std::optional<TermRenderer> before;   // kept for its room
    if (before) *before = *g_render;
    else before.emplace(*g_render);
    g_render->Render(PlatScreen(), &g_out);
    if (g_out.size() <= kSmallFrameBytes) return true;
    *g_render = *before;
    g_out.clear();
    g_render->Render(PlatScreen(), &g_out, kCutBytes);
    return false;
}

// The screen is mirrored only when no key is waiting and the terminal has
// taken the last frame: on a slow line (or under a key held down) frames
// are not queued one after another; the model stays exact and the next
// frame that goes out brings the terminal straight to it.  On a slow line,
// while another key may follow, a small frame (a highlight moved, a field
// changed) goes out and the terminal keeps up with the keys; a large one (a
// page) would hold the line for a second with a picture about to change:
// only the part of it that further keys keep goes out, a short piece at a
// time, and the rest once the keys stop.  g_deferred says that a frame (or
// the rest of one) is owed; the key reader waits for the line with a
// timeout and sends it once input stops.  A stop waits until the frame is
// out, so that none of it reaches the shell's screen after the process is
// continued.
void Present() {
    sigset_t stop, old;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &old);
    TakeWake();
    if (InputWaiting() || LineBusyMs() > 0) {
        g_deferred = true;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return;
    }
    g_deferred = !RenderFrame();
    // A frame not written whole leaves the terminal unknown: the next one
    // repaints it all rather than trusting what was not sent.
    if (!g_out.empty() && !TtyWriteAll(g_fd, g_out.data(), g_out.size())) g_render->Invalidate();
    if (g_lineBytesPerSec && !g_out.empty()) {
        const uint64_t now = NowMs();
        g_lineFreeAt = (g_lineFreeAt > now ? g_lineFreeAt : now) + uint64_t(g_out.size()) * 1000u / g_lineBytesPerSec;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The terminal went away (end of input or a read error): nothing more can
// be read or shown.
[[noreturn]] void TerminalLost() { PlatExit(1); }

// Waits up to timeoutMs (-1: no limit) for input; reads what is there.
// True when bytes arrived.  A resize on the way is repainted at once.
bool Pump(int timeoutMs) {
    for (;;) {
        struct pollfd p[2] = {{g_fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        int n = poll(p, 2, timeoutMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            TerminalLost();
        }
        if (n == 0) return false;
        if (p[1].revents & POLLIN) {
            Present();
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                if (timeoutMs < 0) continue;
                return false;
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            uint8_t buf[256];
            ssize_t r = read(g_fd, buf, sizeof buf);
            if (r > 0) {
                if (g_lineBytesPerSec) g_lastInputAt = NowMs();
                g_in.insert(g_in.end(), buf, buf + r);
                return true;
            }
            if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            TerminalLost();
        }
    }
}

// Waits for input up to timeoutMs (-1: no limit) while a frame owed is sent
// as soon as the line has taken the one before it.  True when bytes arrived.
bool PumpPresenting(int timeoutMs) {
    const uint64_t until = timeoutMs < 0 ? 0 : NowMs() + uint64_t(timeoutMs);
    for (;;) {
        int wait = timeoutMs;
        if (g_deferred) {
            int busy = LineBusyMs();
            if (busy <= 0) {
                Present();
                if (!g_deferred) continue;
                busy = OwedWaitMs();
            }
            // Keys waiting: they are read at once; otherwise the line is
            // looked at again when it should be free, or a frame too large
            // for the wait for another key when that is over.
            if (busy <= 0) busy = 1;
            if (wait < 0 || busy < wait) wait = busy;
        }
        if (timeoutMs >= 0) {
            const uint64_t now = NowMs();
            const int left = until > now ? int(until - now) : 0;
            if (wait < 0 || left < wait) wait = left;
        }
        if (Pump(wait)) return true;
        if (timeoutMs >= 0 && NowMs() >= until) return false;
    }
}

void Consume(size_t used, const KeyPair& k, const MouseEvent& m) {
    if (used > g_in.size()) used = g_in.size();
    g_in.erase(g_in.begin(), g_in.begin() + long(used));
    if (k.ch == 0 && k.scan == MouseScan) g_mice.push_back(m);
    if (k.ch != 0 || k.scan != 0) g_ready.push_back(k);
}

// Decodes every complete key of the bytes read so far.
void DecodeComplete() {
    while (!g_in.empty()) {
        KeyPair k{};
        MouseEvent m{};
        size_t used = KeyDecode(g_in.data(), g_in.size(), false, &k, &m);
        if (used == 0) break;
        Consume(used, k, m);
    }
}

void Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    if (g_fd >= 0) close(g_fd);
    g_fd = -1;
}

// Opens the terminal (/dev/tty) where its type (term) can be drawn on, and
// notes its mode and the speed of its line; false with a message for the
// user where there is none to draw on.
bool OpenTerminal(const char* term, std::string* error) {
    if (!term || !*term) {
        Fail(error, "the terminal type is not set (TERM); a full-screen terminal is needed");
        return false;
    }
    if (std::strcmp(term, "dumb") == 0) {
        Fail(error, "the terminal type \"dumb\" cannot place the cursor; a full-screen terminal is needed");
        return false;
    }
    g_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_fd < 0) {
        Fail(error, std::string("no terminal to draw on (/dev/tty: ") + std::strerror(errno) + ")");
        return false;
    }
    if (tcgetattr(g_fd, &g_saved) != 0) {
        Fail(error, std::string("/dev/tty is not a terminal: ") + std::strerror(errno));
        return false;
    }
    g_lineBytesPerSec = SlowLineBytesPerSec(cfgetospeed(&g_saved));
    g_lineFreeAt = 0;
    g_deferred = false;
    return true;
}

// The capabilities of the terminal type, with the colours and the glyphs
// this terminal can show (NO_COLOR, the locale).
bool CapsForTerminal(const char* term, TermCaps* caps, std::string* error) {
    std::string why;
    if (!TermLoadCaps(term, g_fd, caps, &why)) {
        Fail(error, why);
        return false;
    }
    g_defaultRows = caps->lines;
    g_defaultCols = caps->cols;
    const char* noColor = getenv("NO_COLOR");
    if (noColor && *noColor) caps->colors = TermColors::Mono;
    caps->glyphs = Utf8Locale() ? TermGlyphs::Utf8
                   : (!caps->acsc.empty() && !caps->smacs.empty()) ? TermGlyphs::Acs
                                                                   : TermGlyphs::Ascii;
    return true;
}

// The pipe by which the signal handlers wake the key reader.
bool OpenWakePipe(std::string* error) {
    if (pipe(g_wake) != 0) {
        Fail(error, std::string("cannot set up the terminal: ") + std::strerror(errno));
        return false;
    }
    for (int fd : g_wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

// The mirrored steps of taking over the terminal and giving it back, and
// the bytes of each direction prepared from them.
void PrepareSteps(const char* term, const TermCaps& caps) {
    // Each on-string at start, each off-string at the end.
    g_steps.clear();
    // Without an alternate screen (the Linux console, vt100) the program's
    // last frame would stay under the shell's prompt: it is cleared instead,
    // after the colours are back to normal.
    g_steps.push_back({caps.smcup, caps.rmcup.empty() ? caps.clear : caps.rmcup});
    // Alt arrives as an Esc prefix.  The user's own setting is saved first
    // and restored at the end; where the terminal cannot restore, the mode
    // ends off as it starts in a new terminal.
    g_steps.push_back({"\x1b[?1036s\x1b[?1036h", "\x1b[?1036l\x1b[?1036r"});
    g_steps.push_back({"", caps.cnorm});                      // the cursor shows again
    g_steps.push_back({"", caps.rmacs + caps.sgr0});          // plain characters and colours
    if (caps.linuxConsole) g_steps.push_back({"", "\x1b[10]\x1b[11]"});   // default bell tone
    // Mouse reports (presses, releases and the wheel, in the SGR form) where
    // the terminal has a mouse and the user allows it.
    if (PlatMouseAllowed() && TermHasMouse(term, caps.linuxConsole))
        g_steps.push_back({"\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l"});
    // CAN first ends any escape sequence a signal may have cut in half.
    std::string off = "\x18";
    g_setup.clear();
    for (const Step& s : g_steps) g_setup += s.on;
    for (auto it = g_steps.rbegin(); it != g_steps.rend(); ++it) off += it->off;
    g_restoreLen = off.size() < sizeof g_restore ? off.size() : sizeof g_restore;
    std::memcpy(g_restore, off.data(), g_restoreLen);
}

// The renderer for the terminal, and the screen model as large as the
// terminal, blank.
void SetUpScreen(const TermCaps& caps) {
    int rows, cols;
    TerminalSize(&rows, &cols);
    // The screen has the terminal's rows as found.  A terminal of fewer than
    // kMinRows rows gets that many, the fewest on which the main screen still
    // shows a planet row; it then shows their top part.
    g_startRows = uint16_t(rows < kMinRows ? kMinRows : rows > ScreenMaxRows ? ScreenMaxRows : rows);
    static std::optional<TermRenderer> renderer;   // built once: its tables are not small
    renderer.emplace(caps);
    g_render = &*renderer;
    g_render->SetSize(rows, cols);

    ScreenModel& m = PlatScreen();
    m.rows = g_startRows;
    // As wide as the terminal; a narrower one shows the left 80 columns.
    m.cols = uint16_t(cols < ScreenCols ? ScreenCols : cols > ScreenMaxCols ? ScreenMaxCols : cols);
    m.color = caps.colors != TermColors::Mono;
    m.curRow = m.curCol = 0;
    m.cursor = VIOCURSORINFO{6, 7, 1, 0};
    // The mode's cells start blank; a later mode blanks its own (VioSetMode).
    for (size_t i = 0; i < size_t(m.rows) * m.cols * 2; i += 2) {
        m.cells[i] = ' ';
        m.cells[i + 1] = 0x07;
    }
}

// The handlers of resizes, continues, stops and fatal signals, and the
// restore at exit.
void CatchSignals() {
    TtyCatchFatalSignals(Restore);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = OnContinue;
    sigaction(SIGCONT, &sa, nullptr);
    struct sigaction was;   // a stop ignored by whoever started us stays ignored
    g_stopIgnored = sigaction(SIGTSTP, nullptr, &was) == 0 && was.sa_handler == SIG_IGN;
    if (!g_stopIgnored) {
        sa.sa_handler = OnStop;
        sigaction(SIGTSTP, &sa, nullptr);
    }
    static bool atexitSet = false;
    if (!atexitSet) atexit(AtExit);
    atexitSet = true;
}

}  // namespace

extern const PlatBackendOps kTermOps;

bool PlatStartTerminal(std::string* error) {
    if (PlatStarted()) return true;
    const char* term = getenv("TERM");
    if (!OpenTerminal(term, error)) return false;
    TermCaps caps;
    if (!CapsForTerminal(term, &caps, error)) return false;
    if (!OpenWakePipe(error)) return false;
    PrepareSteps(term, caps);
    SetUpScreen(caps);
    // Handlers first, so that a signal during the take-over still restores.
    CatchSignals();
    if (!TakeOver()) {
        std::string e = std::strerror(errno);
        Restore();
        Fail(error, "cannot switch the terminal to raw input: " + e);
        return false;
    }
    PlatSetBackendOps(&kTermOps);
    return true;
}

namespace {

void TermInvalidate() {
    if (g_render) g_render->Invalidate();
}

void TermReadKey(KeyPair* key) {
    Present();
    for (;;) {
        DecodeComplete();
        if (!g_ready.empty()) {
            *key = g_ready.front();
            g_ready.pop_front();
            // Ctrl-Z suspends wherever the program reads a key, as the
            // terminal's own suspend character would outside raw mode.
            if (IsSuspendKey(*key)) {
                g_stopAsked = 1;
                Present();
                continue;
            }
            g_haveMouse = key->ch == 0 && key->scan == MouseScan && !g_mice.empty();
            if (g_haveMouse) {
                g_mouse = g_mice.front();
                g_mice.pop_front();
            }
            return;
        }
        if (g_in.empty()) {
            PumpPresenting(-1);
            continue;
        }
        // An incomplete prefix (a lone Esc so far): wait briefly for the rest.
        if (!PumpPresenting(KeyEscWaitMs)) {
            KeyPair k{};
            MouseEvent m{};
            size_t used = KeyDecode(g_in.data(), g_in.size(), true, &k, &m);
            Consume(used ? used : 1, k, m);
        }
    }
}

bool TermTakeMouse(MouseEvent* ev) {
    if (!g_haveMouse) return false;
    g_haveMouse = false;
    *ev = g_mouse;
    return true;
}

uint64_t TermNowMs() { return NowMs(); }

bool TermKeyWaiting() {
    Present();
    while (Pump(0)) {
    }
    DecodeComplete();
    // A Ctrl-Z waiting is no key: the program stops here, and a poll for
    // keys (a spinner) goes on after it is continued.
    while (!g_ready.empty() && IsSuspendKey(g_ready.front())) {
        g_ready.pop_front();
        g_stopAsked = 1;
        Present();
        while (Pump(0)) {
        }
        DecodeComplete();
    }
    return !g_ready.empty() || !g_in.empty();
}

void TermBeep(uint16_t freq, uint16_t ms) { g_render->Bell(freq, ms); }

void TermSleep(uint32_t ms) {
    Present();
    struct timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L}, left{};
    while (nanosleep(&t, &left) != 0 && errno == EINTR) t = left;
}

uint16_t TermMaxRows() {
    int rows, cols;
    TerminalSize(&rows, &cols);
    if (rows > ScreenMaxRows) rows = ScreenMaxRows;
    return uint16_t(rows > g_startRows ? rows : g_startRows);
}

uint16_t TermMaxCols() {
    int rows, cols;
    TerminalSize(&rows, &cols);
    if (cols > ScreenMaxCols) cols = ScreenMaxCols;
    const uint16_t now = PlatScreen().cols;
    return uint16_t(cols > now ? cols : now);
}

void TermDisplaySize(uint16_t* rows, uint16_t* cols) {
    int r, c;
    TerminalSize(&r, &c);
    *rows = uint16_t(r < kMinRows ? kMinRows : r > ScreenMaxRows ? ScreenMaxRows : r);
    *cols = uint16_t(c < ScreenCols ? ScreenCols : c > ScreenMaxCols ? ScreenMaxCols : c);
}

uint16_t TermShownCols() {
    int rows, cols;
    TerminalSize(&rows, &cols);
    return uint16_t(cols > ScreenMaxCols ? ScreenMaxCols : cols);
}

void TermExit(int status) {
    Restore();
    std::fflush(nullptr);
    PlatLeakCheck();
    _exit(status);
}

}  // namespace

const PlatBackendOps kTermOps = {PlatBackendKind::Terminal, Present, TermInvalidate, TermReadKey, TermKeyWaiting,
                                 TermBeep, TermSleep, TermMaxRows, TermExit, TermTakeMouse, TermNowMs,
                                 TermMaxCols, TermDisplaySize, TermShownCols};
