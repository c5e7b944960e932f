// Scr1 video: what the text screen is, changing and restoring its rows, the
// cursor's visibility and its small stack, the library's tones, and the five
// output slots through which every drawing operation reaches the screen.
//
// Two kinds of output families fill the slots: plain copy loops into the
// screen buffer (real mode with a buffer) and the video services.  Both stop
// at the end of the screen; the copy loops never touch a byte past it.
#include <cstring>

#include "lib/Scr1/scr1.h"
#include "lib/Scr1/scr1int.h"
#include "platform/dos.h"
#include "platform/vio.h"

ScreenOutputOps ScreenOutput = {};
ColorSet ScrColors = {{0xF7, 0x77, 0x70, 0x01}};

namespace {

constexpr ColorSet kColorDefaults = {{0xFE, 0xEE, 0x51, 0x00}};

// Length asked for with the buffer: the largest text mode the screen model
// holds (250 rows of 80 cells).  The copy loops never pass it.
constexpr uint32_t kBufferBytes = 250u * 80u * 2u;

VideoState g_video = {};

constexpr unsigned kCursorDepth = 10;
uint16_t g_cursorRow[kCursorDepth];
uint16_t g_cursorCol[kCursorDepth];
uint16_t g_cursorVisible[kCursorDepth];
uint16_t g_cursorTop = 0;

// ---- Direct output into the screen buffer ---------------------------------

// Byte offset of (row, col) for rows of rowCells cells, and the number of
// bytes from there to the end of the screen (0 when past it).
uint32_t DirectRoom(uint32_t rowCells, uint16_t row, uint16_t col, uint32_t* offset) {
    uint32_t end = uint32_t(g_video.uRows) * rowCells * 2;
    if (end > kBufferBytes) end = kBufferBytes;
    uint32_t off = (uint32_t(row) * rowCells + col) * 2;
    *offset = off;
    return off < end ? end - off : 0;
}

uint16_t DirectRead(uint32_t rowCells, uint16_t row, uint16_t col, uint16_t* len, uint8_t* buf) {
    if (!len || !buf || !g_video.pBuffer) return 0;
    uint32_t off;
    uint32_t room = DirectRoom(rowCells, row, col, &off);
    uint32_t n = *len < room ? *len : room;
    for (uint32_t i = 0; i < n; ++i) buf[i] = g_video.pBuffer[off + i];
    return 0;   // the length stays as asked
}

uint16_t DirectWriteCells(uint32_t rowCells, uint16_t len, uint16_t row, uint16_t col,
                          const uint8_t* cells) {
    if (!cells || !g_video.pBuffer) return 0;
    uint32_t off;
    uint32_t room = DirectRoom(rowCells, row, col, &off);
    uint32_t n = len < room ? len : room;
    for (uint32_t i = 0; i < n; ++i) g_video.pBuffer[off + i] = cells[i];
    return 0;
}

uint16_t DirectWriteChars(uint32_t rowCells, uint16_t count, uint16_t row, uint16_t col,
                          const char* chars) {
    if (!chars || !g_video.pBuffer) return 0;
    uint32_t off;
    uint32_t cells = DirectRoom(rowCells, row, col, &off) / 2;
    uint32_t n = count < cells ? count : cells;
    uint8_t* p = g_video.pBuffer + off;
    for (uint32_t i = 0; i < n; ++i, p += 2) p[0] = uint8_t(chars[i]);
    return 0;
}

uint16_t DirectWriteCharsAtt(uint32_t rowCells, uint16_t count, uint16_t row, uint16_t col,
                             const char* chars, const uint8_t* attr) {
    if (!chars || !attr || !g_video.pBuffer) return 0;
    uint32_t off;
    uint32_t cells = DirectRoom(rowCells, row, col, &off) / 2;
    uint32_t n = count < cells ? count : cells;
    uint8_t* p = g_video.pBuffer + off;
    const uint8_t at = *attr;   // read once: the stores below cannot change it
    for (uint32_t i = 0; i < n; ++i, p += 2) {
        p[0] = uint8_t(chars[i]);
        p[1] = at;
    }
    return 0;
}

uint16_t DirectWriteNCell(uint32_t rowCells, uint16_t count, uint16_t row, uint16_t col,
                          const uint8_t* cell) {
    if (!cell || !g_video.pBuffer) return 0;
    uint32_t off;
    uint32_t cells = DirectRoom(rowCells, row, col, &off) / 2;
    uint32_t n = count < cells ? count : cells;
    uint8_t* p = g_video.pBuffer + off;
    const uint8_t ch = cell[0], at = cell[1];
    for (uint32_t i = 0; i < n; ++i, p += 2) {
        p[0] = ch;
        p[1] = at;
    }
    return 0;
}

// Rows of uCols cells, read at every call so that a mode change is followed.
uint16_t ColsRead(uint16_t row, uint16_t col, uint16_t* len, uint8_t* buf) {
    return DirectRead(g_video.uCols, row, col, len, buf);
}
uint16_t ColsWrtCells(uint16_t len, uint16_t row, uint16_t col, const uint8_t* cells) {
    return DirectWriteCells(g_video.uCols, len, row, col, cells);
}
uint16_t ColsWrtChars(uint16_t count, uint16_t row, uint16_t col, const char* chars) {
    return DirectWriteChars(g_video.uCols, count, row, col, chars);
}
uint16_t ColsWrtCharsAtt(uint16_t count, uint16_t row, uint16_t col, const char* chars,
                         const uint8_t* attr) {
    return DirectWriteCharsAtt(g_video.uCols, count, row, col, chars, attr);
}
uint16_t ColsWrtNCell(uint16_t count, uint16_t row, uint16_t col, const uint8_t* cell) {
    return DirectWriteNCell(g_video.uCols, count, row, col, cell);
}

// Rows of 80 cells (160 bytes) whatever uCols says.
uint16_t Row80Read(uint16_t row, uint16_t col, uint16_t* len, uint8_t* buf) {
    return DirectRead(80, row, col, len, buf);
}
uint16_t Row80WrtCells(uint16_t len, uint16_t row, uint16_t col, const uint8_t* cells) {
    return DirectWriteCells(80, len, row, col, cells);
}
uint16_t Row80WrtChars(uint16_t count, uint16_t row, uint16_t col, const char* chars) {
    return DirectWriteChars(80, count, row, col, chars);
}
uint16_t Row80WrtCharsAtt(uint16_t count, uint16_t row, uint16_t col, const char* chars,
                          const uint8_t* attr) {
    return DirectWriteCharsAtt(80, count, row, col, chars, attr);
}
uint16_t Row80WrtNCell(uint16_t count, uint16_t row, uint16_t col, const uint8_t* cell) {
    return DirectWriteNCell(80, count, row, col, cell);
}

// ---- Output through the video services ------------------------------------

uint16_t VioRead(uint16_t row, uint16_t col, uint16_t* len, uint8_t* buf) {
    return VioReadCellStr(buf, len, row, col, 0);
}
uint16_t VioWrtCells(uint16_t len, uint16_t row, uint16_t col, const uint8_t* cells) {
    return VioWrtCellStr(cells, len, row, col, 0);
}
uint16_t VioWrtChars(uint16_t count, uint16_t row, uint16_t col, const char* chars) {
    return VioWrtCharStr(chars, count, row, col, 0);
}
uint16_t VioWrtCharsAtt(uint16_t count, uint16_t row, uint16_t col, const char* chars,
                        const uint8_t* attr) {
    return VioWrtCharStrAtt(chars, count, row, col, attr, 0);
}
uint16_t VioWrtCellN(uint16_t count, uint16_t row, uint16_t col, const uint8_t* cell) {
    return VioWrtNCell(cell, count, row, col, 0);
}

constexpr ScreenOutputOps kDirectCols = {ColsRead, ColsWrtCells, ColsWrtChars, ColsWrtCharsAtt,
                                         ColsWrtNCell};
constexpr ScreenOutputOps kDirect80 = {Row80Read, Row80WrtCells, Row80WrtChars, Row80WrtCharsAtt,
                                       Row80WrtNCell};
constexpr ScreenOutputOps kVio = {VioRead, VioWrtCells, VioWrtChars, VioWrtCharsAtt, VioWrtCellN};

}  // namespace

