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

// Whether the screen may be laid out anew now, and whether a new layout is
// owed.  Only the main loop's wait for a command may re-lay out: a command
// or a dialog holds positions on the screen that a new layout would move.
struct LayoutState {
    bool waiting = false;
    bool owed = false;
};
LayoutState g_layout;

// The screen follows the display's size: the mode changes to it (cleared),
// the grid window is fitted and the whole main screen drawn again.
void Relayout() {
    g_layout.owed = false;
    uint16_t rows = 0, cols = 0;
    PlatDisplaySize(&rows, &cols);
    const VideoState* v = ScrGetVideo();
    if (rows != v->uRows || cols != v->uCols) ScrFitMode(rows, cols);
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    GridLayout(PlatDisplayShownCols());
    RedrawBars(CurrentGame);
    RepaintAll();
}

// Alt-T and Alt-R need an open release 1.2/1.3 game with a row to stand on;
// otherwise the tone or the "[Error]" box, and false.
bool RaceCommandPossible() {
    if (!CurrentGame) {
        ScrBeep(0);
        return false;
    }
    if (CurrentGame->uLayout != LayoutNew) {
        ScrMessageBox("[Error]", "You need be patched to v1.02 or 1.03 of KRV", "");
        return false;
    }
    if (!GridHasRows()) {
        ScrBeep(0);
        return false;
    }
    return true;
}

void TechCommand() {
    if (!RaceCommandPossible()) return;
    const uint16_t owner = PlanetWord(CurrentGame->planets[RowPlanet(uint32_t(GridWindow->iSelected))], PlOwner);
    if (owner > 5) {
        ScrMessageBox("[Error]", "You need to be on a planet", "that has an owner");
        return;
    }
    GridStepBegin(CurrentGame, std::string("technology of ") + EnumOwner[owner]);
    TechEdit(CurrentGame, owner, EnumOwner[owner]);
    GridStepEnd(CurrentGame);
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    RedrawBars(CurrentGame);
    RepaintAll();
}

// Alt-R: the races window, on the race of the current row (the player's when
// the row has no owning race); refused like Alt-T for a release 1.0 file.
void RacesCommand() {
    if (!RaceCommandPossible()) return;
    const uint16_t owner = PlanetWord(CurrentGame->planets[RowPlanet(uint32_t(GridWindow->iSelected))], PlOwner);
    RacesEdit(CurrentGame, owner < CurrentGame->uRaceCount ? owner : 0);
}

// Alt-G: the galaxy map; Enter there makes that planet's row the current
// one, scrolled into view.
void MapCommand() {
    if (!GridHasRows()) {
        ScrBeep(0);
        return;
    }
    const uint16_t current = RowPlanet(uint32_t(GridWindow->iSelected));
    const int planet = GalaxyMap(CurrentGame, current);
    if (planet >= 0 && planet != current) GoToPlanet(uint16_t(planet), CurrentColumn);
}

void HexCommand() {
    if (!GridHasRows() || GridWindow->iSelected < 0) {
        ScrBeep(0);
        return;
    }
    const uint16_t planet = RowPlanet(uint32_t(GridWindow->iSelected));
    char name[13];
    PlanetName(planet, name);
    GridStepBegin(CurrentGame, std::string("bytes of ") + name);
    HexEdit(planet, CurrentGame);
    GridStepEnd(CurrentGame);
}

void MouseCommand() {
    MouseEvent ev{};
    if (!KeyMouseEvent(&ev)) return;
    if (GridMouse(ev) == 2) EditActiveCell(0, 1);   // as Enter
}

void ExitCommand() {
    if (CurrentGame && !Confirm("[Exit]", UnsavedChanges() ? "Unsaved changes will be lost. Quit anyway?"
                                                           : "Are you sure you want to quit?"))
        return;
    ShutDown();
}

// Returns true when the key only moved through the grid.
bool DefaultPath(KeyCode key) {
    if (ScrListKey(GridWindow, key)) return true;
    if (key >= '0' && key <= '9') {
        EditActiveCell(0, key);
        return false;
    }
    ScrBeep(0);
    return false;
}

// The file changed on disk since it was loaded or saved (another program,
// another editor): told on the status row while no other message stands.
// One stat per key, never a read.
void NoticeChangeOnDisk() {
    if (!CurrentGame || CurrentGame->fileName.empty() || StatusMessage()[0] != '\0') return;
    if (FileStampChanged(*CurrentGame, AppSaveIo ? *AppSaveIo : SystemSaveIo()))
        StatusShow((FileBaseName(CurrentGame->fileName) + " has changed on disk").c_str());
}

}  // namespace

