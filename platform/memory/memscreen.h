// The memory backend's controls for tests: read every cell and the cursor,
// queue keys, read the tone log, and the virtual clock that sleeps advance.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

uint8_t MemScrChar(uint16_t row, uint16_t col);
uint8_t MemScrAttr(uint16_t row, uint16_t col);
// The characters of one row (one per column, code page 437 bytes).
std::string MemScrRowText(uint16_t row);
void MemScrCursor(uint16_t* row, uint16_t* col, bool* visible);

// Key queue.  Codes as the program's KeyCode: 1-255 ordinary, 256 + scan
// code for extended keys.
void MemScrQueueKey(uint16_t code);
void MemScrQueueKeys(const std::vector<uint16_t>& codes);
void MemScrQueueText(const char* text);   // each byte an ordinary key
void MemScrQueuePair(KeyPair pair);
// Bytes as a terminal sends them, decoded as the terminal backend decodes
// them (keys and mouse reports; the end of the bytes ends a sequence).
void MemScrQueueBytes(const std::string& bytes);
size_t MemScrKeysLeft();
void MemScrClearKeys();
// The next n waiting tests report no key even when keys are queued.
void MemScrNoKeyPolls(unsigned n);

struct MemTone {
    uint16_t freq;
    uint16_t ms;
};
const std::vector<MemTone>& MemScrTones();
void MemScrClearTones();

// Virtual milliseconds slept so far.
uint64_t MemScrClock();

// Rows the memory "display" can show; a mode with more rows is refused.
// Defaults to the rows given at start.
void MemScrSetMaxRows(uint16_t rows);
// The memory display's size changes, as a terminal's does when resized, and
// the refresh hook runs as the terminal's key reader would run it.
void MemScrResizeDisplay(uint16_t rows, uint16_t cols);

// Called by PlatExit(status) under the memory backend; it must not return
// (a test typically records the screen and calls _exit).  Without a hook,
// PlatExit calls _exit(status).
void MemScrSetExitHook(void (*hook)(int status));
// Called when a key is read and the queue is empty.  It may queue more keys
// and return, and the read goes on with them; when it returns with the queue
// still empty (or there is no hook) the program ends with PlatExit(99).
void MemScrSetNoKeysHook(void (*hook)());
// Called when the waiting test finds the queue empty (not while no-key polls
// set by MemScrNoKeyPolls are counting down); it may end the run there, e.g.
// to look at a screen that only shows while the program polls.
void MemScrSetIdlePollHook(void (*hook)());
