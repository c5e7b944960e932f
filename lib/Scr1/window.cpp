// Scr1 windows: framed rectangles that save the cells they cover (and the
// place of their shadow) when created and write them back when destroyed.
// Frame, title, footer, shadow and scroll thumb are drawn here; text inside
// a window is text.cpp's, list painting list.cpp's.
//
// Saved and shadow cells that lie outside the screen (the row below the last
// screen row, the column right of the last screen column) are never read,
// written or drawn.  Records and saved cells come from the allocation table.
#include <cstring>

#include "lib/Mem1/mem1.h"
#include "lib/Scr1/scr1.h"
#include "lib/Scr1/scr1int.h"
#include "lib/strings/strings.h"
#include "platform/vio.h"

namespace {

constexpr char kFrameDefaults[8] = "\xC9\xBB\xC8\xBC\xCD\xBA\xD7";

uint16_t g_autoClear = 1;

uint16_t Rows() { return ScrGetVideo()->uRows; }
uint16_t Cols() { return ScrGetVideo()->uCols; }

// Cells of a row of `cells` cells from column col that lie on the screen.
uint32_t CellsOnScreen(uint32_t col, uint32_t cells) {
    uint32_t cols = Cols();
    if (col >= cols) return 0;
    return cells < cols - col ? cells : cols - col;
}

// The shadow applied to the cells of buf (n cells), then written back.
void ShadeRun(const Window* w, uint16_t row, uint16_t col, uint32_t n) {
    uint8_t buf[2 * 128];
    while (n > 0) {
        uint32_t part = n < 128 ? n : 128;
        uint16_t len = uint16_t(part * 2);
        ScreenOutput.OutReadCellStr(row, col, &len, buf);
        for (uint32_t i = 0; i < part; ++i) {
            if (w->cShadowChar != 0xFF) buf[2 * i] = w->cShadowChar;
            if (w->cShadowAttr != 0xFF) buf[2 * i + 1] = w->cShadowAttr;
        }
        ScreenOutput.OutWrtCellStr(uint16_t(part * 2), row, col, buf);
        n -= part;
        col = uint16_t(col + part);
    }
}

}  // namespace

char ScrFrameChars[8] = "\xC9\xBB\xC8\xBC\xCD\xBA\xD7";

const char* ScrFrameOf(const Window* w) {
    return w && w->pszFrame ? w->pszFrame : ScrFrameChars;
}

// ---- Creating and destroying ------------------------------------------------

namespace {

Window* CreateWindow(uint16_t row, uint16_t col, uint16_t height, uint16_t width, ScrPaintFn paint,
                     bool saveUnder) {
    Window* w = static_cast<Window*>(MemAlloc(sizeof(Window), "Scr1", __LINE__));
    if (!w) return nullptr;   // no memory: the caller gets no window
    std::memset(w, 0, sizeof *w);

    uint16_t rows = Rows(), cols = Cols();
    w->uWidth = width < cols ? width : cols;
    w->uHeight = height < rows ? height : rows;
    w->uCol = col < cols - w->uWidth ? col : uint16_t(cols - w->uWidth);
    w->uRow = row < rows - w->uHeight ? row : uint16_t(rows - w->uHeight);

    // One cell inside the frame on every side; a window too small for a
    // frame has an empty client area rather than a wrapped-around one.
    w->uClientRow = uint16_t(w->uRow + 1);
    w->uClientCol = uint16_t(w->uCol + 1);
    w->uClientHeight = w->uHeight >= 2 ? uint16_t(w->uHeight - 2) : 0;
    w->uClientWidth = w->uWidth >= 2 ? uint16_t(w->uWidth - 2) : 0;

    w->bBorder = 1;
    w->bShadow = 1;
    w->cColors = ScrColors;
    w->cShadowChar = 0xFF;
    w->cShadowAttr = 7;
    // Without memory for the saved cells the window still works; it just
    // restores nothing when destroyed.
    if (saveUnder) w->pSaved = ScrSaveRect(w->uRow, w->uCol, w->uHeight, w->uWidth);

    w->iSelected = -1;
    w->uLinesPerItem = 1;
    w->pfnPaint = paint ? paint : ScrDefaultPaint;

    if (g_autoClear) ScrClearWindow(w, ' ', AttrNormal, 1);
    return w;
}

}  // namespace

