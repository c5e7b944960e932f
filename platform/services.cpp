// The kernel services and the console keys, handed to whichever backend
// runs; and the end of the program.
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

// Before any backend runs: nothing to show, no keys; an exit just exits.
const PlatBackendOps kNone = {PlatBackendKind::None, NoPresent, NoPresent, NoReadKey, NoKeyWaiting,
                              NoBeep, NoSleep, NoMaxRows, NoExit};
const PlatBackendOps* g_ops = &kNone;

}  // namespace

PlatBackendKind PlatBackend() { return g_ops->kind; }
void PlatSetBackendOps(const PlatBackendOps* ops) { g_ops = ops ? ops : &kNone; }
void PlatSetBackend(PlatBackendKind kind) {
    if (kind == PlatBackendKind::None) g_ops = &kNone;
}

bool PlatStarted() { return g_ops->kind != PlatBackendKind::None; }

uint16_t PlatDisplayMaxRows() { return g_ops->maxRows(); }

void PlatExit(int status) {
    g_ops->exit(status);
    std::fflush(nullptr);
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

void ConReadKey(KeyPair* key) {
    KeyPair k{};
    g_ops->readKey(&k);
    if (key) *key = k;
}

bool ConKeyWaiting() { return g_ops->keyWaiting(); }
