// The memory backend: the screen model with no terminal, a queue of keys,
// a log of tones and a virtual clock, for tests.
#include "platform/memory/memscreen.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/term/keydecode.h"

namespace {

// Runs the program against queues and counters in place of a device. PlatStartMemory resets the
// shared screen model and this state, then installs kMemOps, through which the services reach the
// functions here. Tests fill g_keys, and MemReadKey drains it; a decoded mouse report also puts
// its event in g_mice, which the read moves to g_mouse for MemTakeMouse to hand out once. The
// hooks let a test step in when keys run out, when a poll finds none, and at exit.
std::deque<KeyPair> g_keys;
std::deque<MouseEvent> g_mice;   // the events of the mouse pairs queued, in order
bool g_haveMouse = false;
MouseEvent g_mouse{};
unsigned g_noKeyPolls = 0;
std::vector<MemTone> g_tones;
uint64_t g_clock = 0;
uint16_t g_maxRows = 25;
uint16_t g_maxCols = ScreenCols;
void (*g_exitHook)(int) = nullptr;
void (*g_noKeysHook)() = nullptr;
void (*g_idlePollHook)() = nullptr;

bool Inside(uint16_t row, uint16_t col) {
    return row < PlatScreen().rows && col < PlatScreen().cols;
}

// Extended keys as the terminal's decoder delivers them: the cursor block
// (arrows, Home, End, PgUp, PgDn, Ins, Del, alone or with Ctrl or Alt)
// with the 0xE0 prefix of an enhanced keyboard, the others with 0.
bool CursorBlock(uint8_t scan) {
    static const uint8_t kScans[] = {0x48, 0x50, 0x4D, 0x4B, 0x47, 0x4F, 0x49, 0x51, 0x52, 0x53,
                                     0x8D, 0x91, 0x74, 0x73, 0x77, 0x75, 0x84, 0x76, 0x92, 0x93,
                                     0x98, 0xA0, 0x9D, 0x9B, 0x97, 0x9F, 0x99, 0xA1, 0xA2, 0xA3};
    for (uint8_t s : kScans)
        if (s == scan) return true;
    return false;
}

// Code 328 (256 + 0x48) is in the cursor block and gives {0xE0, 0x48}; 315 (256 + 0x3B) is not and
// gives {0, 0x3B}; 65 gives {65, 0}.
KeyPair PairOf(uint16_t code) {
    if (code >= 256) {
        const uint8_t scan = uint8_t(code - 256);
        return KeyPair{uint8_t(CursorBlock(scan) ? 0xE0 : 0), scan};
    }
    return KeyPair{uint8_t(code), 0};
}

}  // namespace

// A const at namespace scope is local to its file unless first declared extern; this also lets
// PlatStartMemory use the table before its definition.
extern const PlatBackendOps kMemOps;

// Does nothing while the terminal backend runs. Called again under the memory backend it starts
// afresh, except that the three hooks stay set.
void PlatStartMemory(uint16_t rows, bool color, uint16_t cols) {
    if (PlatBackend() == PlatBackendKind::Terminal) return;
    if (rows == 0) rows = 25;
    if (rows > ScreenMaxRows) rows = ScreenMaxRows;
    if (cols < ScreenCols) cols = ScreenCols;
    if (cols > ScreenMaxCols) cols = ScreenMaxCols;
    ScreenModel& m = PlatScreen();
    m.rows = rows;
    m.cols = cols;
    m.color = color;
    m.curRow = m.curCol = 0;
    m.cursor = VIOCURSORINFO{6, 7, 1, 0};
    // Blanks the whole buffer, not just rows x cols, so a larger mode set later finds no old
    // cells.
    for (size_t i = 0; i < sizeof m.cells; i += 2) {
        m.cells[i] = ' ';
        m.cells[i + 1] = 0x07;
    }
    g_keys.clear();
    g_mice.clear();
    g_haveMouse = false;
    g_noKeyPolls = 0;
    g_tones.clear();
    g_clock = 0;
    g_maxRows = rows;
    g_maxCols = cols;
    PlatSetBackendOps(&kMemOps);
}

// Cells are found by the model's current width: at 80 columns, row 2, column 5 is byte (2 * 80 +
// 5) * 2 = 330, with its attribute at 331. Outside the screen the result is 0.
uint8_t MemScrChar(uint16_t row, uint16_t col) {
    return Inside(row, col) ? PlatScreen().cells[(row * PlatScreen().cols + col) * 2] : 0;
}

uint8_t MemScrAttr(uint16_t row, uint16_t col) {
    return Inside(row, col) ? PlatScreen().cells[(row * PlatScreen().cols + col) * 2 + 1] : 0;
}

// A row past the screen reads as all spaces, still one per column.
std::string MemScrRowText(uint16_t row) {
    std::string s(PlatScreen().cols, ' ');
    if (row >= PlatScreen().rows) return s;
    for (uint16_t c = 0; c < PlatScreen().cols; ++c) s[c] = char(MemScrChar(row, c));
    return s;
}

void MemScrCursor(uint16_t* row, uint16_t* col, bool* visible) {
    const ScreenModel& m = PlatScreen();
    if (row) *row = m.curRow;
    if (col) *col = m.curCol;
    if (visible) *visible = m.cursor.attr != 0xFFFF;
}