Window* ScrCreateWindow(uint16_t row, uint16_t col, uint16_t height, uint16_t width, ScrPaintFn paint) {
    return CreateWindow(row, col, height, width, paint, true);
}

Window* ScrCreateLasting(uint16_t row, uint16_t col, uint16_t height, uint16_t width, ScrPaintFn paint) {
    return CreateWindow(row, col, height, width, paint, false);
}

Window* ScrCreateCentered(uint16_t height, uint16_t width, ScrPaintFn paint) {
    int row = (int(Rows()) - int(height)) / 2;
    int col = (int(Cols()) - int(width)) / 2;
    return ScrCreateWindow(uint16_t(row < 0 ? 0 : row), uint16_t(col < 0 ? 0 : col), height,
                           width, paint);
}

Window* ScrDestroyWindow(Window* w) {
    if (!w || w == ScrMeasureOnly) return nullptr;
    ScrRestoreRect(w, 1);
    ScrFreeSaved(w);
    if (w->pszFrame) MemFree(w->pszFrame, "Scr1", __LINE__);
    MemFree(w, "Scr1", __LINE__);
    return nullptr;
}

void ScrSetAutoClear(uint16_t flag) { g_autoClear = flag; }

// ---- Saving and restoring -------------------------------------------------

uint8_t* ScrSaveRect(uint16_t row, uint16_t col, uint16_t height, uint16_t width) {
    size_t rowBytes = (size_t(width) + 1) * 2;
    size_t bytes = rowBytes * (size_t(height) + 1);
    uint8_t* saved = static_cast<uint8_t*>(MemAlloc(bytes, "Scr1", __LINE__));
    if (!saved) return nullptr;
    std::memset(saved, 0, bytes);
    uint32_t cells = CellsOnScreen(col, uint32_t(width) + 1);
    for (uint32_t i = 0; i <= height && cells > 0; ++i) {
        uint32_t r = uint32_t(row) + i;
        if (r >= Rows()) break;
        uint16_t len = uint16_t(cells * 2);
        ScreenOutput.OutReadCellStr(uint16_t(r), col, &len, saved + i * rowBytes);
    }
    return saved;
}

uint16_t ScrRestoreRect(Window* w, uint16_t shadow) {
    if (!w || !w->pSaved) return 0;
    uint32_t e = shadow ? 1 : 0;
    size_t rowBytes = (size_t(w->uWidth) + 1) * 2;
    uint32_t cells = CellsOnScreen(w->uCol, uint32_t(w->uWidth) + e);
    for (uint32_t i = 0; i < uint32_t(w->uHeight) + e && cells > 0; ++i) {
        uint32_t r = uint32_t(w->uRow) + i;
        if (r >= Rows()) break;
        ScreenOutput.OutWrtCellStr(uint16_t(cells * 2), uint16_t(r), w->uCol,
                                   w->pSaved + i * rowBytes);
    }
    return 1;
}

void ScrFreeSaved(Window* w) {
    if (!w) return;
    if (w->pSaved) MemFree(w->pSaved, "Scr1", __LINE__);
    w->pSaved = nullptr;
}

void ScrSwapSaved(Window* w, uint16_t shadow) {
    if (!w) return;
    uint8_t* fresh = ScrSaveRect(w->uRow, w->uCol, w->uHeight, w->uWidth);
    if (ScrRestoreRect(w, shadow)) MemFree(w->pSaved, "Scr1", __LINE__);
    w->pSaved = fresh;
}

