// The load and save commands: open a save file into a new image and show it,
// and write the image back into the same file after a confirmation.  Every
// failure the user must know of is shown in a message box.
#include "savegame/loadsave.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/Scr1/scr1.h"
#include "lib/Scr6/scr6.h"

SaveGame* CurrentGame = nullptr;
uint16_t ReleaseOption = 0;
char** PickerWorkArea = nullptr;
LoadSaveView LoadView = {};

namespace {

void ReleaseGame() {
    if (!CurrentGame) return;
    delete[] CurrentGame->pPlanets;
    delete CurrentGame;
    CurrentGame = nullptr;
}

uint16_t ViewRows() { return LoadView.rowCount ? LoadView.rowCount() : 0; }

// Shows the image as it now stands: the view from its first cell, the
// columns for its designs, bars and grid.
void ShowImage(uint16_t rows) {
    if (LoadView.setRowCount) LoadView.setRowCount(rows);
    if (LoadView.resetView) LoadView.resetView();
    if (LoadView.rebuild) LoadView.rebuild(CurrentGame);
}

// The load ended with no file open: the grid must not keep showing the rows
// of the file released before.
void ShowNoFile() {
    ReleaseGame();
    PlanetRecordsRead = 0;
    ShowImage(0);
}

// Closes the file and reports whether everything written reached the disk.
bool FinishWrite(FILE* f) {
    bool ok = std::fflush(f) == 0;
    if (ok && fsync(fileno(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace

uint16_t LoadCommand(const char* name) {
    std::string fileName;
    if (name) {
        fileName = name;
    } else {
        if (!ScrPickFile(fileName, "*.gam;*.bak", "Load File", PickerWorkArea, PickerWorkEntries))
            return 0;   // left with Esc: the open file stays
    }

    ReleaseGame();

    FILE* f = std::fopen(fileName.c_str(), "rb");
    // A directory opens for reading here but is no save file.
    struct stat st;
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        f = nullptr;
    }
    if (!f) {
        ScrMessageBox("File Error", "Unable to open input file", fileName.c_str());
        ShowNoFile();
        return 0;
    }

    CurrentGame = new SaveGame;
    CurrentGame->fileName = fileName;

    uint16_t layout = LayoutOld, count = 0;
    if (!DetectLayout(f, ReleaseOption, &layout, &count)) count = 0;   // too short: no planets
    CurrentGame->uLayout = layout;
    PlanetCountInFile = count;

    CurrentGame->pPlanets = new (std::nothrow) PlanetRecord[count ? count : 1];
    if (!CurrentGame->pPlanets) {
        ScrMessageBox("Memory Error", "Unable to alloc sufficient memory for planets", "");
        std::fclose(f);
        PlanetRecordsRead = 0;
        ShowImage(0);
        return 0;
    }

    if (LoadView.setRowCount) LoadView.setRowCount(0);
    const uint16_t read = ReadPlanets(f, count, CurrentGame->pPlanets);
    PlanetRecordsRead = read;
    if (read < count) {
        // The load is abandoned: a part of a galaxy is not shown as the file.
        ScrMessageBox("Read Error", "Unable to read planet", "");
        std::fclose(f);
        ShowNoFile();
        return 0;
    }

    CurrentGame->uRaceCount = RaceCount(CurrentGame->pPlanets, read);
    if (layout == LayoutNew) {
        ReadKnownTech(f, CurrentGame->uRaceCount);
        ReadRaceBlocks(f, CurrentGame->uRaceCount);
    } else {
        ClearRaceArea();
    }
    std::fclose(f);

    ShowImage(read);
    return 0;
}

uint16_t SaveCommand(SaveGame* game) {
    const uint16_t rows = ViewRows();
    if (!game || !game->pPlanets || rows == 0) {
        ScrBeep(0);
        return 0;
    }
    if (ScrPromptBox("[Save]", "[press 'Y' or 'N']", "YN\r\x1b", 0, 0, JustClientCenter, AttrHigh,
                     "Are you sure you want to save?") != 'Y')
        return 0;

    FILE* f = std::fopen(game->fileName.c_str(), "rb+");
    if (!f) {
        ScrMessageBox("File Error", "Unable to open output file", game->fileName.c_str());
        return 0;
    }

    Window* progress = ScrCreateCentered(5, 20, nullptr);
    if (progress) ScrWriteText(progress, 1, 0, JustClientCenter, AttrNormal, "Saving ...");

    const int planets = WritePlanets(f, game->pPlanets, rows);
    if (planets == WriteBadSlots) {
        // Records are placed by their Star Index; anything but 0 to n-1 would
        // leave slots unwritten or write one twice.
        char line[64];
        std::snprintf(line, sizeof line, "Star Index values must be 0 to %u", unsigned(rows - 1));
        ScrMessageBox("Write Error", line, "Nothing was written");
        if (progress) ScrDestroyWindow(progress);
        std::fclose(f);
        return 0;
    }
    if (planets >= 0) {
        char name[13] = {};
        if (planets < rows) std::memcpy(name, game->pPlanets[planets].bytes + PlName, 12);
        ScrMessageBox("Write Error", "Unable to write planet", name);
        if (progress) ScrDestroyWindow(progress);
        std::fclose(f);
        return 0;
    }

    bool ok = true;
    if (game->uLayout == LayoutNew) {
        if (!WriteKnownTech(f, game->uRaceCount)) {
            ScrMessageBox("Write Error", "Unable to write technology advances", "");
            ok = false;
        }
        if (ok && !WriteRaceBlocks(f, game->uRaceCount)) {
            ScrMessageBox("Write Error", "Unable to write ship designs and fleets", "");
            ok = false;
        }
    }
    if (!FinishWrite(f) && ok)
        ScrMessageBox("Write Error", "Unable to complete the save", game->fileName.c_str());
    if (progress) ScrDestroyWindow(progress);
    return 0;
}
