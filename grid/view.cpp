// The main screen: title, headers, the grid window with its rows, the file
// and status lines, and horizontal navigation.  Slot 0 always shows the
// planet name; slot s >= 1 shows column s + scroll offset.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grid/gridint.h"
#include "platform/platform.h"
#include "platform/vio.h"

namespace {

uint16_t ScreenRows() { return ScrGetVideo()->uRows; }

uint16_t SlotColumn(Session& s, uint16_t slot) {
    return slot == 0 ? 0 : static_cast<uint16_t>(slot + s.grid.scroll);
}

uint16_t RowsShown(Session& s) {
    const uint16_t per = s.grid.window->uLinesPerItem ? s.grid.window->uLinesPerItem : 1;
    return static_cast<uint16_t>(s.grid.window->uClientHeight / per);
}

uint16_t OwnerOf(Session& s, uint16_t planet) { return PlanetWord(s.Game()->planets[planet], PlOwner); }

// Blanks the slot in the cell's colours and lets the column draw it.
void DrawCell(Session& s, uint16_t planet, uint16_t clientRow, uint16_t slot, uint16_t k, uint16_t attr) {
    const uint16_t col = SlotX(s, slot);
    ScrWriteRepeated(s.grid.window, clientRow, col, JustLeft, attr, ' ', SlotWidth(s, slot));
    s.grid.columns[k].pfnDisplay(s, planet, clientRow, col, attr, &s.grid.columns[k]);
}

// The cells of slots [first, end) of a row.  Each cell's characters are put
// together in a row of text and written in runs of one attribute (the active
// cell has its own), where drawing each cell would blank it and then write
// its text: what the screen gets is the same.  A slot past the last column
// stays as it is.
void PaintSlots(Session& s, uint32_t row, uint16_t clientRow, uint16_t first, uint16_t end) {
    const uint16_t planet = RowPlanet(s, row);
    const uint16_t owner = OwnerOf(s, planet);
    const bool selected = s.grid.window->iSelected >= 0 && row == uint32_t(s.grid.window->iSelected);
    char text[256];
    uint16_t runX = 0, runAttr = 0;
    unsigned runLen = 0;
    auto flush = [&] {
        // The line writer takes ScrLineLimit characters at a time.
        for (unsigned at = 0; at < runLen; at += ScrLineLimit) {
            const unsigned n = runLen - at < ScrLineLimit ? runLen - at : ScrLineLimit;
            ScrWritePlain(s.grid.window, clientRow, static_cast<uint16_t>(runX + at), JustLeft, runAttr, text + at, n);
        }
        runLen = 0;
    };
    for (uint16_t slot = first; slot < end; ++slot) {
        const uint16_t k = SlotColumn(s, slot);
        if (k >= s.grid.ColumnCount()) break;
        const uint16_t attr = CellAttr(owner, selected && k == s.grid.column);
        const uint16_t x = SlotX(s, slot), width = SlotWidth(s, slot);
        if (runLen > 0 && (attr != runAttr || x != runX + runLen || runLen + width > sizeof text)) flush();
        if (width > sizeof text || !ColumnCellText(s, planet, &s.grid.columns[k], text + runLen, width)) {
            flush();
            DrawCell(s, planet, clientRow, slot, k, attr);
            continue;
        }
        if (runLen == 0) {
            runX = x;
            runAttr = attr;
        }
        runLen += width;
    }
    flush();
}

// Moves the scrolled slots (all but slot 0) by one column width.
void ShiftSlots(Session& s, bool left) {
    uint16_t top = 0, first = s.grid.nameWidth;
    uint16_t bottom = static_cast<uint16_t>(s.grid.window->uClientHeight - 1);
    uint16_t last = static_cast<uint16_t>(s.grid.window->uClientWidth - 1);
    ScrClientToScreen(s.grid.window, &top, &first);
    ScrClientToScreen(s.grid.window, &bottom, &last);
    if (left)
        VioScrollLf(top, first, bottom, last, ColumnWidth, s.grid.blank, 0);
    else
        VioScrollRt(top, first, bottom, last, ColumnWidth, s.grid.blank, 0);
}

}  // namespace

uint16_t GridNameWidth(uint16_t shownCols) { return shownCols >= 100 ? 12 : ColumnWidth; }

