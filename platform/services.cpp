// The services above the backends: the table of the backend that runs and
// the calls that go through it (the display's size, presenting, the kernel's
// tones and sleep, the console keys with their double clicks), the refresh
// hook, and the end of the program.  Knows no backend by name.
#include <cstdio>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {

void NoPresent() {}
void NoReadKey(KeyPair* key) { *key = KeyPair{}; }
bool NoKeyWaiting() { return false; }
void NoBeep(uint16_t, uint16_t) {}
void NoSleep(uint32_t) {}
uint16_t NoMaxRows() { return PlatScreen().rows; }
void NoExit(int) {}
bool NoMouse(MouseEvent*) { return false; }
uint64_t NoClock() { return 0; }
uint16_t NoMaxCols() { return PlatScreen().cols; }
void NoDisplaySize(uint16_t*, uint16_t*) {}

// Before any backend runs: nothing to show, no keys; an exit just exits.
const PlatBackendOps kNone = {PlatBackendKind::None, NoPresent, NoPresent, NoReadKey, NoKeyWaiting, NoBeep,
                              NoSleep, NoMaxRows, NoExit, NoMouse, NoClock, NoMaxCols, NoDisplaySize,
                              NoMaxCols};
const PlatBackendOps* g_ops = &kNone;

bool g_mouseAllowed = true;
// The event of the mouse pair read last, and the last left press for
// telling a double click.
MouseEvent g_mouse{};
bool g_haveMouse = false;
MouseEvent g_lastPress{};
uint64_t g_lastPressAt = 0;
constexpr uint64_t kDoubleClickMs = 400;
void (*g_refreshHook)(void*) = nullptr;
void* g_refreshContext = nullptr;

}  // namespace

void PlatSetRefreshHook(void (*hook)(void* context), void* context) {
    g_refreshHook = hook;
    g_refreshContext = context;
}
void PlatRunRefreshHook() {
    if (g_refreshHook) g_refreshHook(g_refreshContext);
}

PlatBackendKind PlatBackend() { return g_ops->kind; }
void PlatSetBackendOps(const PlatBackendOps* ops) { g_ops = ops ? ops : &kNone; }
void PlatSetBackend(PlatBackendKind kind) {
    if (kind == PlatBackendKind::None) g_ops = &kNone;
}

bool PlatStarted() { return g_ops->kind != PlatBackendKind::None; }

uint16_t PlatDisplayMaxRows() { return g_ops->maxRows(); }

uint16_t PlatDisplayMaxCols() { return g_ops->maxCols(); }

void PlatDisplaySize(uint16_t* rows, uint16_t* cols) {
    uint16_t r = PlatScreen().rows, c = PlatScreen().cols;
    g_ops->displaySize(&r, &c);
    if (rows) *rows = r;
    if (cols) *cols = c;
}

uint16_t PlatDisplayShownCols() {
    const uint16_t cols = PlatScreen().cols;
    const uint16_t shown = g_ops->shownCols();
    return shown < cols ? shown : cols;
}

void PlatExit(int status) {
    g_ops->exit(status);
    std::fflush(nullptr);
    PlatLeakCheck();
    _exit(status);
}

void PlatPresent() { g_ops->present(); }

void PlatInvalidateScreen() { g_ops->invalidate(); }

uint16_t DosGetMachineMode(uint8_t* mode) {
    // Real mode: the screen library writes straight into the model.
    if (mode) *mode = 0;
    return 0;
}

uint16_t DosBeep(uint16_t freq, uint16_t ms) {
    g_ops->beep(freq, ms);
    return 0;
}

uint16_t DosSleep(uint32_t ms) {
    g_ops->sleep(ms);
    return 0;
}

void PlatAllowMouse(bool allowed) { g_mouseAllowed = allowed; }
bool PlatMouseAllowed() { return g_mouseAllowed; }

void ConReadKey(KeyPair* key) {
    KeyPair k{};
    g_ops->readKey(&k);
    g_haveMouse = false;
    if (k.ch == 0 && k.scan == MouseScan) {
        MouseEvent e{};
        if (g_ops->takeMouse(&e)) {
            // A second left press on the same cell soon after the first is a
            // double click; a third starts over.
            const uint64_t now = g_ops->nowMs();
            if (e.kind == MousePress && e.button == 0) {
                if (g_lastPress.clicks == 1 && g_lastPress.row == e.row && g_lastPress.col == e.col &&
                    now - g_lastPressAt <= kDoubleClickMs)
                    e.clicks = 2;
                g_lastPress = e;
                g_lastPressAt = now;
            } else if (e.kind != MouseRelease) {
                g_lastPress = MouseEvent{};
            }
            g_mouse = e;
            g_haveMouse = true;
        }
    }
    if (key) *key = k;
}

bool ConReadMouse(MouseEvent* ev) {
    if (!g_haveMouse) return false;
    g_haveMouse = false;
    if (ev) *ev = g_mouse;
    return true;
}

bool ConKeyWaiting() { return g_ops->keyWaiting(); }
