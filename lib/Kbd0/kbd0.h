// Key input: one 16-bit key code space, hot keys, keystroke recording and
// playback.  Every part of the program reads its keys here.
#pragma once
#include <cstdint>

#include "platform/dos.h"

// 1-255 an ordinary key by its character code; 256 + scan code an extended
// key; 0 is never a key (no key taken).
using KeyCode = uint16_t;

enum : KeyCode {
    KeyCtrlF = 6,
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyCtrlQ = 17,
    KeyCtrlR = 18,
    KeyCtrlU = 21,
    KeyCtrlV = 22,
    KeyCtrlX = 24,
    KeyCtrlY = 25,
    KeyEsc = 27,
    KeySpace = 32,
    KeyPlus = 43,
    KeyMinus = 45,
    KeySlash = 47,
    KeyAltBackspace = 270,
    KeyAltE = 274,
    KeyAltR = 275,
    KeyAltT = 276,
    KeyAltEnter = 284,
    KeyAltA = 286,
    KeyAltS = 287,
    KeyAltD = 288,
    KeyAltF = 289,
    KeyAltG = 290,
    KeyAltH = 291,
    KeyAltL = 294,
    KeyAltB = 304,
    KeyAltC = 302,
    KeyAltN = 305,
    KeyAltX = 301,
    KeyAltV = 303,
    KeyAltM = 306,
    KeyF1 = 315,
    KeyF2 = 316,
    KeyF3 = 317,
    KeyF4 = 318,
    KeyF5 = 319,
    KeyF6 = 320,
    KeyF7 = 321,
    KeyF8 = 322,
    KeyF9 = 323,
    KeyF10 = 324,
    KeyHome = 327,
    KeyUp = 328,
    KeyPgUp = 329,
    KeyLeft = 331,
    KeyRight = 333,
    KeyEnd = 335,
    KeyDown = 336,
    KeyPgDn = 337,
    KeyIns = 338,
    KeyDel = 339,
    KeyCtrlF1 = 350,
    KeyCtrlF2 = 351,
    KeyCtrlLeft = 371,
    KeyCtrlRight = 372,
    KeyCtrlEnd = 373,
    KeyCtrlHome = 375,
    KeyAltMinus = 386,
    KeyCtrlUp = 397,
    KeyCtrlDown = 401,
    KeyMouse = 511,        // a mouse event (KeyGetMouse only)
};

KeyCode KeyGet(bool upcase);
// Like KeyGet, and also gives KeyMouse for a mouse event, whose details
// KeyMouseEvent then gives.  KeyGet and every other reader drop mouse
// events, so a click never reaches them as characters.
KeyCode KeyGetMouse(bool upcase);
bool KeyMouseEvent(MouseEvent* ev);
bool KeyReady();
void KeyFlush();
// chars: allowed ordinary keys; scans: allowed scan codes of extended keys.
KeyCode KeyGetOneOf(const char* chars, const char* scans);
void KeySetPlayDelay(uint16_t ms);
uint8_t KeyByte();

// Hot keys: the handler returns 0 when it consumed the key, or the key code
// to deliver in its place.
using HotKeyHandler = KeyCode (*)(KeyCode key);
uint16_t KeyAddHot(KeyCode key, HotKeyHandler handler);
// The same for a handler that needs its owner's state: it gets `context`.
using HotKeyContextHandler = KeyCode (*)(KeyCode key, void* context);
uint16_t KeyAddHotWith(KeyCode key, HotKeyContextHandler handler, void* context);

bool KeyRecord(uint8_t* buffer, uint16_t capacity);
bool KeyPlay(const uint8_t* buffer, uint16_t length);
uint16_t KeyStop();

// The built-in handlers: Ctrl-F1 record toggle, Ctrl-F2 play back, and the
// debugger breakpoint that start-up binds to Ctrl-V under /debug.
KeyCode KeyRecordToggle(KeyCode key);
KeyCode KeyPlayBack(KeyCode key);
KeyCode KeyDebugBreak(KeyCode key);
// The recorded length (0 to 1024).
uint16_t KeyRecordedLength();