uint16_t GridWindowWidth(uint16_t shownCols) {
    // From 100 columns the wider name column: as many slots as fit in the
    // client room of the 80-column design (the screen less 8).
    if (shownCols >= 100) {
        const uint16_t name = GridNameWidth(shownCols);
        return static_cast<uint16_t>(4 + name + ColumnWidth * ((shownCols - 8 - name) / ColumnWidth));
    }
    if (shownCols >= 80) return static_cast<uint16_t>(76 + ColumnWidth * ((shownCols - 80) / ColumnWidth));
    // Narrower: as many columns as fit whole, the name column at least.
    const uint16_t fewer = static_cast<uint16_t>((80 - shownCols + ColumnWidth - 1) / ColumnWidth);
    return static_cast<uint16_t>(fewer < 8 ? 76 - ColumnWidth * fewer : 76 - ColumnWidth * 7);
}

void GridLayout(Session& s, uint16_t shownCols) {
    if (!s.grid.window) return;
    const VideoState* v = ScrGetVideo();
    Window* w = s.grid.window;
    w->uRow = 4;
    w->uCol = 2;
    w->uHeight = static_cast<uint16_t>(v->uRows > 8 ? v->uRows - 8 : 1);
    w->uWidth = GridWindowWidth(shownCols < v->uCols ? shownCols : v->uCols);
    // One cell inside the frame, and one more column on each side.
    w->uClientRow = static_cast<uint16_t>(w->uRow + 1);
    w->uClientCol = static_cast<uint16_t>(w->uCol + 2);
    w->uClientHeight = static_cast<uint16_t>(w->uHeight >= 2 ? w->uHeight - 2 : 0);
    w->uClientWidth = static_cast<uint16_t>(w->uWidth - 4);
    s.grid.nameWidth = GridNameWidth(shownCols < v->uCols ? shownCols : v->uCols);
    s.grid.visible = w->uClientWidth < s.grid.nameWidth
                         ? 0
                         : static_cast<uint16_t>(1 + (w->uClientWidth - s.grid.nameWidth) / ColumnWidth);

    // The active row stays in view, and no rows are left blank below the
    // last planet that could be shown.
    const uint16_t shown = RowsShown(s);
    if (w->iSelected >= 0 && shown > 0) {
        const uint32_t sel = uint32_t(w->iSelected);
        if (sel < w->uTop) w->uTop = sel;
        if (uint64_t(sel) >= uint64_t(w->uTop) + shown) w->uTop = sel - shown + 1;
    }
    if (w->uItemCount > shown && w->uTop > w->uItemCount - shown) w->uTop = w->uItemCount - shown;
    if (w->uItemCount <= shown) w->uTop = 0;

    // The active column stays in view, and no slots are left empty past the
    // last column.
    const uint16_t most = s.grid.ColumnCount() > s.grid.visible ? uint16_t(s.grid.ColumnCount() - s.grid.visible) : 0;
    if (s.grid.scroll > most) s.grid.scroll = most;
    if (s.grid.column != 0 && s.grid.visible > 1) {
        if (s.grid.column <= s.grid.scroll) s.grid.scroll = static_cast<uint16_t>(s.grid.column - 1);
        if (s.grid.column >= s.grid.scroll + s.grid.visible)
            s.grid.scroll = static_cast<uint16_t>(s.grid.column - s.grid.visible + 1);
    }
}

bool GridHasRows(Session& s) {
    return s.Game() && !s.Game()->planets.empty() && s.grid.window && s.grid.window->uItemCount > 0;
}

uint8_t OwnerAttr(uint16_t owner, bool active) {
    uint8_t fg = owner <= 8 ? static_cast<uint8_t>(15 - owner) : 7;
    const uint8_t bg = active ? 5 : 1;
    // Text of the background's own hue (Race#2's light magenta on the
    // active cell's magenta) cannot be read: it is drawn white instead.
    if (active && (fg & 7) == bg) fg = 15;
    return static_cast<uint8_t>(bg << 4 | fg);
}

uint16_t CellAttr(uint16_t owner, bool active) {
    return static_cast<uint16_t>(OwnerAttr(owner, active) * 256 + 0xFF);
}

uint16_t GridScreenRow(Session& s, uint16_t clientRow) {
    uint16_t row = clientRow;
    ScrClientToScreen(s.grid.window, &row, nullptr);
    return row;
}

uint16_t GridScreenCol(Session& s, uint16_t clientCol) {
    uint16_t col = clientCol;
    ScrClientToScreen(s.grid.window, nullptr, &col);
    return col;
}

