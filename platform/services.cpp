// The kernel services and the console keys, handed to whichever backend
// runs; and the end of the program.
#include <cstdio>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {
PlatBackendKind g_backend = PlatBackendKind::None;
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

void ConReadKey(KeyPair* key) {
    KeyPair k{};
    if (g_backend == PlatBackendKind::Terminal) TermReadKey(&k);
    else MemReadKey(&k);
    if (key) *key = k;
}

bool ConKeyWaiting() {
    if (g_backend == PlatBackendKind::Terminal) return TermKeyWaiting();
    return MemKeyWaiting();
}