// ---- Start-up and the video state ------------------------------------------

uint16_t ScrIsColor() {
    VIOCONFIGINFO cfg{};
    cfg.cb = 32;
    VioGetConfig(0, &cfg, 0);
    return cfg.adapter != 0 ? 1 : 0;
}

VideoState* ScrInit() {
    g_video.bColor = ScrIsColor();
    if (g_video.bColor) ScrColors = kColorDefaults;

    VIOMODEINFO mode{};
    mode.cb = 34;
    VioGetMode(&mode, 0);
    g_video.uRows = g_video.uOrigRows = mode.row;
    g_video.uCols = g_video.uOrigCols = mode.col;
    g_video.bModeSet = 0;

    VIOCONFIGINFO cfg{};
    cfg.cb = 32;
    VioGetConfig(0, &cfg, 0);
    uint32_t address = cfg.adapter != 0 ? 0xB8000 : 0xB0000;
    g_video.pBuffer = nullptr;

    uint8_t status = 0;
    if (VioScrLock(0, &status, 0) == 0) {
        VIOPHYSBUF phys{};
        phys.pBuf = address;
        phys.cb = kBufferBytes;
        if (VioGetPhysBuf(&phys, 0) == 0) g_video.pBuffer = phys.pScreen;
        VioScrUnLock(0);
    }

    VioGetCurType(&g_video.CursorInfo, 0);
    ScrSelectOutput(1);
    return &g_video;
}

VideoState* ScrGetVideo() { return &g_video; }

