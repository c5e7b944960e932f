// The two backends behind the services: each is a table of operations,
// installed once when it starts; the services call through the table and
// know no backend by name.
#pragma once
#include <cstdint>

#include "platform/dos.h"

enum class PlatBackendKind { None, Memory, Terminal };

struct PlatBackendOps {
    PlatBackendKind kind;
    void (*present)();                       // bring the display up to date
    void (*invalidate)();                    // forget what the display shows
    void (*readKey)(KeyPair* key);           // wait for a key
    bool (*keyWaiting)();                    // a key is there (no waiting)
    void (*beep)(uint16_t freq, uint16_t ms);
    void (*sleep)(uint32_t ms);
    uint16_t (*maxRows)();                   // rows a mode may have
    void (*exit)(int status);                // must not return
    // The mouse event behind the mouse pair the last key read gave.
    bool (*takeMouse)(MouseEvent* ev);
    uint64_t (*nowMs)();                     // the backend's clock, for double clicks
};

PlatBackendKind PlatBackend();
// Installs a backend's table; nullptr (or a table of kind None) stops any.
void PlatSetBackendOps(const PlatBackendOps* ops);
// Only to stop a backend (kind None): a test process that ran one before.
void PlatSetBackend(PlatBackendKind kind);

// Rows a mode may have on the display (a set to more is refused).
uint16_t PlatDisplayMaxRows();
