// The two backends behind the services, as the service layer calls them.
#pragma once
#include <cstdint>

#include "platform/dos.h"

enum class PlatBackendKind { None, Memory, Terminal };
PlatBackendKind PlatBackend();
void PlatSetBackend(PlatBackendKind kind);

// Rows a mode may have on the display (a set to more is refused).
uint16_t PlatDisplayMaxRows();

// The mouse event behind the mouse pair a backend's key read gave last.
bool MemTakeMouse(MouseEvent* ev);
bool TermTakeMouse(MouseEvent* ev);
uint64_t TermNowMs();

// Memory backend.
void MemReadKey(KeyPair* key);
bool MemKeyWaiting();
void MemBeep(uint16_t freq, uint16_t ms);
void MemSleep(uint32_t ms);
uint16_t MemMaxRows();
[[noreturn]] void MemScrExit(int status);

// Terminal backend.
void TermPresent();
void TermReadKey(KeyPair* key);
bool TermKeyWaiting();
void TermBeep(uint16_t freq, uint16_t ms);
void TermSleep(uint32_t ms);
uint16_t TermMaxRows();
[[noreturn]] void TermExit(int status);