void MemScrQueueKey(uint16_t code) { g_keys.push_back(PairOf(code)); }

void MemScrQueueKeys(const std::vector<uint16_t>& codes) {
    for (uint16_t c : codes) MemScrQueueKey(c);
}

void MemScrQueueText(const char* text) {
    if (!text) return;
    for (; *text; ++text) g_keys.push_back(KeyPair{uint8_t(*text), 0});
}

void MemScrQueuePair(KeyPair pair) { g_keys.push_back(pair); }

void MemScrQueueBytes(const std::string& bytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        KeyPair k{};
        MouseEvent m{};
        size_t used = KeyDecode(p, left, true, &k, &m);
        // A decoder that takes nothing, or claims more than is left, would stall or overrun the
        // loop, so the remaining bytes are dropped.
        if (used == 0 || used > left) used = left;
        p += used;
        left -= used;
        // The event is queued in step with its key pair, since MemReadKey matches the two by order
        // alone.
        if (k.ch == 0 && k.scan == MouseScan) g_mice.push_back(m);
        if (k.ch != 0 || k.scan != 0) g_keys.push_back(k);
    }
}

namespace {
bool MemTakeMouse(MouseEvent* ev) {
    if (!g_haveMouse) return false;
    g_haveMouse = false;
    *ev = g_mouse;
    return true;
}
}  // namespace

size_t MemScrKeysLeft() { return g_keys.size(); }
// Both queues go together: an event left behind would attach itself to a later mouse pair.
void MemScrClearKeys() {
    g_keys.clear();
    g_mice.clear();
}
void MemScrNoKeyPolls(unsigned n) { g_noKeyPolls = n; }
const std::vector<MemTone>& MemScrTones() { return g_tones; }
void MemScrClearTones() { g_tones.clear(); }
uint64_t MemScrClock() { return g_clock; }

void MemScrSetMaxRows(uint16_t rows) {
    g_maxRows = rows > ScreenMaxRows ? uint16_t(ScreenMaxRows) : rows;
}

void MemScrSetExitHook(void (*hook)(int status)) { g_exitHook = hook; }
void MemScrSetNoKeysHook(void (*hook)()) { g_noKeysHook = hook; }
void MemScrSetIdlePollHook(void (*hook)()) { g_idlePollHook = hook; }

// ---- What the services call -------------------------------------------------

namespace {

void MemNothing() {}

void MemReadKey(KeyPair* key) {
    if (g_keys.empty()) {
        if (g_noKeysHook) g_noKeysHook();
        // Tested again because the hook may have queued keys. PlatExit does not return, so front()
        // below always has an element.
        if (g_keys.empty()) PlatExit(99);
    }
    *key = g_keys.front();
    g_keys.pop_front();
    // A mouse pair carries the next event; a pair queued by hand has none.
    g_haveMouse = false;
    if (key->ch == 0 && key->scan == MouseScan && !g_mice.empty()) {
        g_mouse = g_mice.front();
        g_mice.pop_front();
        g_haveMouse = true;
    }
}

// The countdown comes first and skips the idle hook. The queue is tested after the hook, so keys
// it adds are reported by this same poll.
bool MemKeyWaiting() {
    if (g_noKeyPolls > 0) {
        --g_noKeyPolls;
        return false;
    }
    if (g_keys.empty() && g_idlePollHook) g_idlePollHook();
    return !g_keys.empty();
}

void MemBeep(uint16_t freq, uint16_t ms) { g_tones.push_back(MemTone{freq, ms}); }
// Returns at once; the clock moves only here, so clicks with no sleep between them count as
// simultaneous for the double-click test.
void MemSleep(uint32_t ms) { g_clock += ms; }
uint16_t MemMaxRows() { return g_maxRows; }
uint16_t MemMaxCols() { return g_maxCols; }

void MemScrExit(int status) {
    // _exit does not flush stdio, so this is done before the hook, which may end the process
    // itself.
    std::fflush(nullptr);
    if (g_exitHook) g_exitHook(status);
    PlatLeakCheck();
    _exit(status);
}

}  // namespace

// The model is the display: nothing to present or to forget.
uint64_t MemClockMs() { return MemScrClock(); }
void MemDisplaySize(uint16_t* rows, uint16_t* cols) {
    *rows = g_maxRows;
    *cols = g_maxCols;
}
uint16_t MemShownCols() { return PlatScreen().cols; }

// Changes only the display's limits; the model keeps its size unless the refresh hook sets a new
// mode. Columns are held to 80-250: 60 becomes 80, 300 becomes 250.
void MemScrResizeDisplay(uint16_t rows, uint16_t cols) {
    g_maxRows = rows > ScreenMaxRows ? uint16_t(ScreenMaxRows) : rows;
    g_maxCols = cols < ScreenCols ? uint16_t(ScreenCols) : cols > ScreenMaxCols ? uint16_t(ScreenMaxCols) : cols;
    PlatRunRefreshHook();
}


// Filled by position, so the order must follow the fields of PlatBackendOps; MemNothing serves for
// both present and invalidate.
const PlatBackendOps kMemOps = {PlatBackendKind::Memory, MemNothing, MemNothing, MemReadKey, MemKeyWaiting,
                                MemBeep, MemSleep, MemMaxRows, MemScrExit, MemTakeMouse, MemClockMs,
                                MemMaxCols, MemDisplaySize, MemShownCols};
