// The load and save commands: open a save file into a fresh image and show
// it, and write the image back after a confirmation.  The image and its file
// routines are savegame/'s; the boxes, prompts and the picker are here.  Every
// failure the user must know of is shown in a message box, and a failed load
// keeps the open game.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "grid/grid.h"
#include "lib/Scr1/scr1.h"
#include "lib/Scr6/scr6.h"
#include "savegame/savefile.h"
#include "savegame/versions.h"

bool Confirm(const char* title, const char* text) {
    return ScrPromptBox(title, "[press 'Y' or 'N']", "YN\r\x1b", 0, 0, JustClientCenter, AttrHigh,
                        text) == 'Y';
}

namespace {

// A message box whose second line names a file: drawn as it stands.
void FileBox(const char* title, const char* line1, const std::string& name, int err = 0) {
    std::string line2 = name;
    if (err) line2 += std::string(": ") + std::strerror(err);
    ScrMessageBoxPlain(title, line1, line2.c_str());
}

void LoadFailed(Session& s, FileResult r, const std::string& name, int err) {
    switch (r) {
    case FileOpenFailed:
        // The box as designed; the system's reason goes to the status row.
        FileBox("File Error", "Unable to open input file", name);
        StatusLoadResult(s, ("Unable to open " + FileBaseName(name) + ": " + std::strerror(err)).c_str());
        break;
    case FileIsDirectory: FileBox("File Error", "This is a directory, not a save file", name); break;
    case FileNotRegular: FileBox("File Error", "This is a device or pipe, not a save file", name); break;
    case FileTooLong: FileBox("File Error", "This file is too long to be a save file", name); break;
    case FileTooShort: FileBox("File Error", "This file is too short to be a save file", name); break;
    case FileShortPlanet: FileBox("Read Error", "Unable to read planet", name); break;
    default: FileBox("Read Error", "Unable to read the file", name, err); break;
    }
}

// The planets whose Star Index keeps the records from filling slots 0 to
// n-1 once each: those sharing a value, then those out of range, as
// "Sol, Vega share 5; Orion has 30", cut to `width`.
std::string StarIndexProblems(const SaveGame& game, size_t width) {
    const size_t n = game.planets.size();
    auto name = [&game](size_t i) {
        const char* b = reinterpret_cast<const char*>(game.planets[i].bytes);
        return std::string(b, strnlen(b, 12));
    };
    std::vector<std::vector<size_t>> holders(n);
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
    for (size_t i = 0; i < n; ++i) {
        const uint16_t slot = game.planets[i].uSlot;
        if (slot < n) holders[slot].push_back(i);
    }
    for (size_t slot = 0; slot < n; ++slot) {
        if (holders[slot].size() < 2) continue;
        std::string names;
        for (size_t i : holders[slot]) names += (names.empty() ? "" : ", ") + name(i);
        add(names + " share " + std::to_string(slot));
    }
    for (size_t i = 0; i < n; ++i)
        if (game.planets[i].uSlot >= n) add(name(i) + " has " + std::to_string(game.planets[i].uSlot));
    if (out.size() > width) out = out.substr(0, width > 3 ? width - 3 : 0) + "...";
    return out;
}

// The widest line a message box shows on this screen.
size_t BoxLineWidth() {
    const VideoState* v = ScrGetVideo();
    const size_t cols = v ? v->uCols : 80;
    return cols > 8 ? cols - 8 : 1;
}

}  // namespace

bool UnsavedChanges(Session& s) { return s.Game() && ImageDiffers(*s.Game()); }

uint16_t LoadCommand(Session& s, const char* name) {
    std::string fileName;
    if (name) {
        fileName = name;
    } else {
        if (UnsavedChanges(s) && !Confirm("[Load]", "Unsaved changes will be lost. Load another file?"))
            return 0;
        if (s.pickerArea.empty()) s.pickerArea.assign(PickerWorkEntries, nullptr);   // at the first pick
        if (!ScrPickFile(fileName, "*.gam;*.bak", "Load File", s.pickerArea.data(), uint32_t(s.pickerArea.size())))
            return 0;   // left with Esc: the open file stays
    }

    return ShowLoadedFile(s, ReadGameFile(s, fileName));
}

LoadedFile ReadGameFile(Session& s, const std::string& name) {
    LoadedFile loaded;
    loaded.name = name;
    loaded.result = LoadSaveFile(name, s.releaseOption, s.Io(), &loaded.game, &loaded.err);
    return loaded;
}

uint16_t ShowLoadedFile(Session& s, LoadedFile loaded) {
    // The open game is replaced only by a file that loaded whole.
    if (loaded.result != FileOk) {
        LoadFailed(s, loaded.result, loaded.name, loaded.err);
        return 0;
    }
    s.game = std::move(loaded.game);
    StatusForNewGame(s);
    ShowGame(s);
    // Problems are told, never fixed and never in the way of a save.
    const std::string problems = ProblemsFoundText(*s.Game());
    if (!problems.empty()) StatusLoadResult(s, problems.c_str());
    return 0;
}

