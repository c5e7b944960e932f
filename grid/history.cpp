// Undo and redo on the main screen, and the helpers that name a step and
// bring a cell into view.  The history itself is the open game's
// (savegame/undo.h); this file only marks steps and shows their results.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "grid/gridint.h"

std::string ColumnName(const ColumnDef* def) {
    if (!def) return "";
    auto trim = [](const char* s, size_t max) {
        std::string t(s ? s : "", s ? strnlen(s, max) : 0);
        const size_t a = t.find_first_not_of(' ');
        if (a == std::string::npos) return std::string();
        return t.substr(a, t.find_last_not_of(' ') - a + 1);
    };
    if (def->uKind == KindShip) {
        // The race, then the design's name as the file holds it.
        const std::string design = trim(def->pszLower, 20);
        return trim(def->pszUpper, 20) + (design.empty() ? "" : " " + design);
    }
    const std::string upper = trim(def->pszUpper, 8), lower = trim(def->pszLower, 8);
    if (upper.empty()) return lower;
    if (lower.empty()) return upper;
    if (upper.back() == '-') return upper.substr(0, upper.size() - 1) + lower;   // "Popul-" "ation"
    return upper + " " + lower;
}

std::string CellWhat(uint16_t planet, const ColumnDef* def) {
    char name[13];
    PlanetName(planet, name);
    return ColumnName(def) + " of " + name;
}

void GoToCell(uint16_t row, uint16_t column) {
    if (!GridHasRows() || ColumnCount == 0) return;
    if (row >= GridWindow->uItemCount) row = static_cast<uint16_t>(GridWindow->uItemCount - 1);
    if (column >= ColumnCount) column = static_cast<uint16_t>(ColumnCount - 1);
    const uint16_t oldScroll = ScrollOffset;
    CurrentColumn = column;
    if (VisibleColumns > 1 && column != 0) {
        if (column <= ScrollOffset)
            ScrollOffset = static_cast<uint16_t>(column - 1);
        else if (column >= ScrollOffset + VisibleColumns)
            ScrollOffset = static_cast<uint16_t>(column - VisibleColumns + 1);
    }
    const int32_t old = GridWindow->iSelected;
    ScrSelectItem(GridWindow, row, 1);
    if (ScrollOffset != oldScroll) {
        RepaintAll();
    } else {
        if (old >= 0) RepaintRow(static_cast<uint16_t>(old));
        RepaintRow(row);
    }
}

void GridStepBegin(SaveGame* game, const std::string& what) {
    if (!GridHasRows() || GridWindow->iSelected < 0) return;
    // The step keeps the planet, so that it finds its row whatever is shown.
    UndoBegin(game, what, RowPlanet(uint32_t(GridWindow->iSelected)), CurrentColumn);
}

void GridStepBeginCell(SaveGame* game, const std::string& what, uint16_t planet, const ColumnDef* def) {
    if (!GridHasRows() || GridWindow->iSelected < 0) return;
    std::vector<UndoScope> scope;
    if (game && planet < game->planets.size()) {
        const PlanetRecord& p = game->planets[planet];
        scope.push_back({reinterpret_cast<const uint8_t*>(&p), sizeof p});
        if (def && def->uKind == KindShip)
            if (const uint16_t* w = FleetWord(*static_cast<const SaveGame*>(game), def->uRace, p.uSlot, def->uDesign))
                scope.push_back({reinterpret_cast<const uint8_t*>(w), sizeof *w});
    }
    UndoBeginScoped(game, what, RowPlanet(uint32_t(GridWindow->iSelected)), CurrentColumn, std::move(scope));
}

void GridStepEnd(SaveGame* game) { UndoEnd(game); }

namespace {

uint16_t Replay(SaveGame* game, bool undo) {
    const UndoStep* s = game && GridHasRows() ? (undo ? UndoUndo(game) : UndoRedo(game)) : nullptr;
    if (!s) {
        ScrBeep(0);
        return 0;
    }
    // A whole version put in or taken out may hold other designs and races:
    // the columns are built anew.
    if (!s->base.empty()) {
        ShowAllRows();   // the records stand in another order
        BuildColumnTable(game);
    }
    // A name, an owner, a sort or a design's name may have changed: every
    // row and header is drawn again.
    GoToPlanet(s->row, s->column);
    RepaintAll();
    StatusShow(((undo ? "Undone: " : "Redone: ") + s->what).c_str());
    return 0;
}

}  // namespace

uint16_t UndoCommand(SaveGame* game) { return Replay(game, true); }
uint16_t RedoCommand(SaveGame* game) { return Replay(game, false); }
