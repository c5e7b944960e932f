// The problems window (Alt-C): what the check of a whole save finds in the
// open game as it stands, one line each; Enter goes to the problem (its
// cell, the races window, the technology or ship editor), Esc goes back.
// The check is batch/'s; nothing here changes the game without the player,
// and problems never stand in the way of a save.  Every line drawn here may
// hold text from the file, so it is drawn as it stands.
#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/textlist.h"
#include "batch/check.h"
#include "editors/editors.h"
#include "grid/grid.h"
#include "lib/Scr1/scr1.h"

namespace {

// Goes to where a problem lies: its cell, or the editor that shows it.
void GoToProblem(Session& s, const Problem& p) {
    const SaveGame* game = s.Game();
    switch (p.kind) {
    case Problem::PlanetField:
    case Problem::StarIndex: {
        if (p.row < 0 || !GridHasRows(s)) break;
        const int column = ColumnOfField(s, p.field);
        // The record may be hidden by the filter: every row is shown then.
        GoToPlanet(s, uint16_t(p.row), uint16_t(column >= 0 ? column : s.grid.column));
        return;
    }
    case Problem::FleetField:
    case Problem::RaceField:
        if (p.race < 0 || p.race >= game->uRaceCount || !GridHasRows(s)) break;
        if (p.field == FieldTechCount || p.field == FieldTechLevel) {
            OpenTechnologies(s, p.race, p.techField);
            return;
        }
        RacesEdit(s, uint16_t(p.race));
        return;
    case Problem::TechKnown: OpenTechnologies(s, p.race, p.techField, p.techId); return;
    case Problem::DesignField:
        if (!OpenDesign(s, p.race, p.design)) break;
        return;
    case Problem::Layout: break;
    }
    ScrBeep(0);
}

}  // namespace

std::string ProblemsFoundText(const SaveGame& game) {
    const size_t n = CountProblems(game);
    if (n == 0) return "";
    return std::to_string(n) + (n == 1 ? " problem found: Alt-C lists it" : " problems found: Alt-C lists them");
}

void ProblemsCommand(Session& s) {
    if (!s.Game()) {
        ScrBeep(0);
        return;
    }
    // The load's notice of them has done its work once they are looked at.
    StatusLoadResult(s, nullptr);
    const std::vector<Problem> problems = CheckImage(*s.Game());
    if (problems.empty()) {
        StatusShow(s, "No problems found");
        return;
    }
    TextList lines;
    for (const Problem& p : problems) lines.text.push_back(ScreenText(p.text));
    Window* w = OpenTextList(lines, "[Problems]", "[<Enter>=go to <Esc>=back]");
    if (!w) {
        ScrBeep(0);
        return;
    }
    const int chosen = RunTextList(w);
    ScrDestroyWindow(w);
    if (chosen >= 0 && size_t(chosen) < problems.size()) GoToProblem(s, problems[size_t(chosen)]);
}