uint16_t GridRowPainter(Window* w, uint32_t item, uint16_t row) {
    Session& s = *static_cast<Session*>(w->pUser);
    // The grid's rows are planets, a few hundred at most: a row that passes
    // the checks shows a planet record.
    if (!GridHasRows(s) || item >= w->uItemCount || RowPlanet(s, item) >= s.Game()->planets.size() ||
        item < w->uTop || uint64_t(item) >= uint64_t(w->uTop) + RowsShown(s)) {
        ScrWriteRepeated(w, row, 0, JustLeft, AttrNormal, ' ', SlotX(s, s.grid.visible));
        return 1;
    }
    PaintSlots(s, item, row, 0, s.grid.visible);
    return 1;
}

void RepaintRow(Session& s, uint16_t row) {
    if (!s.grid.window || row < s.grid.window->uTop || row >= s.grid.window->uTop + RowsShown(s)) return;
    GridRowPainter(s.grid.window, row, static_cast<uint16_t>(row - s.grid.window->uTop));
}

void RepaintColumn(Session& s, uint16_t column) {
    if (!GridHasRows(s)) return;
    if (column != 0 && (column <= s.grid.scroll || column - s.grid.scroll >= s.grid.visible)) return;
    const uint16_t slot = column == 0 ? 0 : static_cast<uint16_t>(column - s.grid.scroll);
    const uint16_t below = static_cast<uint16_t>(s.grid.window->uItemCount > s.grid.window->uTop
                                                     ? s.grid.window->uItemCount - s.grid.window->uTop
                                                     : 0);
    const uint16_t n = RowsShown(s) < below ? RowsShown(s) : below;
    for (uint16_t k = 0; k < n; ++k) PaintSlots(s, s.grid.window->uTop + k, k, slot, uint16_t(slot + 1));
}

void RepaintHeaders(Session& s) {
    const unsigned width = SlotX(s, s.grid.visible);
    ScrWriteRepeated(nullptr, 2, 4, JustLeft, AttrNormal, ' ', width);
    ScrWriteRepeated(nullptr, 3, 4, JustLeft, AttrNormal, ' ', width);
    for (uint16_t slot = 0; slot < s.grid.visible; ++slot) {
        const uint16_t k = SlotColumn(s, slot);
        if (k >= s.grid.ColumnCount()) break;
        const ColumnDef& d = s.grid.columns[k];
        const uint16_t col = static_cast<uint16_t>(SlotX(s, slot) + 4);
        if (d.uKind == KindShip) {
            const uint16_t attr = CellAttr(d.uRace, false);
            ScrWriteTextN(nullptr, 2, static_cast<uint16_t>(col + 9), JustRight, attr, d.pszUpper, 8);
            // The design name comes from the file.
            ScrWritePlain(nullptr, 3, static_cast<uint16_t>(col + 9), JustRight, attr, d.pszLower, 8);
        } else {
            ScrWriteTextN(nullptr, 2, col, JustLeft, AttrNormal, d.pszUpper, 8);
            ScrWriteTextN(nullptr, 3, col, JustLeft, AttrNormal, d.pszLower, 8);
        }
    }
    ScrWriteText(nullptr, 3, 1, JustLeft, AttrHigh, s.grid.scroll > 0 ? ".." : "  ");
    // The right marker sits over the grid's right frame (column 77 at 80).
    const uint16_t right = s.grid.window ? uint16_t(s.grid.window->uCol + s.grid.window->uWidth - 1) : 77;
    ScrWriteText(nullptr, 3, right, JustLeft, AttrHigh,
                 s.grid.scroll + s.grid.visible < s.grid.ColumnCount() ? ".." : "  ");
}

namespace {

// True when the rows drawn fill the grid's client area, each as wide as
// the area: then nothing of it is left to clear before them.  A row shows
// every slot (or is blanked across them all) while the slots reach no
// further than the last column.
bool RowsFillClient(Session& s) {
    const Window* w = s.grid.window;
    return w->uLinesPerItem == 1 && w->uItemCount >= w->uTop && w->uItemCount - w->uTop >= w->uClientHeight &&
           s.grid.visible > 0 && SlotX(s, s.grid.visible) >= w->uClientWidth &&
           uint32_t(s.grid.scroll) + s.grid.visible <= s.grid.ColumnCount();
}

}  // namespace

void RepaintAll(Session& s) {
    if (!s.grid.window) return;
    ScrDrawFrame(s.grid.window);
    ScrPaintItem(s.grid.window, RowsFillClient(s) ? PaintAll : PaintAllClear);
    RepaintHeaders(s);
}

