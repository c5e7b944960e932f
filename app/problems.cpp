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
#include "batch/check.h"
#include "editors/editors.h"
#include "grid/grid.h"
#include "lib/Scr1/scr1.h"
#include "platform/cp437.h"

namespace {

// A line of the check (UTF-8 of code page 437 glyphs) back in the screen's
// bytes; a character without a glyph, or a malformed one, shows as '?'.
std::string ScreenBytes(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = !(c >= 0x80 && c < 0xC0) && i + len <= utf8.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(utf8[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        const int b = ok ? Cp437FromUnicode(cp) : -1;
        out += b > 0 ? char(b) : '?';
        i += ok ? len : 1;
    }
    return out;
}

struct ProblemLines {
    std::vector<std::string> text;   // screen bytes
};

uint16_t PaintProblem(Window* w, uint32_t item, uint16_t row) {
    const ProblemLines* lines = static_cast<const ProblemLines*>(w->pUser);
    if (!lines || item >= lines->text.size()) return 0;
    const uint16_t type = int64_t(item) == w->iSelected ? AttrSelect : AttrNormal;
    const std::string& t = lines->text[item];
    const unsigned took = ScrWritePlain(w, row, 0, JustLeft, type, t.c_str(), w->uClientWidth);
    if (took < w->uClientWidth) ScrWriteRepeated(w, row, uint16_t(took), JustLeft, type, ' ', w->uClientWidth - took);
    return 1;
}

// The list window, as wide and tall as its lines within the screen; null
// when there is no room.
Window* OpenProblems(ProblemLines& lines) {
    static const char kTitle[] = "[Problems]";
    static const char kFooter[] = "[<Enter>=go to <Esc>=back]";
    const VideoState* v = ScrGetVideo();
    size_t longest = sizeof kFooter;
    for (const std::string& t : lines.text) longest = std::max(longest, t.size());
    const uint16_t width = uint16_t(std::min<size_t>(longest + 4, v->uCols > 4 ? v->uCols - 4 : v->uCols));
    const uint16_t height = uint16_t(std::min<size_t>(lines.text.size() + 2, v->uRows > 6 ? v->uRows - 6 : v->uRows));
    if (width < 12 || height < 3) return nullptr;
    Window* w = ScrCreateCentered(height, width, PaintProblem);
    if (!w) return nullptr;
    w->pszTitle = kTitle;
    w->pszFooter = kFooter;
    w->pUser = &lines;
    w->uItemCount = uint32_t(lines.text.size());
    w->iSelected = 0;
    w->bThumb = lines.text.size() + 2 > height;
    if (w->uClientWidth >= 2) {
        w->uClientCol = uint16_t(w->uClientCol + 1);
        w->uClientWidth = uint16_t(w->uClientWidth - 2);
    }
    ScrDrawFrame(w);
    ScrPaintItem(w, PaintAllClear);
    return w;
}

// The chosen line on Enter or a double click, -1 on Esc.
int ChooseProblem(Window* w) {
    for (;;) {
        KeyCode k = KeyGetMouse(true);
        if (k == KeyMouse) {
            MouseEvent ev{};
            if (!KeyMouseEvent(&ev) || ScrListMouse(w, ev) != 2) continue;
            k = KeyEnter;
        }
        if (k == KeyEsc) return -1;
        if (k == KeyEnter) return w->iSelected;
        if (!ScrListKey(w, k)) ScrBeep(0);
    }
}

void Redraw(SaveGame* game) {
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    RedrawBars(game);
    RepaintAll();
}

void OpenTechnologies(SaveGame* game, int race) {
    if (!GridHasRows() || race < 0 || race >= game->uRaceCount) {
        ScrBeep(0);
        return;
    }
    GridStepBegin(game, std::string("technology of ") + EnumOwner[race]);
    TechEdit(game, uint16_t(race), EnumOwner[race]);
    GridStepEnd(game);
    Redraw(game);
}

// Goes to where a problem lies: its cell, or the editor that shows it.
void GoToProblem(SaveGame* game, const Problem& p) {
    switch (p.kind) {
    case Problem::PlanetField:
    case Problem::StarIndex: {
        if (p.row < 0 || !GridHasRows()) break;
        const int column = ColumnOfField(p.field);
        // The record may be hidden by the filter: every row is shown then.
        GoToPlanet(uint16_t(p.row), uint16_t(column >= 0 ? column : CurrentColumn));
        return;
    }
    case Problem::FleetField:
    case Problem::RaceField:
        if (p.race < 0 || p.race >= game->uRaceCount || !GridHasRows()) break;
        if (p.field == FieldTechCount || p.field == FieldTechLevel) {
            OpenTechnologies(game, p.race);
            return;
        }
        RacesEdit(game, uint16_t(p.race));
        return;
    case Problem::TechKnown: OpenTechnologies(game, p.race); return;
    case Problem::DesignField: {
        const int column = ColumnOfField(FieldFleetShips, p.race, p.design);
        if (column < 0 || !GridHasRows()) break;
        GoToCell(uint16_t(GridWindow->iSelected), uint16_t(column));
        GridStepBegin(game, "design " + ColumnName(&Columns[column]));
        ShipEdit(game, &Columns[column]);
        GridStepEnd(game);
        return;
    }
    case Problem::Layout: break;
    }
    ScrBeep(0);
}

}  // namespace

std::string ProblemsFoundText(const SaveGame& game) {
    const size_t n = CheckImage(game).size();
    if (n == 0) return "";
    return std::to_string(n) + (n == 1 ? " problem found: Alt-C lists it" : " problems found: Alt-C lists them");
}

void ProblemsCommand() {
    if (!CurrentGame) {
        ScrBeep(0);
        return;
    }
    // The load's notice of them has done its work once they are looked at.
    StatusLoadResult(nullptr);
    const std::vector<Problem> problems = CheckImage(*CurrentGame);
    if (problems.empty()) {
        StatusShow("No problems found");
        return;
    }
    ProblemLines lines;
    for (const Problem& p : problems) lines.text.push_back(ScreenBytes(p.text));
    Window* w = OpenProblems(lines);
    if (!w) {
        ScrBeep(0);
        return;
    }
    const int chosen = ChooseProblem(w);
    ScrDestroyWindow(w);
    if (chosen >= 0 && size_t(chosen) < problems.size()) GoToProblem(CurrentGame, problems[size_t(chosen)]);
}