void ScreenRefresh() {
    if (!GridWindow) return;
    if (g_layout.waiting)
        Relayout();
    else
        g_layout.owed = true;
}

KeyCode HelpHotKey(KeyCode key) {
    const bool was = g_layout.waiting;
    g_layout.waiting = false;
    const KeyCode result = HelpShow(key);
    g_layout.waiting = was;
    if (g_layout.waiting && g_layout.owed) Relayout();
    return result;
}

void MainLoop() {
    // Until the first key, the status row names the added keys that the key
    // lines have no room for.
    if (!KeyLinesShowStartKeys()) StatusHint("F1 Help  Alt-G Map  Alt-R Races  Ctrl-U Undo");
    bool first = true;
    for (;;) {
        if (g_layout.owed) Relayout();
        NoticeChangeOnDisk();
        g_layout.waiting = true;
        const KeyCode key = KeyGetMouse(true);
        g_layout.waiting = false;
        StatusClear();   // a message stands until the next key
        if (first) {
            first = false;
            StatusHint(nullptr);
        }
        bool moved = false;   // the key only moved: the image is as it was
        switch (key) {
        case KeyEnter:
        case KeyDel:
        case KeyAltMinus: EditActiveCell(0, 1); break;
        case KeyPlus: EditActiveCell(+1, 1); break;
        case KeyMinus: EditActiveCell(-1, 1); break;
        case KeyLeft: MoveLeft(); moved = true; break;
        case KeyRight: MoveRight(); moved = true; break;
        case KeyCtrlLeft: JumpLeft(); moved = true; break;
        case KeyCtrlRight: JumpRight(); moved = true; break;
        case KeyCtrlR:
            PlatInvalidateScreen();   // the terminal itself may be garbled
            RedrawBars(CurrentGame);
            RepaintAll();
            break;
        case 'H':
        case KeyF1: HelpShow(0); break;
        case 'L':
        case KeyF2:
        case KeyAltL: LoadCommand(nullptr); break;
        case 'S':
        case KeyF3: SaveCommand(CurrentGame); break;
        case KeyAltE:
            if (GridHasRows())
                GridStepBegin(CurrentGame, "design " + ColumnName(&Columns[CurrentColumn]));
            ShipEdit(CurrentGame, &Columns[CurrentColumn]);
            GridStepEnd(CurrentGame);
            break;
        case KeyAltT: TechCommand(); break;
        case KeyAltR: RacesCommand(); break;
        case KeyAltG: MapCommand(); break;
        case KeyAltD: ChangesCommand(CurrentGame); break;
        case KeySpace: MarkCommand(); moved = true; break;
        case KeyAltA: MarkOwnerCommand(); moved = true; break;
        case KeyAltF: FilterCommand(); moved = true; break;
        case KeyAltV: VersionsCommand(CurrentGame); break;
        case KeyAltC: ProblemsCommand(); break;
        case KeyAltH: HexCommand(); break;
        case KeyAltM: MaxFunding(static_cast<uint16_t>(GridWindow->iSelected), CurrentGame); break;
        case KeyAltEnter:
            PropagateDown(static_cast<uint16_t>(GridWindow->iSelected), &Columns[CurrentColumn],
                          CurrentGame);
            break;
        case KeyAltS: SortPlanets(&Columns[CurrentColumn], CurrentGame); break;
        case KeyCtrlU:
        case KeyAltBackspace: UndoCommand(CurrentGame); break;
        case KeyCtrlY: RedoCommand(CurrentGame); break;
        case KeyMouse: MouseCommand(); break;
        case KeySlash:
        case KeyCtrlF: FindPlanet(); break;
        case 'Q':   // q, as keys arrive in capitals
        case KeyF10:
        case KeyEsc:
        case KeyCtrlX:
        case KeyCtrlQ:
        case KeyAltX: ExitCommand(); break;
        default: moved = DefaultPath(key); break;
        }
        // Whatever else the key did, the marker tells whether the image now
        // differs from the file (a move leaves the answer as it was).
        if (!moved) StatusSetModified(UnsavedChanges());
        RepaintMarks();
    }
}