uint16_t ScrMoveWindow(Window* w, uint16_t row, uint16_t col) {
    if (!w) return 0;
    // The shadow row and column must stay on the screen too.
    if (!(int(col) < int(Cols()) - int(w->uWidth) && int(row) < int(Rows()) - int(w->uHeight)))
        return 0;
    ScrSwapSaved(w, 1);
    w->uClientRow = uint16_t(w->uClientRow + (row - w->uRow));
    w->uClientCol = uint16_t(w->uClientCol + (col - w->uCol));
    w->uRow = row;
    w->uCol = col;
    ScrSwapSaved(w, 0);
    if (w->bShadow) ScrDrawShadow(w);
    return 1;
}

// ---- Drawing ------------------------------------------------------------------

void ScrClearWindow(Window* w, char ch, uint16_t attrType, uint16_t whole) {
    uint8_t cell[2] = {uint8_t(ch), ScrAttr(w, attrType)};
    if (!w) {
        VioScrollDn(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, cell, 0);
        if (whole) ScrDrawFrame(nullptr);
        return;
    }
    if (!whole) {
        for (uint32_t i = 0; i < w->uClientHeight; ++i) {
            uint32_t r = uint32_t(w->uClientRow) + i;
            if (r >= Rows()) break;
            ScrPutNCell(r, w->uClientCol, w->uClientWidth, cell);
        }
        return;
    }
    for (uint32_t i = 0; i < w->uHeight; ++i) {
        uint32_t r = uint32_t(w->uRow) + i;
        if (r >= Rows()) break;
        ScrPutNCell(r, w->uCol, w->uWidth, cell);
    }
    if (w->bBorder) ScrDrawFrame(w);
    if (w->bShadow) ScrDrawShadow(w);
    if (w->bThumb) ScrDrawThumb(w, w->uTop, 1);
}

void ScrDrawBox(uint16_t row, uint16_t col, uint16_t height, uint16_t width, const char* frame,
                uint8_t attr) {
    if (height < 2 || width < 2) return;   // no room for a frame
    if (!frame) frame = ScrFrameChars;
    uint8_t c[7][2];
    for (int i = 0; i < 7; ++i) {
        c[i][0] = uint8_t(frame[i]);
        c[i][1] = attr;
    }
    uint32_t top = row, bottom = uint32_t(row) + height - 1;
    uint32_t left = col, right = uint32_t(col) + width - 1;
    ScrPutNCell(top, left, 1, c[0]);
    ScrPutNCell(top, left + 1, width - 2u, c[4]);
    ScrPutNCell(top, right, 1, c[1]);
    // Sides on the screen go straight to the output slot; a side past the
    // right edge goes on where ScrPutNCell puts it.
    const bool onScreen = right < Cols();
    for (uint32_t r = top + 1; r < bottom && r < Rows(); ++r) {
        if (onScreen) {
            ScreenOutput.OutWrtNCell(1, uint16_t(r), uint16_t(left), c[5]);
            ScreenOutput.OutWrtNCell(1, uint16_t(r), uint16_t(right), c[5]);
            continue;
        }
        ScrPutNCell(r, left, 1, c[5]);
        ScrPutNCell(r, right, 1, c[5]);
    }
    ScrPutNCell(bottom, left, 1, c[2]);
    ScrPutNCell(bottom, left + 1, width - 2u, c[4]);
    ScrPutNCell(bottom, right, 1, c[3]);
}

void ScrDrawFrame(Window* w) {
    if (!w) {
        ScrDrawBox(0, 0, Rows(), Cols(), ScrFrameChars, ScrAttr(nullptr, AttrBorder));
        return;
    }
    if (!w->bBorder) return;
    ScrDrawBox(w->uRow, w->uCol, w->uHeight, w->uWidth, w->pszFrame, ScrAttr(w, AttrBorder));
    uint16_t title = uint16_t(ScrAttr(w, AttrTitle) * 256);
    uint16_t centre = uint16_t(w->uCol + w->uWidth / 2);
    if (w->pszTitle) ScrWriteText(nullptr, w->uRow, centre, JustCenter, title, w->pszTitle);
    if (w->pszFooter && w->uHeight > 0)
        ScrWriteText(nullptr, uint16_t(w->uRow + w->uHeight - 1), centre, JustCenter, title,
                     w->pszFooter);
}

