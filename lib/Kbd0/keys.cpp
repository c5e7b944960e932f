// Key input: the byte source under the reader (keyboard, recording,
// playback), the key codes built from it, and the hot-key lookup done on
// every key read.
//
// Owns the module state of the key stream: the mode, the caller's buffer,
// its limit and position, the play delay, the scan code held back after a
// 0 or 0xE0 prefix, and the hot-key table with its running flag.  The
// keystroke macro handlers live in macros.cpp and reach this state only
// through KeyRecord, KeyPlay and KeyStop.
#include "lib/Kbd0/kbd0.h"

#include <cstring>

#include "lib/Kbd0/kbd0int.h"
#include "lib/Mem1/mem1.h"
#include "platform/dos.h"

namespace {

// ---- Keyboard bytes -----------------------------------------------------------

bool g_heldPending = false;   // a scan code is waiting after a 0/0xE0 prefix
uint8_t g_heldScan = 0;
// The event of the mouse pair read last from the keyboard.  A mouse pair
// played back from a recording has none and is dropped.
MouseEvent g_mouse{};
bool g_mouseValid = false;

uint8_t KeyboardByte() {
    if (g_heldPending) {
        g_heldPending = false;
        return g_heldScan;
    }
    KeyPair pair{0, 0};
    ConReadKey(&pair);
    if (pair.ch == 0 || pair.ch == 0xE0) {
        g_heldScan = pair.scan;
        g_heldPending = true;
    }
    if (pair.ch == 0 && pair.scan == MouseScan) g_mouseValid = ConReadMouse(&g_mouse);
    return pair.ch;
}

bool KeyboardWaiting() { return g_heldPending || ConKeyWaiting(); }

// ---- The byte source ----------------------------------------------------------

KeyStreamMode g_mode = KeyStreamDirect;
uint8_t* g_recordBuf = nullptr;       // while recording
const uint8_t* g_playBuf = nullptr;   // while playing back
uint16_t g_limit = 0;
uint16_t g_position = 0;
uint16_t g_playDelay = 0;

// ---- Hot keys -----------------------------------------------------------------

struct HotKey {
    KeyCode key;
    HotKeyHandler handler;
    HotKeyContextHandler withContext;   // set instead of handler for KeyAddHotWith
    void* context;
};

// The table starts in the program's data and moves into an allocated block
// at the first registration.
HotKey g_initialHot[2] = {
    {KeyCtrlF1, KeyRecordToggle, nullptr, nullptr},
    {KeyCtrlF2, KeyPlayBack, nullptr, nullptr},
};
HotKey* g_hot = g_initialHot;
uint16_t g_hotCount = 2;
bool g_hotAllocated = false;
bool g_hotRunning = false;

}  // namespace

KeyStreamMode KeyStreamGetMode() { return g_mode; }

uint8_t KeyByte() {
    if (g_mode != KeyStreamDirect && g_position >= g_limit) g_mode = KeyStreamDirect;
    switch (g_mode) {
    case KeyStreamRecording: {
        uint8_t b = KeyboardByte();
        g_recordBuf[g_position++] = b;
        return b;
    }
    case KeyStreamPlayback:
        g_mouseValid = false;
        if (g_playDelay != 0) DosSleep(g_playDelay);
        return g_playBuf[g_position++];
    case KeyStreamDirect:
        break;
    }
    return KeyboardByte();
}

void KeyTone(uint16_t freq) { DosBeep(freq, 75); }

bool KeyRecord(uint8_t* buffer, uint16_t capacity) {
    g_recordBuf = buffer;
    g_playBuf = nullptr;
    g_limit = capacity;
    g_position = 0;
    g_mode = (buffer && capacity) ? KeyStreamRecording : KeyStreamDirect;
    return g_mode == KeyStreamRecording;
}

bool KeyPlay(const uint8_t* buffer, uint16_t length) {
    if (g_mode != KeyStreamDirect) return false;
    g_playBuf = buffer;
    g_recordBuf = nullptr;
    g_limit = length;
    g_position = 0;
    if (buffer && length) g_mode = KeyStreamPlayback;
    return g_mode == KeyStreamPlayback;
}

uint16_t KeyStop() {
    g_mode = KeyStreamDirect;
    return g_position;
}

