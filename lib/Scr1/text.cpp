// Scr1 text: attribute types and colour sets, the single-line writer with
// its attribute escapes and justification, the length-limited and repeated
// writers, and word wrap (which can also just count the rows a text needs).
//
// Text is not clipped to a window: it runs on to the right, continues on the
// next screen row at the edge and stops at the end of the screen.
#include <cstring>

#include "lib/Scr1/scr1.h"
#include "lib/Scr1/scr1int.h"

namespace {

// Stands behind ScrMeasureOnly: never drawn into, never released.
Window g_measureWindow = {};

constexpr size_t kLineLimit = ScrLineLimit;
constexpr size_t kFieldLimit = 255;  // characters ScrWriteTextN and ScrWriteRepeated take

const ColorSet& ColorsOf(const Window* w) { return w ? w->cColors : ScrColors; }

uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
    return 0;
}

// Draws n characters at (row, col), which may lie past the right edge.
// Returns false once the end of the screen is reached.
bool DrawStretch(Window* w, uint32_t row, uint32_t col, const char* s, size_t n, uint16_t type) {
    if (n == 0) return true;
    uint16_t r, c;
    if (!ScrScreenPos(row, col, &r, &c)) return false;
    uint8_t attr = ScrAttr(w, type);
    ScreenOutput.OutWrtCharStrAtt(uint16_t(n), r, c, s, &attr);
    return true;
}

}  // namespace

Window* const ScrMeasureOnly = &g_measureWindow;

uint8_t ScrAttr(Window* w, uint16_t attrType) {
    if (attrType >= 256) return uint8_t(attrType >> 8);
    if (attrType > AttrTitle) return 0;
    const uint8_t* b = ColorsOf(w).b;
    uint8_t fg = 0, bg = 0;
    switch (attrType) {
    case AttrNormal: fg = b[0] & 0x0F; bg = b[2] & 0x0F; break;
    case AttrHigh: fg = b[0] >> 4; bg = b[2] & 0x0F; break;
    case AttrSelect: fg = b[0] & 0x0F; bg = b[2] >> 4; break;
    case AttrSelectHigh: fg = b[0] >> 4; bg = b[2] >> 4; break;
    case AttrBorder: fg = b[1] & 0x0F; bg = b[2] & 0x0F; break;
    case AttrTitle: fg = b[1] >> 4; bg = b[2] & 0x0F; break;
    }
    // A non-zero byte 3 gives the selected types their own foreground.
    if ((attrType == AttrSelect || attrType == AttrSelectHigh) && b[3] != 0) fg = b[3] >> 4;
    return uint8_t(bg << 4 | fg);
}

