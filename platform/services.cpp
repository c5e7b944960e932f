// The kernel services and the console keys, handed to whichever backend
// runs; and the end of the program.
#include <cstdio>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/memscreen.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {
PlatBackendKind g_backend = PlatBackendKind::None;
bool g_mouseAllowed = true;
// The event of the mouse pair read last, and the last left press for
// telling a double click.
MouseEvent g_mouse{};
bool g_haveMouse = false;
MouseEvent g_lastPress{};
uint64_t g_lastPressAt = 0;
constexpr uint64_t kDoubleClickMs = 400;
}

PlatBackendKind PlatBackend() { return g_backend; }
void PlatSetBackend(PlatBackendKind kind) { g_backend = kind; }

bool PlatStarted() { return g_backend != PlatBackendKind::None; }

uint16_t PlatDisplayMaxRows() {
    switch (g_backend) {
    case PlatBackendKind::Terminal: return TermMaxRows();
    case PlatBackendKind::Memory: return MemMaxRows();
    default: return PlatScreen().rows;
    }
}

void PlatExit(int status) {
    switch (g_backend) {
    case PlatBackendKind::Terminal: TermExit(status);
    case PlatBackendKind::Memory: MemScrExit(status);
    default: break;
    }
    std::fflush(nullptr);
    PlatLeakCheck();
    _exit(status);
}

void PlatPresent() {
    if (g_backend == PlatBackendKind::Terminal) TermPresent();
}

uint16_t DosGetMachineMode(uint8_t* mode) {
    // Real mode: the screen library writes straight into the model.
    if (mode) *mode = 0;
    return 0;
}

uint16_t DosBeep(uint16_t freq, uint16_t ms) {
    if (g_backend == PlatBackendKind::Terminal) TermBeep(freq, ms);
    else MemBeep(freq, ms);
    return 0;
}

uint16_t DosSleep(uint32_t ms) {
    if (g_backend == PlatBackendKind::Terminal) TermSleep(ms);
    else MemSleep(ms);
    return 0;
}

void PlatAllowMouse(bool allowed) { g_mouseAllowed = allowed; }
bool PlatMouseAllowed() { return g_mouseAllowed; }

void ConReadKey(KeyPair* key) {
    KeyPair k{};
    if (g_backend == PlatBackendKind::Terminal) TermReadKey(&k);
    else MemReadKey(&k);
    g_haveMouse = false;
    if (k.ch == 0 && k.scan == MouseScan) {
        MouseEvent e{};
        const bool got = g_backend == PlatBackendKind::Terminal ? TermTakeMouse(&e) : MemTakeMouse(&e);
        if (got) {
            // A second left press on the same cell soon after the first is a
            // double click; a third starts over.
            const uint64_t now = g_backend == PlatBackendKind::Terminal ? TermNowMs() : MemScrClock();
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

bool ConKeyWaiting() {
    if (g_backend == PlatBackendKind::Terminal) return TermKeyWaiting();
    return MemKeyWaiting();
}