namespace {

// What stands before a save writes: Star Index values that place every
// record, the file as it was loaded (or the user's word to overwrite it),
// and a kept copy of what the file holds now (or the user's word to go on
// without one).  False when nothing is to be written; *kept tells whether
// a copy was kept.
bool ReadyToSave(Session& s, const SaveGame& game, bool* kept) {
    std::vector<uint8_t> bytes;
    if (ImageBytes(game, &bytes) == WriteBadSlots) {
        // Records are placed by their Star Index; anything but 0 to n-1 would
        // leave slots unwritten or write one twice.
        char line[80];
        std::snprintf(line, sizeof line, "Star Index values must be 0 to %u, each once; nothing was written",
                      unsigned(game.planets.size() - 1));
        ScrMessageBoxPlain("Write Error", line, StarIndexProblems(game, BoxLineWidth()).c_str());
        return false;
    }
    int err = 0;
    std::optional<std::vector<uint8_t>> now;
    switch (FileChangedOnDisk(game, s.Io(), &err, &now)) {
    case DiskUnchanged: break;
    case DiskChanged:
        if (!Confirm("[Save]", "The file has changed since it was loaded. Overwrite it?")) return false;
        break;
    case DiskUnreadable:
        FileBox("Write Error", "Unable to read the file to check it; nothing was written", game.fileName, err);
        return false;
    }
    // What the file holds now is kept before anything is written (a file
    // that is gone has nothing to keep).
    *kept = false;
    if (!now) return true;
    int verr = 0;
    *kept = KeepVersion(s.versionStore, game.fileName, *now, &verr) != VersionFailed;
    if (!*kept && SaveWritesInPlace(game, s.Io())) {
        FileBox("Write Error", "No copy could be kept to write in place; nothing was written", s.versionStore,
                verr);
        return false;
    }
    return *kept || Confirm("[Save]", "No copy of the current file could be kept. Save anyway?");
}

// Tells the save's outcome: the status row for a save, a box for a failure.
void ReportSave(Session& s, const SaveGame& game, FileResult r, const SaveOutcome& outcome, int err) {
    const std::string backup = BackupName(game.fileName);
    const std::string saved = "Saved " + FileBaseName(game.fileName) + (outcome.inPlace ? ", written in place" : "") +
                              (game.backupWritten ? "; the original is " + FileBaseName(backup)
                                                  : std::string("; earlier versions: Alt-V"));
    switch (r) {
    case FileOk: StatusShow(s, saved.c_str()); break;
    case FileReadOnly:
        FileBox("Write Error", "The file is read-only; nothing was written", game.fileName);
        break;
    case FileBackupFailed:
        FileBox("Write Error", "Unable to write the backup; nothing was written", backup, err);
        break;
    case FileTempFailed:
        FileBox("Write Error", "Unable to write the new file; nothing was changed", game.fileName, err);
        break;
    case FileReplaceFailed:
        FileBox("Write Error", "Unable to replace the file; nothing was changed", game.fileName, err);
        break;
    case FileSyncFailed:
        StatusShow(s, saved.c_str());
        FileBox("Write Error", "Saved, but its directory could not be synced", game.fileName, err);
        break;
    case FileCurrentUnread:
        FileBox("Write Error", "Unable to read the file; nothing was written", game.fileName, err);
        break;
    case FileInPlaceRefused:
        FileBox("Write Error", "No copy could be kept to write in place; nothing was written", game.fileName);
        break;
    case FileInPlaceFailed:
        FileBox("Write Error", "Writing in place failed; the old contents are a kept version", game.fileName,
                err);
        break;
    default: FileBox("Write Error", "Unable to complete the save", game.fileName, err); break;
    }
}

}  // namespace

uint16_t SaveCommand(Session& s) {
    SaveGame* game = s.Game();
    const uint32_t rows = s.grid.window ? s.grid.window->uItemCount : 0;
    if (!game || game->planets.empty() || rows == 0) {
        ScrBeep(0);
        return 0;
    }
    if (!Confirm("[Save]", "Are you sure you want to save?")) return 0;
    bool kept = false;
    if (!ReadyToSave(s, *game, &kept)) return 0;

    Window* progress = ScrCreateCentered(5, 20, nullptr);
    if (progress) ScrWriteText(progress, 1, 0, JustClientCenter, AttrNormal, "Saving ...");
    SaveOutcome outcome;
    int err = 0;
    const FileResult r = SaveSaveFile(*game, s.Io(), kept, &outcome, &err);
    // The marker tells the truth before any box: a save whose directory
    // could not be synced is saved.
    StatusSetModified(s, UnsavedChanges(s));
    ReportSave(s, *game, r, outcome, err);
    // A box stands over the progress window, which goes last.
    if (progress) ScrDestroyWindow(progress);
    return 0;
}
