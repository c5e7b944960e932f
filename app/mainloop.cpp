// The main command loop: reads one key at a time and dispatches it to the
// grid, the cell editor, the file commands, the bulk commands, the detail
// editors and the help.  Its only way out is the exit command.
#include <cstring>
#include <string>

#include "app/app.h"
#include "editors/editors.h"
#include "grid/grid.h"
#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "platform/platform.h"

namespace {

// Only the main loop's wait for a command may lay the screen out anew: a
// command or a dialog holds positions on the screen that a new layout would
// move.
// The screen follows the display's size: the mode changes to it (cleared),
// the grid window is fitted and the whole main screen drawn again.
void Relayout(Session& s) {
    s.layoutOwed = false;
    uint16_t rows = 0, cols = 0;
    PlatDisplaySize(&rows, &cols);
    const VideoState* v = ScrGetVideo();
    if (rows != v->uRows || cols != v->uCols) ScrFitMode(rows, cols);
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    GridLayout(s, PlatDisplayShownCols());
    RedrawBars(s);
    RepaintAll(s);
}

// Alt-T and Alt-R need an open release 1.2/1.3 game with a row to stand on;
// otherwise the tone or the "[Error]" box, and false.
bool RaceCommandPossible(Session& s) {
    if (!s.Game()) {
        ScrBeep(0);
        return false;
    }
    if (s.Game()->uLayout != LayoutNew) {
        ScrMessageBox("[Error]", "You need be patched to v1.02 or 1.03 of KRV", "");
        return false;
    }
    if (!GridHasRows(s)) {
        ScrBeep(0);
        return false;
    }
    return true;
}

void TechCommand(Session& s) {
    if (!RaceCommandPossible(s)) return;
    const uint16_t owner = PlanetWord(s.Game()->planets[RowPlanet(s, uint32_t(s.grid.window->iSelected))], PlOwner);
    if (owner > 5) {
        ScrMessageBox("[Error]", "You need to be on a planet", "that has an owner");
        return;
    }
    GridStepBegin(s, std::string("technology of ") + EnumOwner[owner]);
    TechEdit(s, owner, EnumOwner[owner]);
    GridStepEnd(s);
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    RedrawBars(s);
    RepaintAll(s);
}

// Alt-R: the races window, on the race of the current row (the player's when
// the row has no owning race); refused like Alt-T for a release 1.0 file.
void RacesCommand(Session& s) {
    if (!RaceCommandPossible(s)) return;
    const uint16_t owner = PlanetWord(s.Game()->planets[RowPlanet(s, uint32_t(s.grid.window->iSelected))], PlOwner);
    RacesEdit(s, owner < s.Game()->uRaceCount ? owner : 0);
}

// Alt-G: the galaxy map; Enter there makes that planet's row the current
// one, scrolled into view.
void MapCommand(Session& s) {
    if (!GridHasRows(s)) {
        ScrBeep(0);
        return;
    }
    const uint16_t current = RowPlanet(s, uint32_t(s.grid.window->iSelected));
    const int planet = GalaxyMap(s.Game(), current);
    if (planet >= 0 && planet != current) GoToPlanet(s, uint16_t(planet), s.grid.column);
}

void HexCommand(Session& s) {
    if (!GridHasRows(s) || s.grid.window->iSelected < 0) {
        ScrBeep(0);
        return;
    }
    const uint16_t planet = RowPlanet(s, uint32_t(s.grid.window->iSelected));
    char name[13];
    PlanetName(s, planet, name);
    GridStepBegin(s, std::string("bytes of ") + name);
    HexEdit(s, planet);
    GridStepEnd(s);
}

void MouseCommand(Session& s) {
    MouseEvent ev{};
    if (!KeyMouseEvent(&ev)) return;
    if (GridMouse(s, ev) == 2) EditActiveCell(s, 0, 1);   // as Enter
}

void ExitCommand(Session& s) {
    if (s.Game() && !Confirm("[Exit]", UnsavedChanges(s) ? "Unsaved changes will be lost. Quit anyway?"
                                                           : "Are you sure you want to quit?"))
        return;
    ShutDown();
}

// Returns true when the key only moved through the grid.
bool DefaultPath(Session& s, KeyCode key) {
    if (ScrListKey(s.grid.window, key)) return true;
    if (key >= '0' && key <= '9') {
        EditActiveCell(s, 0, key);
        return false;
    }
    ScrBeep(0);
    return false;
}

// The file changed on disk since it was loaded or saved (another program,
// another editor): told on the status row while no other message stands.
// One stat per key, never a read.
void NoticeChangeOnDisk(Session& s) {
    if (!s.Game() || s.Game()->fileName.empty() || StatusMessage(s)[0] != '\0') return;
    if (FileStampChanged(*s.Game(), s.io ? *s.io : SystemSaveIo()))
        StatusShow(s, (FileBaseName(s.Game()->fileName) + " has changed on disk").c_str());
}

}  // namespace

void ScreenRefresh(void* session) {
    Session& s = *static_cast<Session*>(session);
    if (!s.grid.window) return;
    if (s.layoutWaiting)
        Relayout(s);
    else
        s.layoutOwed = true;
}