namespace {

// A key line: centred at 80 columns as the text with its attribute escapes
// is long, and moved right by half of every column beyond 80, so that it
// stays centred on a wider screen.  A line that carries added keys is
// centred on the screen by the length it shows, each added key written
// after the designed text (the text writer takes a line of 131 at most).
struct KeyText {
    std::string text;   // with its escapes
    size_t shown = 0;   // the columns it takes
};
void KeyLine(uint16_t row, const std::vector<KeyText>& parts, bool added) {
    const uint16_t cols = ScrGetVideo()->uCols;
    size_t shown = 0;
    for (const KeyText& p : parts) shown += p.shown;
    unsigned col;
    if (added) {
        col = shown < cols ? unsigned(cols - shown) / 2 : 0;
    } else {
        const unsigned half = static_cast<unsigned>(parts[0].text.size() / 2);
        const unsigned at80 = half < 40 ? 40 - half : 0;
        col = at80 + (cols > 80 ? (cols - 80u) / 2 : 0);
    }
    for (const KeyText& p : parts) {
        ScrWriteText(nullptr, row, static_cast<uint16_t>(col), JustLeft, AttrNormal, p.text.c_str());
        col += unsigned(p.shown);
    }
}

// The keys added to the designed ones, in the order the key lines take
// them where the width allows.
struct AddedKey {
    const char* key;
    const char* what;
};
const AddedKey kAddedKeys[] = {
    {"<Alt-G>", "Map"},     {"<Alt-R>", "Races"},   {"<Ctl-U>", "Undo"},  {"</>", "Find"},
    {"<Alt-V>", "Versions"}, {"<Alt-D>", "Changes"}, {"<Space>", "Mark"}, {"<Alt-F>", "Filter"},
};
constexpr size_t kStartKeys = 4;   // map, races, undo, find

}  // namespace

bool KeyLinesShowStartKeys(Session& s) { return s.grid.keysShown >= kStartKeys; }

void RedrawBars(Session& s) {
    const SaveGame* game = s.Game();
    const uint16_t rows = ScreenRows();
    const uint16_t foot = static_cast<uint16_t>(rows >= 4 ? rows - 4 : 0);
    const uint16_t last = static_cast<uint16_t>(ScrGetVideo()->uCols - 1);
    VioScrollDn(0, 0, 3, last, 4, s.grid.blank, 0);
    VioScrollDn(foot, 0, static_cast<uint16_t>(rows - 1), last, 4, s.grid.blank, 0);
    ScrWriteText(nullptr, 0, 0, JustClientCenter, AttrNormal, "--Korvane Save File Editor--");
    ScrWriteText(nullptr, foot, 0, JustLeft, AttrNormal, "  File: ");
    std::vector<KeyText> lines[2];
    if (game) {
        lines[0] = {{"\\@01<F1>\\@00-Help  \\@01<F2>\\@00-Load  \\@01<F3>\\@00-Save  "
                     "\\@01<Esc>\\@00-Exit  \\@01<Arrows>\\@00-Move  \\@01<Enter>\\@00-Edit",
                     72}};
        lines[1] = {{"\\@01<+>\\@00-Inc  \\@01<->\\@00-Dec  \\@01<Alt-S>\\@00-Sort  "
                     "\\@01<Alt-T>\\@00-Edit Technology  \\@01<Alt-E>\\@00-Edit Ship",
                     74}};
    } else {
        lines[0] = {{"\\@01<F1>\\@00-Help  \\@01<F2>\\@00-Load  <F3>-Save  <Esc>-Exit  "
                     "<Arrows>-Move  <Enter>-Edit",
                     72}};
        lines[1] = {{"<+>-Inc  <->-Dec  <Alt-S>-Sort  <Alt-T>-Edit Technology  <Alt-E>-Edit Ship", 74}};
    }
    // The added keys, in their order, each to the shorter line while it
    // fits the screen with two columns spare on each side.
    const uint16_t room = static_cast<uint16_t>(PlatDisplayShownCols() < ScrGetVideo()->uCols ? PlatDisplayShownCols()
                                                                                              : ScrGetVideo()->uCols);
    size_t shown[2] = {72, 74};
    s.grid.keysShown = 0;
    for (const AddedKey& k : kAddedKeys) {
        const size_t len = 2 + std::strlen(k.key) + 1 + std::strlen(k.what);
        const int line = shown[1] < shown[0] ? 1 : 0;
        if (shown[line] + len + 4 > room) break;
        lines[line].push_back({std::string("  ") + (game ? "\\@01" : "") + k.key + (game ? "\\@00-" : "-") + k.what, len});
        shown[line] += len;
        ++s.grid.keysShown;
    }
    KeyLine(static_cast<uint16_t>(rows - 2), lines[0], s.grid.keysShown > 0);
    KeyLine(static_cast<uint16_t>(rows - 1), lines[1], s.grid.keysShown > 0);
    StatusRepaint(s);
    if (game) {
        char tail[48];
        std::snprintf(tail, sizeof tail, " (ver 1.0%c, %u planets)",
                      game->uLayout == LayoutNew ? 'x' : '0', unsigned(game->uPlanetCount));
        const std::string line = game->fileName + tail;
        ScrWritePlain(nullptr, foot, 9, JustLeft, AttrHigh, line.c_str(), unsigned(line.size()));
    }
}

