// Scr1 lists: the list state of a window (items, top, selection, lines per
// item, thumb), repainting, selecting, scrolling, the navigation keys every
// list shares, and the pop-up choice list built from them.
//
// Items are drawn only by the window's paint callback; the library never
// draws the selection bar itself.  Scrolling moves the client rectangle with
// the video services and repaints only the items it exposed.
//
// Indexes are 32-bit; sums of a top and a count are taken in 64 bits, and
// the keys work in a signed 64-bit type, so that nothing wraps however long
// the list.
#include <cstring>

#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "platform/vio.h"

namespace {

uint32_t LinesPerItem(const Window* w) { return w->uLinesPerItem ? w->uLinesPerItem : 1; }

// How many items fit in the client area.
uint32_t Visible(const Window* w) { return w->uClientHeight / LinesPerItem(w); }

// The largest useful top.
uint32_t MaxTop(const Window* w) {
    uint32_t visible = Visible(w);
    return w->uItemCount > visible ? w->uItemCount - visible : 0;
}

bool IsList(const Window* w) { return w && w->pfnPaint; }

// Moves the client rectangle up (forward) or down by `lines` rows, blanks
// in the normal attribute coming in.
void ScrollClient(Window* w, uint64_t lines, bool forward) {
    if (lines == 0 || w->uClientHeight == 0 || w->uClientWidth == 0) return;
    if (lines > w->uClientHeight) lines = w->uClientHeight;   // all of it goes either way
    uint8_t cell[2] = {' ', ScrAttr(w, AttrNormal)};
    uint16_t top = w->uClientRow, left = w->uClientCol;
    uint16_t bottom = uint16_t(w->uClientRow + w->uClientHeight - 1);
    uint16_t right = uint16_t(w->uClientCol + w->uClientWidth - 1);
    if (forward)
        VioScrollUp(top, left, bottom, right, uint16_t(lines), cell, 0);
    else
        VioScrollDn(top, left, bottom, right, uint16_t(lines), cell, 0);
}

}  // namespace

uint16_t ScrDefaultPaint(Window* w, uint32_t item, uint16_t row) {
    if (!w || !w->ppszItems || item >= w->uItemCount) return 0;
    uint16_t type = int64_t(item) == w->iSelected ? AttrSelect : AttrNormal;
    unsigned took = ScrWriteTextN(w, row, 0, JustLeft, type, w->ppszItems[item], w->uClientWidth);
    if (took < w->uClientWidth)
        ScrWriteRepeated(w, row, uint16_t(took), JustLeft, type, ' ', w->uClientWidth - took);
    return 1;
}

uint16_t ScrPaintItem(Window* w, int32_t item) {
    if (!IsList(w)) return 0;
    uint32_t visible = Visible(w), lines = LinesPerItem(w);
    if (item >= 0) {
        uint32_t i = uint32_t(item);
        if (i >= w->uItemCount || i < w->uTop || uint64_t(i) >= uint64_t(w->uTop) + visible) return 0;
        w->pfnPaint(w, i, uint16_t((i - w->uTop) * lines));
        return 1;
    }
    if (item != PaintAllClear && item != PaintAll) return 0;
    if (item == PaintAllClear) ScrClearWindow(w, ' ', AttrNormal, 0);
    uint16_t painted = 0;
    for (uint32_t d = 0; d < visible && uint64_t(w->uTop) + d < w->uItemCount; ++d) {
        w->pfnPaint(w, w->uTop + d, uint16_t(d * lines));
        painted = 1;
    }
    if (w->bThumb) ScrDrawThumb(w, w->uTop, 1);
    return painted;
}

uint16_t ScrSelectItem(Window* w, int32_t item, uint16_t show) {
    if (!IsList(w)) return 0;
    int32_t old = w->iSelected;
    w->iSelected = item;
    // Without an old selection this is PaintAllClear: every item repainted.
    ScrPaintItem(w, old);
    if (item == -1) return 0;
    if (show && !ScrEnsureVisible(w, item)) ScrPaintItem(w, item);
    return 1;
}

uint16_t ScrEnsureVisible(Window* w, int32_t item) {
    if (!IsList(w) || item < 0 || uint32_t(item) > w->uItemCount) return 0;
    uint32_t i = uint32_t(item), top = w->uTop, visible = Visible(w);
    if (top <= i && uint64_t(i) < uint64_t(top) + visible) return 0;
    if (i < top)
        ScrScrollList(w, top - i, 0);
    else
        ScrScrollList(w, i - top - visible + 1, 1);
    return 1;
}

