// Start-up and shutdown: takes the terminal (unless a backend already runs),
// prepares the screen and the permanent grid window, registers the global
// hot keys, loads the file named on the command line and enters the main
// loop.  Shutdown gives the screen back as it was found.
#include <cstdio>
#include <string>
#include <utility>

#include "app/app.h"
#include "batch/batch.h"
#include "grid/grid.h"
#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "platform/platform.h"
#include "savegame/versions.h"

namespace {

// The main screen before any game: the columns of no file, the grid
// window cleared and framed, the bars, and the empty grid.
void DrawEmptyScreen(Session& s) {
    BuildColumnTable(s);
    ScrClearWindow(s.grid.window, ' ', AttrNormal, 1);
    ScrDrawFrame(s.grid.window);
    RedrawBars(s);
    RepaintAll(s);
}

}  // namespace

void StartUp(Session& s, const Settings& settings) {
    ScrInit();
    if (settings.requestedLines >= 1 && settings.requestedLines <= 60)
        ScrSetMode(settings.requestedLines, ScrGetVideo()->uCols);   // a refusal keeps the current mode

    s.grid.blank[0] = ' ';
    s.grid.blank[1] = ScrAttr(nullptr, AttrNormal);
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);

    s.releaseOption = settings.releaseOption;
    s.versionStore = VersionStoreRoot();

    const uint16_t rows = ScrGetVideo()->uRows;
    ScrSetAutoClear(0);
    // The grid window is never destroyed: nothing under it is kept.
    s.grid.window = ScrCreateLasting(4, 2, static_cast<uint16_t>(rows > 8 ? rows - 8 : 1),
                                     GridWindowWidth(PlatDisplayShownCols()), GridRowPainter);
    ScrSetAutoClear(1);
    s.grid.window->pUser = &s;
    s.grid.window->uClientCol += 1;
    s.grid.window->uClientWidth -= 2;
    s.grid.window->bShadow = 0;
    s.grid.window->bThumb = 1;
    s.grid.window->uLinesPerItem = 1;

    // The file named on the command line is read before anything is drawn:
    // a game that loads draws every cell the empty screen would (the bars,
    // the frame, the grid's client area; the blank between frame and client
    // is the cleared screen's), so the empty screen is drawn only when it
    // shows, under the box of a failed load or with no file.  Screens too
    // short for the designed layout draw it as before.
    LoadedFile loaded;
    if (settings.haveFile) loaded = ReadGameFile(s, settings.startupFile);
    if (!settings.haveFile || loaded.result != FileOk || rows <= 8) DrawEmptyScreen(s);
    ScrShowCursor(0);

    GridLayout(s, PlatDisplayShownCols());

    if (settings.debug) KeyAddHot(KeyCtrlV, KeyDebugBreak);
    KeyAddHotWith(KeyF1, HelpHotKey, &s);
    PlatSetRefreshHook(ScreenRefresh, &s);

    if (settings.haveFile) ShowLoadedFile(s, std::move(loaded));
}

void ShutDown() {
    ScrRestoreMode();
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    ScrSetCursor(nullptr, 0, 0);
    ScrShowCursor(1);
    PlatExit(0);
}

void QuibMain(int argc, char** argv, SessionStarted started) {
    const Settings settings = ParseCommandLine(argc, argv);
    // The exports, the differences and the dump need no screen: they end
    // before any terminal is touched.  --json with --diff is the form of
    // the differences.
    if (settings.batchCommand) PlatExit(BatchCommandMain(settings));
    if (settings.exportFormat)
        PlatExit(ExportMain(settings.exportFormat, settings.haveFile, settings.startupFile,
                            settings.releaseOption));
    if (settings.listVersions)
        PlatExit(VersionsMain(settings.haveFile ? &settings.startupFile : nullptr));
    Session s;
    if (started) started(s);
    if (!PlatStarted()) {
        PlatAllowMouse(!settings.noMouse);
        std::string error;
        if (!PlatStartTerminal(&error)) {
            std::fprintf(stderr, "quib: %s\n", error.c_str());
            std::fflush(stderr);
            PlatExit(1);
        }
    }
    StartUp(s, settings);
    MainLoop(s);
}