void ScrDrawShadow(Window* w) {
    if (!w || !w->bShadow) return;
    // The row under the window, one column to the right, up to and including
    // the corner cell below-right of the window.
    uint32_t below = uint32_t(w->uRow) + w->uHeight;
    if (below < Rows()) {
        uint32_t n = CellsOnScreen(uint32_t(w->uCol) + 1, w->uWidth);
        if (n > 0) ShadeRun(w, uint16_t(below), uint16_t(w->uCol + 1), n);
    }
    // The column right of the window, from its second row down.
    uint32_t right = uint32_t(w->uCol) + w->uWidth;
    if (right < Cols()) {
        for (uint32_t r = 1; r < w->uHeight; ++r) {
            uint32_t sr = uint32_t(w->uRow) + r;
            if (sr >= Rows()) break;
            ShadeRun(w, uint16_t(sr), uint16_t(right), 1);
        }
    }
}

void ScrDrawThumb(Window* w, uint32_t index, uint16_t on) {
    if (!w || !w->bBorder) return;
    uint32_t lines = w->uLinesPerItem ? w->uLinesPerItem : 1;
    uint32_t visible = w->uClientHeight / lines;
    uint32_t maxTop = w->uItemCount > visible ? w->uItemCount - visible : 0;
    if (maxTop == 0 || w->uWidth == 0) return;
    // In 64 bits: the height times an index of a long list passes 32.
    uint64_t row = w->uClientRow + uint64_t(uint32_t(w->uClientHeight - 1u)) * index / maxTop;
    if (row > UINT32_MAX) return;
    const char* frame = ScrFrameOf(w);
    char ch = on ? frame[6] : frame[5];
    uint16_t r, c;
    if (!ScrScreenPos(uint32_t(row), uint32_t(w->uCol) + w->uWidth - 1, &r, &c)) return;
    ScreenOutput.OutWrtCharStr(1, r, c, &ch);
}

// ---- Frame characters -----------------------------------------------------

uint16_t ScrSetFrameChars(Window* w, const char* chars) {
    if (chars && StrLen(chars) != 7) return 1;
    if (!w) {
        std::memmove(ScrFrameChars, chars ? chars : kFrameDefaults, 7);
        ScrFrameChars[7] = '\0';
        return 0;
    }
    // Copied before the old copy goes, which may be the text given.  Without
    // memory for the copy the window falls back to the global set.
    char* copy = chars ? MemStrDup(chars, "Scr1", __LINE__) : nullptr;
    if (w->pszFrame) MemFree(w->pszFrame, "Scr1", __LINE__);
    w->pszFrame = copy;
    return 0;
}

// ---- Cursor and coordinates -------------------------------------------------

void ScrSetCursor(Window* w, uint16_t row, uint16_t col) {
    ScrClientToScreen(w, &row, &col);
    VioSetCurPos(row, col, 0);
}

void ScrGetCursor(Window* w, uint16_t* row, uint16_t* col) {
    uint16_t r = 0, c = 0;
    VioGetCurPos(&r, &c, 0);
    ScrScreenToClient(w, &r, &c);
    if (row) *row = r;
    if (col) *col = c;
}

void ScrWinToScreen(Window* w, uint16_t* row, uint16_t* col) {
    if (!w) return;
    if (row) *row = uint16_t(*row + w->uRow);
    if (col) *col = uint16_t(*col + w->uCol);
}

void ScrScreenToWin(Window* w, uint16_t* row, uint16_t* col) {
    if (!w) return;
    if (row) *row = uint16_t(*row - w->uRow);
    if (col) *col = uint16_t(*col - w->uCol);
}

void ScrClientToScreen(Window* w, uint16_t* row, uint16_t* col) {
    if (!w) return;
    if (row) *row = uint16_t(*row + w->uClientRow);
    if (col) *col = uint16_t(*col + w->uClientCol);
}

void ScrScreenToClient(Window* w, uint16_t* row, uint16_t* col) {
    if (!w) return;
    if (row) *row = uint16_t(*row - w->uClientRow);
    if (col) *col = uint16_t(*col - w->uClientCol);
}
