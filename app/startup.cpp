// Start-up and shutdown: takes the terminal (unless a backend already runs),
// prepares the screen and the permanent grid window, registers the global
// hot keys, loads the file named on the command line and enters the main
// loop.  Shutdown gives the screen back as it was found.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "batch/batch.h"
#include "grid/grid.h"
#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "platform/platform.h"

void StartUp() {
    ScrInit();
    if (AppSettings.requestedLines >= 1 && AppSettings.requestedLines <= 60)
        ScrSetMode(AppSettings.requestedLines, ScrGetVideo()->uCols);   // a refusal keeps the current mode

    BlankCell[0] = ' ';
    BlankCell[1] = ScrAttr(nullptr, AttrNormal);
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);

    BuildColumnTable(nullptr);

    static char* pickerEntries[PickerWorkEntries];
    PickerWorkArea = pickerEntries;

    const uint16_t rows = ScrGetVideo()->uRows;
    ScrSetAutoClear(0);
    GridWindow = ScrCreateWindow(4, 2, static_cast<uint16_t>(rows > 8 ? rows - 8 : 1),
                                 GridWindowWidth(PlatDisplayShownCols()), GridRowPainter);
    ScrFreeSaved(GridWindow);   // the grid window is never destroyed
    GridWindow->uClientCol += 1;
    GridWindow->uClientWidth -= 2;
    GridWindow->bShadow = 0;
    GridWindow->bThumb = 1;
    GridWindow->uLinesPerItem = 1;
    ScrClearWindow(GridWindow, ' ', AttrNormal, 1);
    ScrSetAutoClear(1);
    ScrDrawFrame(GridWindow);


    RedrawBars(nullptr);
    RepaintAll();
    ScrShowCursor(0);

    GridLayout(PlatDisplayShownCols());

    if (AppSettings.debug) KeyAddHot(KeyCtrlV, KeyDebugBreak);
    KeyAddHot(KeyF1, HelpHotKey);
    PlatSetRefreshHook(ScreenRefresh);

    if (AppSettings.haveFile) LoadCommand(AppSettings.startupFile.c_str());
}

void ShutDown() {
    ScrRestoreMode();
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    ScrSetCursor(nullptr, 0, 0);
    ScrShowCursor(1);
    PlatExit(0);
}

void QuibMain(int argc, char** argv) {
    ParseCommandLine(argc, argv);
    // The exports, the differences and the dump need no screen: they end
    // before any terminal is touched.  --json with --diff is the form of
    // the differences.
    if (AppSettings.batchCommand) PlatExit(BatchCommandMain(AppSettings));
    if (AppSettings.exportFormat)
        PlatExit(ExportMain(AppSettings.exportFormat, AppSettings.haveFile, AppSettings.startupFile,
                            AppSettings.releaseOption));
    if (AppSettings.listVersions)
        PlatExit(VersionsMain(AppSettings.haveFile ? &AppSettings.startupFile : nullptr));
    if (!PlatStarted()) {
        PlatAllowMouse(!AppSettings.noMouse);
        std::string error;
        if (!PlatStartTerminal(&error)) {
            std::fprintf(stderr, "quib: %s\n", error.c_str());
            std::fflush(stderr);
            PlatExit(1);
        }
    }
    StartUp();
    MainLoop();
}
