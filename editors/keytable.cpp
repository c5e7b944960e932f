// The mouse test shared by the editors' key tables.
#include "editors/keytable.h"

bool PressOn(const MouseEvent& ev, const Window* w, uint16_t* row, uint16_t* col) {
    return ev.kind == MousePress && ev.button == 0 && ScrClientHit(w, ev.row, ev.col, row, col);
}
