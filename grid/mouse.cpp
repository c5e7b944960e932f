// The mouse on the main screen: a click on a cell makes it active, the
// wheel moves three rows.  Every position comes from outside (the
// terminal), so each is checked against the grid window before use.
#include "grid/gridint.h"

// Turns screen positions into grid cells, and mouse events into moves of the active cell or mark
// toggles. GridMouse handles the wheel itself and tries a press on MarkColumnAt, then on
// GridCellAt, which sets its outputs only when it returns true.
bool GridCellAt(Session& s, uint16_t screenRow, uint16_t screenCol, uint16_t* planet, uint16_t* column) {
    if (!GridHasRows(s)) return false;
    const Window* w = s.grid.window;
    // Tested before the subtractions, whose results would otherwise wrap to large unsigned
    // offsets.
    if (screenRow < w->uClientRow || screenCol < w->uClientCol) return false;
    const uint16_t r = static_cast<uint16_t>(screenRow - w->uClientRow);
    const uint16_t c = static_cast<uint16_t>(screenCol - w->uClientCol);
    if (r >= w->uClientHeight || c >= w->uClientWidth) return false;
    const uint16_t per = w->uLinesPerItem ? w->uLinesPerItem : 1;
    const uint32_t item = uint32_t(w->uTop) + r / per;
    if (item >= w->uItemCount) return false;
    // With nameWidth 12, c = 30 gives 1 + 18 / 9, slot 3.
    const uint16_t slot = c < s.grid.nameWidth ? 0 : static_cast<uint16_t>(1 + (c - s.grid.nameWidth) / ColumnWidth);
    if (slot >= s.grid.visible) return false;
    // Slot 0 ignores the scroll; slot 3 with scroll 5 is column 8.
    const uint32_t k = slot == 0 ? 0u : uint32_t(slot) + s.grid.scroll;
    if (k >= s.grid.ColumnCount()) return false;
    *planet = static_cast<uint16_t>(item);
    *column = static_cast<uint16_t>(k);
    return true;
}

uint16_t GridMouse(Session& s, const MouseEvent& ev) {
    if (!GridHasRows(s)) return 0;
    if (ev.kind == MouseWheelUp || ev.kind == MouseWheelDown) {
        const int64_t cur = s.grid.window->iSelected >= 0 ? s.grid.window->iSelected : 0;
        int64_t target = cur + (ev.kind == MouseWheelDown ? 3 : -3);
        if (target < 0) target = 0;
        // GridHasRows ensures uItemCount is at least 1, so this stays at 0 or above: row 8 of 10
        // plus 3 stops at 9.
        if (target >= int64_t(s.grid.window->uItemCount)) target = int64_t(s.grid.window->uItemCount) - 1;
        if (target != cur) GoToCell(s, static_cast<uint16_t>(target), s.grid.column);
        return 0;
    }
    if (ev.kind != MousePress || ev.button != 0) return 0;
    uint32_t markRow = 0;
    // Asked first, so a press it accepts returns before GoToCell.
    if (MarkColumnAt(s, ev.row, ev.col, &markRow)) {
        ToggleMark(s, markRow);
        return 0;
    }
    uint16_t planet = 0, column = 0;
    if (!GridCellAt(s, ev.row, ev.col, &planet, &column)) return 0;
    GoToCell(s, planet, column);
    return ev.clicks >= 2 ? 2 : 1;
}