void KeySetPlayDelay(uint16_t ms) { g_playDelay = ms; }

namespace {

// One key from the stream through the hot-key lookup; 0 when a hot key
// consumed it.
// A mouse event is given only to a reader that takes them (mouse true).
KeyCode ReadOne(bool upcase, bool mouse) {
    uint8_t b = KeyByte();
    KeyCode code;
    if (b == 0 || b == 0xE0)
        code = KeyCode(256 + KeyByte());
    else if (upcase && b >= 'a' && b <= 'z')
        code = KeyCode(b - 32);
    else
        code = b;
    if (code == KeyMouse) {
        if (mouse && g_mouseValid) return code;
        g_mouseValid = false;
        return 0;
    }

    if (g_hotRunning) return code;

    const HotKey* hot = nullptr;
    for (uint16_t i = 0; i < g_hotCount; ++i) {
        if (g_hot[i].key == code && (g_hot[i].handler || g_hot[i].withContext)) {
            hot = &g_hot[i];
            break;
        }
    }
    if (!hot) return code;

    g_hotRunning = true;
    const HotKey h = *hot;   // a handler may register further hot keys
    KeyCode result = h.handler ? h.handler(code) : h.withContext(code, h.context);
    g_hotRunning = false;
    return result;
}

}  // namespace

KeyCode KeyGet(bool upcase) {
    for (;;) {
        KeyCode code = ReadOne(upcase, false);
        if (code != 0) return code;
        // Consumed by a hot key (or a mouse event dropped): wait for the next key.
    }
}

KeyCode KeyGetMouse(bool upcase) {
    for (;;) {
        KeyCode code = ReadOne(upcase, true);
        if (code != 0) return code;
    }
}

bool KeyMouseEvent(MouseEvent* ev) {
    if (!g_mouseValid) return false;
    if (ev) *ev = g_mouse;
    return true;
}

bool KeyReady() {
    if (g_mode == KeyStreamPlayback) return g_position < g_limit;
    return KeyboardWaiting();
}

void KeyFlush() {
    // Each waiting key is read once.  A hot key among them runs its handler;
    // the flush then looks again whether keys are waiting rather than wait
    // for (and drop) the next key typed.  A flushed Ctrl-F2 may start a
    // playback; its keys are meant for the reader that comes next, so the
    // flush stops there too.
    while (g_mode != KeyStreamPlayback && KeyReady()) ReadOne(false, false);
}

KeyCode KeyGetOneOf(const char* chars, const char* scans) {
    size_t nChars = chars ? std::strlen(chars) : 0;
    size_t nScans = scans ? std::strlen(scans) : 0;
    KeyFlush();
    for (;;) {
        KeyCode code = KeyGet(true);
        if (code < 256) {
            if (nChars && std::memchr(chars, int(code), nChars)) return code;
        } else if (code < 512) {
            if (nScans && std::memchr(scans, int(code - 256), nScans)) return code;
        }
        KeyTone(KeyToneError);
    }
}

namespace {

uint16_t AddHot(const HotKey& entry) {
    for (uint16_t i = 0; i < g_hotCount; ++i)
        if (g_hot[i].key == entry.key) return 0;

    HotKey* table = g_hot;
    if (!g_hotAllocated) {
        table = static_cast<HotKey*>(MemAlloc(sizeof(HotKey) * g_hotCount, "Kbd0", __LINE__));
        if (!table) return 0;
        std::memcpy(table, g_initialHot, sizeof(HotKey) * g_hotCount);
        g_hot = table;
        g_hotAllocated = true;
    }
    table = static_cast<HotKey*>(
        MemRealloc(g_hot, sizeof(HotKey) * (g_hotCount + 1u), "Kbd0", __LINE__));
    if (!table) return 0;
    g_hot = table;
    g_hot[g_hotCount] = entry;
    ++g_hotCount;
    return 1;
}

}  // namespace

uint16_t KeyAddHot(KeyCode key, HotKeyHandler handler) { return AddHot({key, handler, nullptr, nullptr}); }

uint16_t KeyAddHotWith(KeyCode key, HotKeyContextHandler handler, void* context) {
    return AddHot({key, nullptr, handler, context});
}
