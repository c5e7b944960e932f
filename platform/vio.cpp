// The video services over the screen model.  Every operation is cut to the
// screen: a start outside it is refused, a run stops at its end, and no
// count or coordinate can reach a byte outside the model.
#include "platform/vio.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/screen.h"

namespace {

// Return codes for a start outside the screen and for bad arguments.
constexpr uint16_t kBadRow = 358;
constexpr uint16_t kBadCol = 359;
constexpr uint16_t kBadParm = 87;
constexpr uint16_t kBadMode = 355;

// The one model that the services read and change in place; nothing here signals the backend that
// cells have changed.
ScreenModel& g_model = PlatScreen();

// Two bytes per cell, so index 81 starts at byte 162. There is no bounds check here: callers first
// limit the index through Room, Cut or the model's own size.
uint8_t* CellAt(uint32_t index) { return g_model.cells + index * 2; }

// Cells from (row, col) to the end of the screen, or 0 with an error code.
uint16_t Room(uint16_t row, uint16_t col, uint32_t* first, uint32_t* room) {
    // Row and column are tested apart, because a column past the right edge would otherwise land
    // on a later row. On 25 x 80, (24, 78) gives first 1998 and room 2. On an error neither output
    // is set.
    if (row >= g_model.rows) return kBadRow;
    if (col >= g_model.cols) return kBadCol;
    *first = uint32_t(row) * g_model.cols + col;
    *room = uint32_t(g_model.rows) * g_model.cols - *first;
    return 0;
}

// The rectangle cut to the screen; false when nothing of it is on screen.
bool Cut(uint16_t top, uint16_t left, uint16_t* bottom, uint16_t* right) {
    // With no rows, the clamp below would compute 0 - 1 and wrap to 65535.
    if (g_model.rows == 0) return false;
    // Only the far edges are pulled in. A top or left beyond the screen then exceeds its clamped
    // partner, so the last test reports an empty rectangle, as it does for one given upside down.
    if (*bottom >= g_model.rows) *bottom = g_model.rows - 1;
    if (*right >= g_model.cols) *right = g_model.cols - 1;
    return top <= *bottom && left <= *right;
}

// Both edges are inclusive, and the rectangle must already lie on the screen.
void FillRect(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, const uint8_t* cell) {
    // Copied before the loop, so the fill stays the same even if cell points into the rectangle
    // being filled.
    const uint8_t ch = cell[0], at = cell[1];
    for (uint32_t r = top; r <= bottom; ++r) {
        uint8_t* p = CellAt(r * g_model.cols + left);
        for (uint32_t c = left; c <= right; ++c, p += 2) {
            p[0] = ch;
            p[1] = at;
        }
    }
}

// Moves rows [top, bottom] of columns [left, right] by delta rows (negative
// up), filling the freed rows.
uint16_t ScrollRows(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t lines,
                    const uint8_t* cell, bool up) {
    // Tested before the cut, so a null cell is refused even when nothing would move.
    if (!cell) return kBadParm;
    // Zero lines must leave here: with top 0 and n 0 the downward loop's test r >= top + n would
    // hold for every unsigned r and never end.
    if (!Cut(top, left, &bottom, &right) || lines == 0) return 0;
    uint32_t height = uint32_t(bottom) - top + 1;
    // A count beyond the height becomes the height; then no row is moved and the fill covers the
    // whole rectangle, which is how 0xFFFF clears.
    uint32_t n = lines < height ? lines : height;
    size_t width = size_t(right - left + 1) * 2;
    if (up) {
        // Goes from the top, so each row is copied before it is overwritten. Rows 5 to 9 up by 2:
        // rows 7, 8, 9 go to 5, 6, 7, then rows 8 and 9 are filled.
        for (uint32_t r = top; r + n <= bottom; ++r)
            std::memmove(CellAt(r * g_model.cols + left), CellAt((r + n) * g_model.cols + left), width);
        FillRect(uint16_t(bottom - n + 1), left, bottom, right, cell);
    } else {
        // Goes from the bottom for the same reason. Rows 5 to 9 down by 2: rows 7, 6, 5 go to 9,
        // 8, 7, then rows 5 and 6 are filled.
        for (uint32_t r = bottom; r >= top + n; --r)
            std::memmove(CellAt(r * g_model.cols + left), CellAt((r - n) * g_model.cols + left), width);
        FillRect(top, left, uint16_t(top + n - 1), right, cell);
    }
    return 0;
}

// The sideways counterpart of ScrollRows: each row is shifted within itself, so the order of the
// rows doesn't matter.
uint16_t ScrollCols(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t cols,
                    const uint8_t* cell, bool leftward) {
    if (!cell) return kBadParm;
    if (!Cut(top, left, &bottom, &right) || cols == 0) return 0;
    uint32_t width = uint32_t(right) - left + 1;
    uint32_t n = cols < width ? cols : width;
    // Bytes that survive in each row. Columns 10 to 19 by 3: width 10, so 7 cells or 14 bytes are
    // kept; a count of 10 or more keeps none and the row is only filled.
    size_t keep = size_t(width - n) * 2;
    for (uint32_t r = top; r <= bottom; ++r) {
        uint8_t* row = CellAt(r * g_model.cols);
        if (leftward) {
            // Source and target overlap when less than half the width is shifted, hence memmove.
            // In the example columns 13 to 19 go to 10 to 16 and 17 to 19 are filled.
            std::memmove(row + left * 2, row + (left + n) * 2, keep);
            FillRect(uint16_t(r), uint16_t(right - n + 1), uint16_t(r), right, cell);
        } else {
            std::memmove(row + (left + n) * 2, row + left * 2, keep);
            FillRect(uint16_t(r), left, uint16_t(r), uint16_t(left + n - 1), cell);
        }
    }
    return 0;
}

}  // namespace

