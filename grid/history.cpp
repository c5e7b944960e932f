// Undo and redo on the main screen, and the helpers that name a step and
// the cell it belongs to.  The history itself is the open game's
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

std::string CellWhat(Session& s, uint16_t planet, const ColumnDef* def) {
    char name[13];
    PlanetName(s, planet, name);
    return ColumnName(def) + " of " + name;
}


void GridStepBegin(Session& s, const std::string& what) {
    if (!GridHasRows(s) || s.grid.window->iSelected < 0) return;
    // The step keeps the planet, so that it finds its row whatever is shown.
    UndoBegin(s.Game(), what, RowPlanet(s, uint32_t(s.grid.window->iSelected)), s.grid.column);
}

void GridStepBeginCell(Session& s, const std::string& what, uint16_t planet, const ColumnDef* def) {
    if (!GridHasRows(s) || s.grid.window->iSelected < 0) return;
    SaveGame* game = s.Game();
    std::vector<UndoScope> scope;
    if (game && planet < game->planets.size()) {
        const PlanetRecord& p = game->planets[planet];
        scope.push_back({reinterpret_cast<const uint8_t*>(&p), sizeof p});
        if (def && def->uKind == KindShip)
            if (const uint16_t* w = FleetWord(*static_cast<const SaveGame*>(game), def->uRace, p.uSlot, def->uDesign))
                scope.push_back({reinterpret_cast<const uint8_t*>(w), sizeof *w});
    }
    UndoBeginScoped(game, what, RowPlanet(s, uint32_t(s.grid.window->iSelected)), s.grid.column, std::move(scope));
}

void GridStepEnd(Session& s) { UndoEnd(s.Game()); }

namespace {

uint16_t Replay(Session& s, bool undo) {
    SaveGame* game = s.Game();
    const UndoStep* step = game && GridHasRows(s) ? (undo ? UndoUndo(game) : UndoRedo(game)) : nullptr;
    if (!step) {
        ScrBeep(0);
        return 0;
    }
    // A whole version put in or taken out may hold other designs and races:
    // the columns are built anew.
    if (!step->base.empty()) {
        ShowAllRows(s);   // the records stand in another order
        BuildColumnTable(s);
    }
    // A name, an owner, a sort or a design's name may have changed: every
    // row and header is drawn again.
    GoToPlanet(s, step->row, step->column);
    RepaintAll(s);
    StatusShow(s, ((undo ? "Undone: " : "Redone: ") + step->what).c_str());
    return 0;
}

}  // namespace

uint16_t UndoCommand(Session& s) { return Replay(s, true); }
uint16_t RedoCommand(Session& s) { return Replay(s, false); }