KeyCode HelpHotKey(KeyCode key, void* session) {
    Session& s = *static_cast<Session*>(session);
    const bool was = s.layoutWaiting;
    s.layoutWaiting = false;
    const KeyCode result = HelpShow(key);
    s.layoutWaiting = was;
    if (s.layoutWaiting && s.layoutOwed) Relayout(s);
    return result;
}

namespace {

// The commands of the main screen by key.  A command that only moves (or
// marks) leaves the image as it was, so the unsaved-edits marker is not
// asked again after it.
struct Command {
    KeyCode key;
    void (*run)(Session& s);
    bool moves;
};

void EditShip(Session& s) {
    if (GridHasRows(s)) GridStepBegin(s, "design " + ColumnName(&s.grid.columns[s.grid.column]));
    ShipEdit(s, &s.grid.columns[s.grid.column]);
    GridStepEnd(s);
}

void Redraw(Session& s) {
    PlatInvalidateScreen();   // the terminal itself may be garbled
    RedrawBars(s);
    RepaintAll(s);
}

uint16_t SelectedRow(const Session& s) { return static_cast<uint16_t>(s.grid.window->iSelected); }

const Command kCommands[] = {
    {KeyEnter, [](Session& s) { EditActiveCell(s, 0, 1); }, false},
    {KeyDel, [](Session& s) { EditActiveCell(s, 0, 1); }, false},
    {KeyAltMinus, [](Session& s) { EditActiveCell(s, 0, 1); }, false},
    {KeyPlus, [](Session& s) { EditActiveCell(s, +1, 1); }, false},
    {KeyMinus, [](Session& s) { EditActiveCell(s, -1, 1); }, false},
    {KeyLeft, [](Session& s) { MoveLeft(s); }, true},
    {KeyRight, [](Session& s) { MoveRight(s); }, true},
    {KeyCtrlLeft, JumpLeft, true},
    {KeyCtrlRight, JumpRight, true},
    {KeyCtrlR, Redraw, false},
    {'H', [](Session&) { HelpShow(0); }, false},
    {KeyF1, [](Session&) { HelpShow(0); }, false},
    {'L', [](Session& s) { LoadCommand(s, nullptr); }, false},
    {KeyF2, [](Session& s) { LoadCommand(s, nullptr); }, false},
    {KeyAltL, [](Session& s) { LoadCommand(s, nullptr); }, false},
    {'S', [](Session& s) { SaveCommand(s); }, false},
    {KeyF3, [](Session& s) { SaveCommand(s); }, false},
    {KeyAltE, EditShip, false},
    {KeyAltT, TechCommand, false},
    {KeyAltR, RacesCommand, false},
    {KeyAltG, MapCommand, false},
    {KeyAltD, ChangesCommand, false},
    {KeySpace, [](Session& s) { MarkCommand(s); }, true},
    {KeyAltA, [](Session& s) { MarkOwnerCommand(s); }, true},
    {KeyAltF, [](Session& s) { FilterCommand(s); }, true},
    {KeyAltV, VersionsCommand, false},
    {KeyAltC, ProblemsCommand, false},
    {KeyAltH, HexCommand, false},
    {KeyAltM, [](Session& s) { MaxFunding(s, SelectedRow(s)); }, false},
    {KeyAltEnter, [](Session& s) { PropagateDown(s, SelectedRow(s), &s.grid.columns[s.grid.column]); }, false},
    {KeyAltS, [](Session& s) { SortPlanets(s, &s.grid.columns[s.grid.column]); }, false},
    {KeyCtrlU, [](Session& s) { UndoCommand(s); }, false},
    {KeyAltBackspace, [](Session& s) { UndoCommand(s); }, false},
    {KeyCtrlY, [](Session& s) { RedoCommand(s); }, false},
    {KeyMouse, MouseCommand, false},
    {KeySlash, [](Session& s) { FindPlanet(s); }, false},
    {KeyCtrlF, [](Session& s) { FindPlanet(s); }, false},
    {'Q', ExitCommand, false},   // q, as keys arrive in capitals
    {KeyF10, ExitCommand, false},
    {KeyEsc, ExitCommand, false},
    {KeyCtrlX, ExitCommand, false},
    {KeyCtrlQ, ExitCommand, false},
    {KeyAltX, ExitCommand, false},
};

// Runs the key's command; true when it only moved through the grid.
bool RunKey(Session& s, KeyCode key) {
    for (const Command& c : kCommands) {
        if (c.key != key) continue;
        c.run(s);
        return c.moves;
    }
    return DefaultPath(s, key);
}

}  // namespace

void MainLoop(Session& s) {
    // Until the first key, the status row names the added keys that the key
    // lines have no room for.
    if (!KeyLinesShowStartKeys(s)) StatusHint(s, "F1 Help  Alt-G Map  Alt-R Races  Ctrl-U Undo");
    bool first = true;
    for (;;) {
        if (s.layoutOwed) Relayout(s);
        NoticeChangeOnDisk(s);
        s.layoutWaiting = true;
        const KeyCode key = KeyGetMouse(true);
        s.layoutWaiting = false;
        StatusClear(s);   // a message stands until the next key
        if (first) {
            first = false;
            StatusHint(s, nullptr);
        }
        const bool moved = RunKey(s, key);   // the key only moved: the image is as it was
        // Whatever else the key did, the marker tells whether the image now
        // differs from the file (a move leaves the answer as it was).
        if (!moved) StatusSetModified(s, UnsavedChanges(s));
        RepaintMarks(s);
    }
}