uint16_t VioGetConfig(uint16_t, VIOCONFIGINFO* info, uint16_t) {
    if (!info) return kBadParm;
    // Clears the reserved bytes too, so the caller gets no leftovers in fields not set below.
    std::memset(info, 0, sizeof *info);
    info->cb = 32;
    info->adapter = g_model.color ? 3 : 0;   // VGA-class colour, or monochrome
    info->display = g_model.color ? 3 : 0;
    info->cbMemory = 256 * 1024;
    return 0;
}

uint16_t VioGetMode(VIOMODEINFO* mode, uint16_t) {
    if (!mode) return kBadParm;
    std::memset(mode, 0, sizeof *mode);
    mode->cb = 34;
    mode->fbType = 1;
    mode->color = g_model.color ? 4 : 0;
    mode->col = g_model.cols;
    mode->row = g_model.rows;
    mode->hres = 720;
    mode->vres = 400;
    return 0;
}

uint16_t VioSetMode(VIOMODEINFO* mode, uint16_t) {
    if (!mode) return kBadParm;
    if (mode->col < ScreenCols || mode->col > PlatDisplayMaxCols() || mode->row == 0 ||
        mode->row > PlatDisplayMaxRows())
        return kBadMode;
    // Setting the current size again keeps the screen's contents; only a real change blanks it.
    if (mode->row == g_model.rows && mode->col == g_model.cols) return 0;
    // A new mode starts blank, like the hardware's; the cursor stays on it.
    g_model.rows = mode->row;
    // The column count fixes where each row starts in the array, so old cells would appear at
    // wrong places under a new width; the loop below blanks them using the new size.
    g_model.cols = mode->col;
    for (uint32_t i = 0; i < uint32_t(g_model.rows) * g_model.cols; ++i) {
        CellAt(i)[0] = ' ';
        CellAt(i)[1] = 0x07;
    }
    // Keeps the cursor inside the model, as VioSetCurPos does. The check above refused 0 rows, so
    // the subtraction can't wrap.
    if (g_model.curRow >= g_model.rows) g_model.curRow = g_model.rows - 1;
    if (g_model.curCol >= g_model.cols) g_model.curCol = g_model.cols - 1;
    return 0;
}

// There is no real lock: the call never waits and is granted at once, so VioScrUnLock has nothing
// to release.
uint16_t VioScrLock(uint16_t, uint8_t* status, uint16_t) {
    if (status) *status = 0;   // granted
    return 0;
}

uint16_t VioScrUnLock(uint16_t) { return 0; }

// Hands out the live array, not a copy. Writes through it change the model directly and bypass the
// cuts made by the other services; the address and length asked for are not looked at.
uint16_t VioGetPhysBuf(VIOPHYSBUF* buf, uint16_t) {
    if (!buf) return kBadParm;
    buf->pScreen = g_model.cells;
    return 0;
}

uint16_t VioGetCurType(VIOCURSORINFO* info, uint16_t) {
    if (!info) return kBadParm;
    *info = g_model.cursor;
    return 0;
}

uint16_t VioSetCurType(const VIOCURSORINFO* info, uint16_t) {
    if (!info) return kBadParm;
    g_model.cursor = *info;
    return 0;
}

// Either pointer may be null when the caller wants only the other coordinate.
uint16_t VioGetCurPos(uint16_t* row, uint16_t* col, uint16_t) {
    if (row) *row = g_model.curRow;
    if (col) *col = g_model.curCol;
    return 0;
}