void GoToCell(Session& s, uint16_t row, uint16_t column) {
    if (!GridHasRows(s) || s.grid.ColumnCount() == 0) return;
    if (row >= s.grid.window->uItemCount) row = static_cast<uint16_t>(s.grid.window->uItemCount - 1);
    if (column >= s.grid.ColumnCount()) column = static_cast<uint16_t>(s.grid.ColumnCount() - 1);
    const uint16_t oldScroll = s.grid.scroll;
    s.grid.column = column;
    if (s.grid.visible > 1 && column != 0) {
        if (column <= s.grid.scroll)
            s.grid.scroll = static_cast<uint16_t>(column - 1);
        else if (column >= s.grid.scroll + s.grid.visible)
            s.grid.scroll = static_cast<uint16_t>(column - s.grid.visible + 1);
    }
    const int32_t old = s.grid.window->iSelected;
    ScrSelectItem(s.grid.window, row, 1);
    if (s.grid.scroll != oldScroll) {
        RepaintAll(s);
    } else {
        if (old >= 0) RepaintRow(s, static_cast<uint16_t>(old));
        RepaintRow(s, row);
    }
}

void ShowGame(Session& s) {
    ResetMarksAndFilter(s);   // marks are not part of the file
    if (s.grid.window) {
        s.grid.window->uItemCount = s.Game() ? static_cast<uint32_t>(s.Game()->planets.size()) : 0;
        s.grid.window->iSelected = 0;
        s.grid.window->uTop = 0;
    }
    s.grid.column = 0;
    s.grid.scroll = 0;
    BuildColumnTable(s);
    RedrawBars(s);
    RepaintAll(s);
}

uint16_t MoveRight(Session& s) {
    if (!GridHasRows(s) || s.grid.column + 1 >= s.grid.ColumnCount()) {
        ScrBeep(0);
        return 0;
    }
    ++s.grid.column;
    const uint16_t row = static_cast<uint16_t>(s.grid.window->iSelected);
    if (s.grid.column < s.grid.scroll + s.grid.visible) {
        RepaintRow(s, row);
        return 0;
    }
    ++s.grid.scroll;
    ShiftSlots(s, true);
    RepaintRow(s, row);
    RepaintColumn(s, s.grid.column);
    RepaintHeaders(s);
    return 0;
}

uint16_t MoveLeft(Session& s) {
    if (!GridHasRows(s) || s.grid.column == 0) {
        ScrBeep(0);
        return 0;
    }
    --s.grid.column;
    const uint16_t row = static_cast<uint16_t>(s.grid.window->iSelected);
    if (s.grid.column > s.grid.scroll || s.grid.scroll == 0) {
        RepaintRow(s, row);
        return 0;
    }
    --s.grid.scroll;
    ShiftSlots(s, false);
    RepaintRow(s, row);
    RepaintColumn(s, s.grid.column);
    RepaintHeaders(s);
    return 0;
}

void JumpLeft(Session& s) {
    if (!s.Game() || s.grid.scroll == 0) return;
    s.grid.column = 0;
    s.grid.scroll = 0;
    RepaintHeaders(s);
    RepaintAll(s);
}

void JumpRight(Session& s) {
    if (!s.Game() || s.grid.ColumnCount() <= s.grid.visible ||
        s.grid.scroll >= s.grid.ColumnCount() - s.grid.visible)
        return;
    s.grid.scroll = static_cast<uint16_t>(s.grid.ColumnCount() - s.grid.visible);
    s.grid.column = static_cast<uint16_t>(s.grid.ColumnCount() - 1);
    RepaintHeaders(s);
    RepaintAll(s);
}
