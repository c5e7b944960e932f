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

Window* GridWindow = nullptr;
uint16_t CurrentColumn = 0;
uint16_t ScrollOffset = 0;
uint16_t VisibleColumns = 0;
uint16_t NameWidth = ColumnWidth;
uint8_t BlankCell[2] = {' ', 0x07};

namespace {

uint16_t ScreenRows() { return ScrGetVideo()->uRows; }

uint16_t SlotColumn(uint16_t slot) {
    return slot == 0 ? 0 : static_cast<uint16_t>(slot + ScrollOffset);
}

uint16_t RowsShown() {
    const uint16_t per = GridWindow->uLinesPerItem ? GridWindow->uLinesPerItem : 1;
    return static_cast<uint16_t>(GridWindow->uClientHeight / per);
}

uint16_t OwnerOf(uint16_t planet) { return PlanetWord(GridGame->planets[planet], PlOwner); }

// Blanks the slot in the cell's colours and lets the column draw it.
void PaintCell(uint32_t row, uint16_t clientRow, uint16_t slot) {
    const uint16_t k = SlotColumn(slot);
    if (k >= ColumnCount) return;
    const uint16_t planet = RowPlanet(row);
    const bool active = GridWindow->iSelected >= 0 && row == uint32_t(GridWindow->iSelected) &&
                        k == CurrentColumn;
    const uint16_t attr = CellAttr(OwnerOf(planet), active);
    const uint16_t col = SlotX(slot);
    ScrWriteRepeated(GridWindow, clientRow, col, JustLeft, attr, ' ', SlotWidth(slot));
    Columns[k].pfnDisplay(planet, clientRow, col, attr, &Columns[k]);
}

// Moves the scrolled slots (all but slot 0) by one column width.
void ShiftSlots(bool left) {
    uint16_t top = 0, first = NameWidth;
    uint16_t bottom = static_cast<uint16_t>(GridWindow->uClientHeight - 1);
    uint16_t last = static_cast<uint16_t>(GridWindow->uClientWidth - 1);
    ScrClientToScreen(GridWindow, &top, &first);
    ScrClientToScreen(GridWindow, &bottom, &last);
    if (left)
        VioScrollLf(top, first, bottom, last, ColumnWidth, BlankCell, 0);
    else
        VioScrollRt(top, first, bottom, last, ColumnWidth, BlankCell, 0);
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

void GridLayout(uint16_t shownCols) {
    if (!GridWindow) return;
    const VideoState* v = ScrGetVideo();
    Window* w = GridWindow;
    w->uRow = 4;
    w->uCol = 2;
    w->uHeight = static_cast<uint16_t>(v->uRows > 8 ? v->uRows - 8 : 1);
    w->uWidth = GridWindowWidth(shownCols < v->uCols ? shownCols : v->uCols);
    // One cell inside the frame, and one more column on each side.
    w->uClientRow = static_cast<uint16_t>(w->uRow + 1);
    w->uClientCol = static_cast<uint16_t>(w->uCol + 2);
    w->uClientHeight = static_cast<uint16_t>(w->uHeight >= 2 ? w->uHeight - 2 : 0);
    w->uClientWidth = static_cast<uint16_t>(w->uWidth - 4);
    NameWidth = GridNameWidth(shownCols < v->uCols ? shownCols : v->uCols);
    VisibleColumns = w->uClientWidth < NameWidth
                         ? 0
                         : static_cast<uint16_t>(1 + (w->uClientWidth - NameWidth) / ColumnWidth);

    // The active row stays in view, and no rows are left blank below the
    // last planet that could be shown.
    const uint16_t shown = RowsShown();
    if (w->iSelected >= 0 && shown > 0) {
        const uint32_t sel = uint32_t(w->iSelected);
        if (sel < w->uTop) w->uTop = sel;
        if (uint64_t(sel) >= uint64_t(w->uTop) + shown) w->uTop = sel - shown + 1;
    }
    if (w->uItemCount > shown && w->uTop > w->uItemCount - shown) w->uTop = w->uItemCount - shown;
    if (w->uItemCount <= shown) w->uTop = 0;

    // The active column stays in view, and no slots are left empty past the
    // last column.
    const uint16_t most = ColumnCount > VisibleColumns ? uint16_t(ColumnCount - VisibleColumns) : 0;
    if (ScrollOffset > most) ScrollOffset = most;
    if (CurrentColumn != 0 && VisibleColumns > 1) {
        if (CurrentColumn <= ScrollOffset) ScrollOffset = static_cast<uint16_t>(CurrentColumn - 1);
        if (CurrentColumn >= ScrollOffset + VisibleColumns)
            ScrollOffset = static_cast<uint16_t>(CurrentColumn - VisibleColumns + 1);
    }
}

bool GridHasRows() {
    return GridGame && !GridGame->planets.empty() && GridWindow && GridWindow->uItemCount > 0;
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

uint16_t GridScreenRow(uint16_t clientRow) {
    uint16_t row = clientRow;
    ScrClientToScreen(GridWindow, &row, nullptr);
    return row;
}

uint16_t GridScreenCol(uint16_t clientCol) {
    uint16_t col = clientCol;
    ScrClientToScreen(GridWindow, nullptr, &col);
    return col;
}

uint16_t GridRowPainter(Window* w, uint32_t item, uint16_t row) {
    // The grid's rows are planets, a few hundred at most: a row that passes
    // the checks shows a planet record.
    if (!GridHasRows() || item >= w->uItemCount || RowPlanet(item) >= GridGame->planets.size() ||
        item < w->uTop || uint64_t(item) >= uint64_t(w->uTop) + RowsShown()) {
        ScrWriteRepeated(w, row, 0, JustLeft, AttrNormal, ' ', SlotX(VisibleColumns));
        return 1;
    }
    for (uint16_t s = 0; s < VisibleColumns; ++s) PaintCell(item, row, s);
    return 1;
}

void RepaintRow(uint16_t row) {
    if (!GridWindow || row < GridWindow->uTop || row >= GridWindow->uTop + RowsShown()) return;
    GridRowPainter(GridWindow, row, static_cast<uint16_t>(row - GridWindow->uTop));
}

void RepaintColumn(uint16_t column) {
    if (!GridHasRows()) return;
    if (column != 0 && (column <= ScrollOffset || column - ScrollOffset >= VisibleColumns)) return;
    const uint16_t slot = column == 0 ? 0 : static_cast<uint16_t>(column - ScrollOffset);
    const uint16_t below = static_cast<uint16_t>(GridWindow->uItemCount > GridWindow->uTop
                                                     ? GridWindow->uItemCount - GridWindow->uTop
                                                     : 0);
    const uint16_t n = RowsShown() < below ? RowsShown() : below;
    for (uint16_t k = 0; k < n; ++k) PaintCell(GridWindow->uTop + k, k, slot);
}

void RepaintHeaders() {
    const unsigned width = SlotX(VisibleColumns);
    ScrWriteRepeated(nullptr, 2, 4, JustLeft, AttrNormal, ' ', width);
    ScrWriteRepeated(nullptr, 3, 4, JustLeft, AttrNormal, ' ', width);
    for (uint16_t s = 0; s < VisibleColumns; ++s) {
        const uint16_t k = SlotColumn(s);
        if (k >= ColumnCount) break;
        const ColumnDef& d = Columns[k];
        const uint16_t col = static_cast<uint16_t>(SlotX(s) + 4);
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
    ScrWriteText(nullptr, 3, 1, JustLeft, AttrHigh, ScrollOffset > 0 ? ".." : "  ");
    // The right marker sits over the grid's right frame (column 77 at 80).
    const uint16_t right = GridWindow ? uint16_t(GridWindow->uCol + GridWindow->uWidth - 1) : 77;
    ScrWriteText(nullptr, 3, right, JustLeft, AttrHigh,
                 ScrollOffset + VisibleColumns < ColumnCount ? ".." : "  ");
}

void RepaintAll() {
    if (!GridWindow) return;
    ScrDrawFrame(GridWindow);
    ScrPaintItem(GridWindow, PaintAllClear);
    RepaintHeaders();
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
size_t g_keysShown = 0;

}  // namespace

bool KeyLinesShowStartKeys() { return g_keysShown >= kStartKeys; }

void RedrawBars(SaveGame* game) {
    const uint16_t rows = ScreenRows();
    const uint16_t foot = static_cast<uint16_t>(rows >= 4 ? rows - 4 : 0);
    const uint16_t last = static_cast<uint16_t>(ScrGetVideo()->uCols - 1);
    VioScrollDn(0, 0, 3, last, 4, BlankCell, 0);
    VioScrollDn(foot, 0, static_cast<uint16_t>(rows - 1), last, 4, BlankCell, 0);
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
    g_keysShown = 0;
    for (const AddedKey& k : kAddedKeys) {
        const size_t len = 2 + std::strlen(k.key) + 1 + std::strlen(k.what);
        const int line = shown[1] < shown[0] ? 1 : 0;
        if (shown[line] + len + 4 > room) break;
        lines[line].push_back({std::string("  ") + (game ? "\\@01" : "") + k.key + (game ? "\\@00-" : "-") + k.what, len});
        shown[line] += len;
        ++g_keysShown;
    }
    KeyLine(static_cast<uint16_t>(rows - 2), lines[0], g_keysShown > 0);
    KeyLine(static_cast<uint16_t>(rows - 1), lines[1], g_keysShown > 0);
    StatusRepaint();
    if (game) {
        char tail[48];
        std::snprintf(tail, sizeof tail, " (ver 1.0%c, %u planets)",
                      game->uLayout == LayoutNew ? 'x' : '0', unsigned(game->uPlanetCount));
        const std::string line = game->fileName + tail;
        ScrWritePlain(nullptr, foot, 9, JustLeft, AttrHigh, line.c_str(), unsigned(line.size()));
    }
}

uint16_t MoveRight() {
    if (!GridHasRows() || CurrentColumn + 1 >= ColumnCount) {
        ScrBeep(0);
        return 0;
    }
    ++CurrentColumn;
    const uint16_t row = static_cast<uint16_t>(GridWindow->iSelected);
    if (CurrentColumn < ScrollOffset + VisibleColumns) {
        RepaintRow(row);
        return 0;
    }
    ++ScrollOffset;
    ShiftSlots(true);
    RepaintRow(row);
    RepaintColumn(CurrentColumn);
    RepaintHeaders();
    return 0;
}

uint16_t MoveLeft() {
    if (!GridHasRows() || CurrentColumn == 0) {
        ScrBeep(0);
        return 0;
    }
    --CurrentColumn;
    const uint16_t row = static_cast<uint16_t>(GridWindow->iSelected);
    if (CurrentColumn > ScrollOffset || ScrollOffset == 0) {
        RepaintRow(row);
        return 0;
    }
    --ScrollOffset;
    ShiftSlots(false);
    RepaintRow(row);
    RepaintColumn(CurrentColumn);
    RepaintHeaders();
    return 0;
}

void JumpLeft() {
    if (!GridGame || ScrollOffset == 0) return;
    CurrentColumn = 0;
    ScrollOffset = 0;
    RepaintHeaders();
    RepaintAll();
}

void JumpRight() {
    if (!GridGame || ColumnCount <= VisibleColumns ||
        ScrollOffset >= ColumnCount - VisibleColumns)
        return;
    ScrollOffset = static_cast<uint16_t>(ColumnCount - VisibleColumns);
    CurrentColumn = static_cast<uint16_t>(ColumnCount - 1);
    RepaintHeaders();
    RepaintAll();
}