uint16_t ScrScrollTo(Window* w, uint32_t top) {
    if (!IsList(w) || top == w->uTop) return 0;
    if (top > w->uTop)
        ScrScrollList(w, top - w->uTop, 1);
    else
        ScrScrollList(w, w->uTop - top, 0);
    return 1;
}

void ScrScrollList(Window* w, uint32_t count, uint16_t forward) {
    if (!w || count == 0) return;
    uint64_t lines = LinesPerItem(w);
    if (!w->pfnPaint) {
        // No items to keep track of: the rectangle moves, nothing else.
        ScrollClient(w, count * lines, forward != 0);
        return;
    }
    uint32_t old = w->uTop, visible = Visible(w), maxTop = MaxTop(w), n = count;
    if (forward) {
        // A top already past the end stays where it is: forward never
        // moves the view back.
        uint32_t top = uint64_t(old) + n < maxTop ? old + n : maxTop;
        if (top < old) top = old;
        n = top - old;
        w->uTop = top;
        ScrollClient(w, n * lines, true);
        uint32_t k = n < visible ? n : visible;
        const uint64_t end = uint64_t(top) + visible;
        for (uint64_t i = end - k; i < end && i < ScrMostItems; ++i) ScrPaintItem(w, int32_t(i));
    } else {
        if (n > old) n = old;
        uint32_t top = old - n;
        w->uTop = top;
        ScrollClient(w, n * lines, false);
        uint32_t k = n < visible ? n : visible;
        for (uint32_t i = top + k; i > top; --i) ScrPaintItem(w, int32_t(i - 1));
    }
    if (w->bThumb) {
        ScrDrawThumb(w, old, 0);
        ScrDrawThumb(w, w->uTop, 1);
    }
}

uint16_t ScrFitListEnd(Window* w) {
    if (!w) return 0;
    if (!(w->uTop > 0 && uint64_t(w->uTop) + w->uClientHeight > w->uItemCount)) return 0;
    int64_t top = int64_t(w->uItemCount) - int64_t(w->uClientHeight);
    if (top < 0) top = 0;
    uint16_t thumb = w->bThumb;
    w->bThumb = 0;
    uint16_t scrolled = ScrScrollTo(w, uint32_t(top));
    w->bThumb = thumb;
    if (w->bThumb) ScrDrawThumb(w, w->uTop, 1);
    return scrolled;
}

uint16_t ScrListKey(Window* w, KeyCode key) {
    if (!w || w->uItemCount == 0) return 0;
    bool selection = w->iSelected >= 0;
    int64_t visible = Visible(w), maxTop = MaxTop(w), top = w->uTop;
    int64_t cur = selection ? w->iSelected : top;
    int64_t last = selection ? int64_t(w->uItemCount) - 1 : maxTop;
    if (last >= int64_t(ScrMostItems)) last = int64_t(ScrMostItems) - 1;

    int64_t step = 0;
    bool refuse = false;
    int page = 0;   // -1 back, +1 forward
    switch (key) {
    case KeyHome: step = -cur; break;
    case KeyUp: step = -1; refuse = cur == 0; break;
    case KeyPgUp: step = -visible; refuse = cur == 0; page = -1; break;
    case KeyEnd: step = last - cur; break;
    case KeyDown: step = 1; refuse = cur == last; break;
    case KeyPgDn: step = visible; refuse = cur == last; page = 1; break;
    case KeyCtrlEnd: step = visible; refuse = cur == last; break;
    case KeyCtrlHome: step = -visible; refuse = cur == 0; break;
    case KeyCtrlUp: step = top - cur; refuse = !selection; break;
    case KeyCtrlDown: step = top + visible - 1 - cur; refuse = !selection; break;
    default: return 0;
    }
    if (refuse) {
        ScrBeep(0);
        return 1;
    }
    if (step == 0) return 1;

    int64_t target = cur + step;
    if (target > last) target = last;
    if (target < 0) target = 0;
    if (!selection) {
        ScrScrollTo(w, uint32_t(target));
        return 1;
    }
    if (page < 0) ScrScrollTo(w, uint32_t(top - (visible < top ? visible : top)));
    if (page > 0) ScrScrollTo(w, uint32_t(top + visible < maxTop ? top + visible : maxTop));
    ScrSelectItem(w, int32_t(target), 1);
    return 1;
}