namespace {

// The single-line writer; escapes false draws every character as it stands.
// Where a line of len characters starts on the screen.  Positions are
// worked out wide, so that nothing wraps around to the top of the screen;
// the writers stop where the screen ends.
void LineStart(Window* w, uint16_t row, uint16_t col, uint16_t just, size_t len, int64_t* row0,
               int64_t* col0) {
    int64_t r = row, c = col;
    if (just == JustClientCenter || just == JustClientBoth)
        c = w ? w->uClientWidth / 2 : ScrGetVideo()->uCols / 2;
    if (just == JustClientMiddle || just == JustClientBoth)
        r = w ? w->uClientHeight / 2 : ScrGetVideo()->uRows / 2;
    if (w) {
        r += w->uClientRow;
        c += w->uClientCol;
    }
    int64_t x;
    if (just == JustLeft)
        x = c;
    else if (just == JustRight)
        x = c - int64_t(len);
    else
        x = c - int64_t(len / 2);
    *row0 = r;
    *col0 = x < 0 ? 0 : x;
}

unsigned WriteLine(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                   const char* text, size_t len, bool escapes) {
    int64_t r, x;
    LineStart(w, row, col, just, len, &r, &x);
    size_t take = len < kLineLimit ? len : kLineLimit;
    uint16_t type = attrType;
    size_t start = 0;   // first character of the current stretch
    size_t i = 0;
    // Only a backslash can start an escape: the writer jumps from one to the
    // next instead of testing every character.
    while (escapes && i < take) {
        const void* next = std::memchr(text + i, '\\', take - i);
        if (!next) break;
        i = size_t(static_cast<const char*>(next) - text);
        if (i + 1 < take && text[i + 1] == '@') {
            if (!DrawStretch(w, uint32_t(r), uint32_t(x), text + start, i - start, type))
                return unsigned(len);
            x += int64_t(i - start);
            if (i + 3 >= take) return unsigned(len);   // escape cut short: stop here
            type = uint16_t(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 4;
            start = i;
            continue;
        }
        ++i;
    }
    DrawStretch(w, uint32_t(r), uint32_t(x), text + start, take - start, type);
    return unsigned(len);
}

}  // namespace

unsigned ScrWriteText(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                      const char* text) {
    if (!text) return 0;
    return WriteLine(w, row, col, just, attrType, text, std::strlen(text), true);
}

unsigned ScrWritePlain(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                       const char* text, unsigned n) {
    if (!text) return 0;
    return WriteLine(w, row, col, just, attrType, text, strnlen(text, n), false);
}

unsigned ScrWriteTextN(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                       const char* text, unsigned n) {
    if (!text) return 0;
    size_t limit = n < kFieldLimit ? n : kFieldLimit;
    size_t take = strnlen(text, limit);
    WriteLine(w, row, col, just, attrType, text, take, true);
    return unsigned(take);
}

unsigned ScrWriteRepeated(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                          char ch, unsigned count) {
    size_t take = count < kFieldLimit ? count : kFieldLimit;
    if (ch == '\0') return unsigned(take);   // a run of NULs is an empty text
    // Placed as the line writer places a text of that length, and drawn as
    // one cell repeated, up to the line writer's limit.
    int64_t r, x;
    LineStart(w, row, col, just, take, &r, &x);
    const uint8_t cell[2] = {uint8_t(ch), ScrAttr(w, attrType)};
    ScrPutNCell(uint32_t(r), uint32_t(x), uint32_t(take < kLineLimit ? take : kLineLimit), cell);
    return unsigned(take);
}

uint16_t ScrWriteWrapped(Window* w, uint16_t row, uint16_t col, uint16_t maxRows, uint16_t width,
                         uint16_t just, uint16_t attrType, const char* text) {
    if (maxRows == 0 || width == 0 || !text) return 0;
    uint32_t anchor = col;
    if (just == JustRight)
        anchor += width;
    else if (just == JustCenter)
        anchor += width / 2;
    if (anchor > 0xFFFF) anchor = 0xFFFF;   // far off the screen either way

    bool measure = w == ScrMeasureOnly;
    unsigned lines = 0;
    const char* p = text;
    while (*p && (measure || lines < maxRows)) {
        size_t ahead = strnlen(p, width);
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', ahead));
        size_t n;
        const char* next;
        if (nl) {
            n = size_t(nl - p);
            next = nl + 1;
        } else if (p[ahead] == '\0') {
            n = ahead;
            next = p + ahead;
        } else {
            // Break after the last space at positions 1 to width - 1; a word
            // longer than the line is cut at the width.
            n = width;
            for (size_t j = size_t(width) - 1; j >= 1; --j) {
                if (p[j] == ' ') {
                    n = j + 1;
                    break;
                }
            }
            next = p + n;
        }
        if (!measure && uint32_t(row) + lines <= 0xFFFF)
            ScrWriteTextN(w, uint16_t(row + lines), uint16_t(anchor), just, attrType, p,
                          unsigned(n));
        ++lines;
        p = next;
    }
    return uint16_t(lines > 0xFFFF ? 0xFFFF : lines);
}

uint16_t ScrSetColor(Window* w, int index, uint8_t low, uint8_t high) {
    if (index == -1) {
        if (w) w->cColors = ScrColors;
        return 0;
    }
    if (index < 0 || index > 3) return 1;
    ColorSet& set = w ? w->cColors : ScrColors;
    set.b[index] = uint8_t(high * 16 + low);
    return 0;
}

uint16_t ScrGetColor(Window* w, int index, uint8_t* low, uint8_t* high) {
    if (index < 0 || index > 3) return 1;
    uint8_t b = ColorsOf(w).b[index];
    if (low) *low = b & 0x0F;
    if (high) *high = b >> 4;
    return 0;
}
