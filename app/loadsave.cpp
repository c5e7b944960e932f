// The load and save commands: open a save file into a fresh image and show
// it, and write the image back after a confirmation.  The image and its file
// routines are savegame/'s; the boxes, prompts and the picker are here.  Every
// failure the user must know of is shown in a message box, and a failed load
// keeps the open game.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "grid/grid.h"
#include "lib/Scr1/scr1.h"
#include "lib/Scr6/scr6.h"
#include "savegame/savefile.h"

SaveGame* CurrentGame = nullptr;
const SaveIo* AppSaveIo = nullptr;
char** PickerWorkArea = nullptr;

namespace {

const SaveIo& Io() { return AppSaveIo ? *AppSaveIo : SystemSaveIo(); }

// Y confirms; N, Enter and Esc mean no.
bool Confirm(const char* title, const char* text) {
    return ScrPromptBox(title, "[press 'Y' or 'N']", "YN\r\x1b", 0, 0, JustClientCenter, AttrHigh,
                        text) == 'Y';
}

// Shows the image as it now stands: the view from its first cell, the
// columns for its designs, bars and grid.
void ShowImage(SaveGame* game) {
    if (GridWindow) {
        GridWindow->uItemCount = game ? static_cast<uint32_t>(game->planets.size()) : 0;
        GridWindow->iSelected = 0;
        GridWindow->uTop = 0;
    }
    CurrentColumn = 0;
    ScrollOffset = 0;
    BuildColumnTable(game);
    RedrawBars(game);
    RepaintAll();
}

// A message box whose second line names a file: drawn as it stands.
void FileBox(const char* title, const char* line1, const std::string& name, int err = 0) {
    std::string line2 = name;
    if (err) line2 += std::string(": ") + std::strerror(err);
    ScrMessageBoxPlain(title, line1, line2.c_str());
}

void LoadFailed(FileResult r, const std::string& name, int err) {
    switch (r) {
    case FileOpenFailed: FileBox("File Error", "Unable to open input file", name, err); break;
    case FileIsDirectory: FileBox("File Error", "This is a directory, not a save file", name); break;
    case FileNotRegular: FileBox("File Error", "This is a device or pipe, not a save file", name); break;
    case FileTooLong: FileBox("File Error", "This file is too long to be a save file", name); break;
    case FileTooShort: FileBox("File Error", "This file is too short to be a save file", name); break;
    case FileShortPlanet: FileBox("Read Error", "Unable to read planet", name); break;
    default: FileBox("Read Error", "Unable to read the file", name, err); break;
    }
}

}  // namespace

bool UnsavedChanges() { return CurrentGame && ImageDiffers(*CurrentGame); }

uint16_t LoadCommand(const char* name) {
    std::string fileName;
    if (name) {
        fileName = name;
    } else {
        if (UnsavedChanges() && !Confirm("[Load]", "Unsaved changes will be lost. Load another file?"))
            return 0;
        if (!ScrPickFile(fileName, "*.gam;*.bak", "Load File", PickerWorkArea, PickerWorkEntries))
            return 0;   // left with Esc: the open file stays
    }

    // The open game is replaced only by a file that loaded whole.
    SaveGame* fresh = new SaveGame;
    int err = 0;
    const FileResult r = LoadSaveFile(fileName, AppSettings.releaseOption, Io(), fresh, &err);
    if (r != FileOk) {
        delete fresh;
        LoadFailed(r, fileName, err);
        return 0;
    }
    delete CurrentGame;
    CurrentGame = fresh;
    StatusClear();
    StatusSetModified(false);
    ShowImage(CurrentGame);
    // Problems are told, never fixed and never in the way of a save.
    const std::string problems = ProblemsFoundText(*CurrentGame);
    if (!problems.empty()) StatusShow(problems.c_str());
    return 0;
}

uint16_t SaveCommand(SaveGame* game) {
    const uint32_t rows = GridWindow ? GridWindow->uItemCount : 0;
    if (!game || game->planets.empty() || rows == 0) {
        ScrBeep(0);
        return 0;
    }
    if (!Confirm("[Save]", "Are you sure you want to save?")) return 0;

    std::vector<uint8_t> bytes;
    if (ImageBytes(*game, &bytes) == WriteBadSlots) {
        // Records are placed by their Star Index; anything but 0 to n-1 would
        // leave slots unwritten or write one twice.
        char line[64];
        std::snprintf(line, sizeof line, "Star Index values must be 0 to %u", unsigned(game->planets.size() - 1));
        ScrMessageBox("Write Error", line, "Nothing was written");
        return 0;
    }
    if (FileChangedOnDisk(*game, Io()) &&
        !Confirm("[Save]", "The file has changed since it was loaded. Overwrite it?"))
        return 0;

    Window* progress = ScrCreateCentered(5, 20, nullptr);
    if (progress) ScrWriteText(progress, 1, 0, JustClientCenter, AttrNormal, "Saving ...");
    int err = 0;
    const FileResult r = SaveSaveFile(*game, Io(), &err);

    const std::string backup = BackupName(game->fileName);
    switch (r) {
    case FileOk: {
        const std::string text = "Saved " + FileBaseName(game->fileName) + "; the original is " +
                                 FileBaseName(backup);
        StatusShow(text.c_str());
        break;
    }
    case FileReadOnly:
        FileBox("Write Error", "The file is read-only; nothing was written", game->fileName);
        break;
    case FileBackupFailed:
        FileBox("Write Error", "Unable to write the backup; nothing was written", backup, err);
        break;
    case FileTempFailed:
        FileBox("Write Error", "Unable to write the new file; nothing was changed", game->fileName, err);
        break;
    case FileReplaceFailed:
        FileBox("Write Error", "Unable to replace the file; nothing was changed", game->fileName, err);
        break;
    case FileSyncFailed:
        FileBox("Write Error", "Saved, but its directory could not be synced", game->fileName, err);
        break;
    default: FileBox("Write Error", "Unable to complete the save", game->fileName, err); break;
    }
    // A box stands over the progress window, which goes last.
    if (progress) ScrDestroyWindow(progress);
    StatusSetModified(UnsavedChanges());
    return 0;
}