bool ScrClientHit(const Window* w, uint16_t screenRow, uint16_t screenCol, uint16_t* row,
                  uint16_t* col) {
    if (!w || screenRow < w->uClientRow || screenCol < w->uClientCol) return false;
    const uint32_t r = uint32_t(screenRow) - w->uClientRow, c = uint32_t(screenCol) - w->uClientCol;
    if (r >= w->uClientHeight || c >= w->uClientWidth) return false;
    if (row) *row = uint16_t(r);
    if (col) *col = uint16_t(c);
    return true;
}

uint16_t ScrListMouse(Window* w, const MouseEvent& ev) {
    if (!IsList(w) || w->uItemCount == 0) return 0;
    if (ev.kind == MouseWheelUp || ev.kind == MouseWheelDown) {
        const bool down = ev.kind == MouseWheelDown;
        if (w->iSelected < 0) {
            const uint64_t top = w->uTop, maxTop = MaxTop(w);
            ScrScrollTo(w, uint32_t(down ? (top + 3 < maxTop ? top + 3 : maxTop) : (top > 3 ? top - 3 : 0)));
            return 1;
        }
        int64_t target = int64_t(w->iSelected) + (down ? 3 : -3);
        if (target < 0) target = 0;
        if (target >= int64_t(w->uItemCount)) target = int64_t(w->uItemCount) - 1;
        if (target >= int64_t(ScrMostItems)) target = int64_t(ScrMostItems) - 1;
        if (target != w->iSelected) ScrSelectItem(w, int32_t(target), 1);
        return 1;
    }
    if (ev.kind != MousePress || ev.button != 0) return 0;
    uint16_t row = 0;
    if (!ScrClientHit(w, ev.row, ev.col, &row, nullptr)) return 0;
    const uint64_t item = uint64_t(w->uTop) + row / LinesPerItem(w);
    if (item >= w->uItemCount || item >= ScrMostItems) return 0;
    if (int64_t(item) != w->iSelected) ScrSelectItem(w, int32_t(item), 1);
    return ev.clicks >= 2 ? 2 : 1;
}

uint16_t PopupChoice(uint16_t row, uint16_t col, uint16_t* value, const char* const* items,
                     int step) {
    if (!value) return 0;
    size_t n = 0, longest = 0;
    if (items) {
        for (; items[n]; ++n) {
            size_t len = std::strlen(items[n]);
            if (len > longest) longest = len;
        }
    }
    // Nothing to choose from, or more choices than the value can number:
    // the value stays as it is.
    if (n == 0 || n > 0x10000) return *value;

    if (step != 0) {
        if (*value == 0 && step < 0) {
            *value = uint16_t(n - 1);
        } else {
            long long v = (static_cast<long long>(*value) + step) % static_cast<long long>(n);
            if (v < 0) v += static_cast<long long>(n);
            *value = uint16_t(v);
        }
        return *value;
    }

    const VideoState* video = ScrGetVideo();
    long long height = static_cast<long long>(n) + 2, width = static_cast<long long>(longest) + 4;
    // The first choice lies on the given row; window and shadow stay one row
    // and one column clear of the bottom and right edges.
    long long r = static_cast<long long>(video->uRows) - static_cast<long long>(n) - 3;
    if (int(row) - 1 < r) r = int(row) - 1;
    long long c = static_cast<long long>(video->uCols) - static_cast<long long>(longest) - 5;
    if (col < c) c = col;
    if (r < 0) r = 0;
    if (c < 0) c = 0;
    if (height > 0xFFFF) height = 0xFFFF;
    if (width > 0xFFFF) width = 0xFFFF;

    Window* w = ScrCreateWindow(uint16_t(r), uint16_t(c), uint16_t(height), uint16_t(width), nullptr);
    if (!w) return *value;
    if (w->uClientWidth >= 2) {
        w->uClientCol = uint16_t(w->uClientCol + 1);
        w->uClientWidth = uint16_t(w->uClientWidth - 2);
    }
    w->ppszItems = items;
    w->uItemCount = uint32_t(n);
    w->iSelected = int32_t(*value % n);
    ScrPaintItem(w, PaintAllClear);
    // Only a list taller than the screen can hide the current choice.
    ScrEnsureVisible(w, w->iSelected);

    for (;;) {
        KeyCode key = KeyGetMouse(false);
        if (key == KeyMouse) {
            MouseEvent ev{};
            if (!KeyMouseEvent(&ev) || ScrListMouse(w, ev) != 2) continue;
            key = KeyEnter;   // a double click chooses
        }
        if (key == KeyEsc) break;
        if (key == KeyEnter) {
            *value = uint16_t(w->iSelected);
            break;
        }
        if (!ScrListKey(w, key)) ScrBeep(0);
    }
    ScrDestroyWindow(w);
    return *value;
}