// Both coordinates are checked before either is stored, so a refused call leaves the cursor where
// it was.
uint16_t VioSetCurPos(uint16_t row, uint16_t col, uint16_t) {
    if (row >= g_model.rows) return kBadRow;
    if (col >= g_model.cols) return kBadCol;
    g_model.curRow = row;
    g_model.curCol = col;
    return 0;
}

uint16_t VioReadCellStr(uint8_t* buf, uint16_t* len, uint16_t row, uint16_t col, uint16_t) {
    if (!buf || !len) return kBadParm;
    uint32_t first, room;
    if (uint16_t rc = Room(row, col, &first, &room)) {
        *len = 0;
        return rc;
    }
    // On 25 x 80, reading 10 bytes from (24, 78) finds room for 2 cells and returns 4 bytes. The
    // result never exceeds the length passed in, so it fits 16 bits again.
    uint32_t n = *len < room * 2 ? *len : room * 2;
    std::memcpy(buf, CellAt(first), n);
    *len = uint16_t(n);
    return 0;
}

uint16_t VioReadCharStr(char* buf, uint16_t* len, uint16_t row, uint16_t col, uint16_t) {
    if (!buf || !len) return kBadParm;
    uint32_t first, room;
    if (uint16_t rc = Room(row, col, &first, &room)) {
        *len = 0;
        return rc;
    }
    uint32_t n = *len < room ? *len : room;
    // Takes the character bytes and skips the attributes; no terminating 0 is added.
    for (uint32_t i = 0; i < n; ++i) buf[i] = char(CellAt(first + i)[0]);
    *len = uint16_t(n);
    return 0;
}

uint16_t VioWrtCellStr(const uint8_t* cells, uint16_t len, uint16_t row, uint16_t col, uint16_t) {
    if (!cells) return kBadParm;
    uint32_t first, room;
    if (uint16_t rc = Room(row, col, &first, &room)) return rc;
    // Byte by byte: an odd length ends with the character of the last cell.
    uint32_t n = len < room * 2 ? len : room * 2;
    // memmove, because the source may be part of the screen itself, reached through VioGetPhysBuf.
    std::memmove(CellAt(first), cells, n);
    return 0;
}

uint16_t VioWrtCharStr(const char* chars, uint16_t count, uint16_t row, uint16_t col, uint16_t) {
    if (!chars) return kBadParm;
    uint32_t first, room;
    if (uint16_t rc = Room(row, col, &first, &room)) return rc;
    uint32_t n = count < room ? count : room;
    // Only the character byte is written; each cell keeps the attribute it had.
    for (uint32_t i = 0; i < n; ++i) CellAt(first + i)[0] = uint8_t(chars[i]);
    return 0;
}

uint16_t VioWrtCharStrAtt(const char* chars, uint16_t count, uint16_t row, uint16_t col,
                          const uint8_t* attr, uint16_t) {
    if (!chars || !attr) return kBadParm;
    uint32_t first, room;
    if (uint16_t rc = Room(row, col, &first, &room)) return rc;
    uint32_t n = count < room ? count : room;
    // Read once before the loop, so writing cells can't change it even if attr points into the
    // screen.
    uint8_t a = *attr;
    for (uint32_t i = 0; i < n; ++i) {
        CellAt(first + i)[0] = uint8_t(chars[i]);
        CellAt(first + i)[1] = a;
    }
    return 0;
}

uint16_t VioWrtNCell(const uint8_t* cell, uint16_t count, uint16_t row, uint16_t col, uint16_t) {
    if (!cell) return kBadParm;
    uint32_t first, room;
    if (uint16_t rc = Room(row, col, &first, &room)) return rc;
    uint32_t n = count < room ? count : room;
    // Both bytes are taken first, so a cell already on the screen can serve as the pattern.
    uint8_t ch = cell[0], a = cell[1];
    for (uint32_t i = 0; i < n; ++i) {
        CellAt(first + i)[0] = ch;
        CellAt(first + i)[1] = a;
    }
    return 0;
}

uint16_t VioScrollUp(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t lines,
                     const uint8_t* cell, uint16_t) {
    return ScrollRows(top, left, bottom, right, lines, cell, true);
}

uint16_t VioScrollDn(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t lines,
                     const uint8_t* cell, uint16_t) {
    return ScrollRows(top, left, bottom, right, lines, cell, false);
}

uint16_t VioScrollLf(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t cols,
                     const uint8_t* cell, uint16_t) {
    return ScrollCols(top, left, bottom, right, cols, cell, true);
}

uint16_t VioScrollRt(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t cols,
                     const uint8_t* cell, uint16_t) {
    return ScrollCols(top, left, bottom, right, cols, cell, false);
}