uint16_t ScrSelectOutput(uint16_t method) {
    uint8_t machine = 1;
    DosGetMachineMode(&machine);
    bool direct = machine == 0 && g_video.pBuffer != nullptr;
    if (direct && method == 100) {
        ScreenOutput = kDirect80;
        g_video.bDirect = 1;
    } else if (direct && method != 0) {
        ScreenOutput = kDirectCols;
        g_video.bDirect = 1;
    } else {
        ScreenOutput = kVio;
        g_video.bDirect = 0;
    }
    return method;
}

namespace {

// The screen's size as the video services now give it.
void ReadBackMode() {
    VIOMODEINFO now{};
    now.cb = 34;
    VioGetMode(&now, 0);
    g_video.uRows = now.row;
    g_video.uCols = now.col;
}

}  // namespace

uint16_t ScrSetMode(uint16_t rows, uint16_t cols) {
    VIOCONFIGINFO cfg{};
    cfg.cb = 32;
    VioGetConfig(0, &cfg, 0);
    if (cfg.adapter == 0) return 0;

    VIOMODEINFO mode{};
    mode.cb = 34;
    VioGetMode(&mode, 0);
    if (mode.row == rows && mode.col == cols) return 0;
    mode.row = rows;
    mode.col = cols;
    if (VioSetMode(&mode, 0) != 0) return 0;

    if (!g_video.bModeSet) {
        g_video.bModeSet = 1;
        g_video.uOrigRows = g_video.uRows;
        g_video.uOrigCols = g_video.uCols;
    }
    ReadBackMode();
    return 1;
}

uint16_t ScrFitMode(uint16_t rows, uint16_t cols) {
    VIOMODEINFO mode{};
    mode.cb = 34;
    VioGetMode(&mode, 0);
    if (mode.row != rows || mode.col != cols) {
        mode.row = rows;
        mode.col = cols;
        if (VioSetMode(&mode, 0) != 0) return 0;
    }
    ReadBackMode();
    return 1;
}

void ScrRestoreMode() {
    if (g_video.uRows == g_video.uOrigRows && g_video.uCols == g_video.uOrigCols) return;
    VIOMODEINFO mode{};
    mode.cb = 34;
    VioGetMode(&mode, 0);
    mode.row = g_video.uOrigRows;
    mode.col = g_video.uOrigCols;
    VioSetMode(&mode, 0);
}

// ---- Cursor -----------------------------------------------------------------

void ScrShowCursor(uint16_t visible) {
    if (visible) {
        VioSetCurType(&g_video.CursorInfo, 0);
    } else {
        VIOCURSORINFO hidden = g_video.CursorInfo;
        hidden.attr = 0xFFFF;
        VioSetCurType(&hidden, 0);
    }
}

void ScrPushCursor(uint16_t visible) {
    VIOCURSORINFO shape{};
    VioGetCurType(&shape, 0);
    if (g_cursorTop < kCursorDepth) {
        uint16_t row = 0, col = 0;
        VioGetCurPos(&row, &col, 0);
        g_cursorRow[g_cursorTop] = row;
        g_cursorCol[g_cursorTop] = col;
        g_cursorVisible[g_cursorTop] = shape.attr != 0xFFFF ? 1 : 0;
        ++g_cursorTop;
    }
    ScrShowCursor(visible);
}

void ScrPopCursor() {
    if (g_cursorTop == 0) return;
    --g_cursorTop;
    ScrShowCursor(g_cursorVisible[g_cursorTop]);
    VioSetCurPos(g_cursorRow[g_cursorTop], g_cursorCol[g_cursorTop], 0);
}

// ---- Tones ------------------------------------------------------------------

uint16_t ScrBeep(uint16_t kind) {
    uint16_t freq;
    switch (kind) {
    case 1: freq = 365; break;
    case 2: freq = 500; break;
    case 3: freq = 700; break;
    case 4: freq = 900; break;
    case 5: freq = 50; break;
    default: freq = 123; break;
    }
    DosBeep(freq, 75);
    return 1;
}

// ---- Helpers for the library's own drawing ---------------------------------

bool ScrScreenPos(uint32_t row, uint32_t col, uint16_t* outRow, uint16_t* outCol) {
    uint64_t cols = g_video.uCols;
    if (cols == 0) return false;
    uint64_t linear = uint64_t(row) * cols + col;
    if (linear >= uint64_t(g_video.uRows) * cols) return false;
    *outRow = uint16_t(linear / cols);
    *outCol = uint16_t(linear % cols);
    return true;
}

void ScrPutNCell(uint32_t row, uint32_t col, uint32_t count, const uint8_t* cell) {
    uint16_t r, c;
    if (count == 0 || !ScrScreenPos(row, col, &r, &c)) return;
    // The output slots stop at the end of the screen; no more than a screen's
    // worth is ever asked for.
    uint32_t screen = uint32_t(g_video.uRows) * g_video.uCols;
    if (count > screen) count = screen;
    if (count > 0xFFFF) count = 0xFFFF;
    ScreenOutput.OutWrtNCell(uint16_t(count), r, c, cell);
}
