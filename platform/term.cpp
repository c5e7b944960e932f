// The terminal backend (being written).
#include <string>
#include <unistd.h>
#include <cstdio>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/screen.h"

// Refuses to start a terminal unless a backend already runs, while the functions below it do
// nothing or give fixed answers, a key read returning Esc (27) at once.
bool PlatStartTerminal(std::string* error) {
    if (PlatStarted()) return true;
    if (error) *error = "the terminal screen is not available yet";
    return false;
}
void TermPresent() {}
void TermReadKey(KeyPair* key) { *key = KeyPair{27, 0}; }
bool TermKeyWaiting() { return false; }
void TermBeep(uint16_t, uint16_t) {}
void TermSleep(uint32_t) {}
uint16_t TermMaxRows() { return PlatScreen().rows; }
void TermExit(int status) {
    // Needed because _exit leaves buffered stdio output unwritten.
    std::fflush(nullptr);
    _exit(status);
}
