// The changes window (Alt-D) and the versions window (Alt-V).
//
// The changes window lists, one line each, what a save would change in the
// file as loaded or last saved, field by field; Enter goes to the change (the
// planet's cell, the races window, the technology or ship editor at that
// entry).  The versions window lists the contents the file had before each
// save, kept in the version store, newest first; D shows what tells one from
// the open game, and Enter makes it the open game, as one step undo takes
// back.  The differences are batch/'s, the store is savegame/'s; every line
// from a file is drawn as it stands.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/textlist.h"
#include "batch/diff.h"
#include "editors/editors.h"
#include "grid/grid.h"
#include "lib/Scr1/scr1.h"
#include "savegame/versions.h"

namespace {

// The image of the file as loaded or last saved, and of what a save would
// write now; false when the open game cannot be written as it stands.
bool ImagesOfGame(const SaveGame& game, SaveGame* file, SaveGame* now) {
    file->fileName = game.fileName;
    if (ReadImage(*file, DiskBytes(game), game.uLayout == LayoutNew ? 2 : 1) != ReadOk) return false;
    return SavedImage(game, now);
}

// The planet with this Star Index, or -1.
int PlanetOfSlot(const SaveGame& game, uint16_t slot) {
    for (size_t i = 0; i < game.planets.size(); ++i)
        if (game.planets[i].uSlot == slot) return int(i);
    return -1;
}

// Goes to where a difference lies: its cell, or its editor.
void GoTo(Session& s, const Difference& d) {
    const SaveGame* game = s.Game();
    // The planet (an index into the records) the difference lies in.
    const int planet = d.kind == Difference::OtherBytes
                           ? (d.offset < game->planets.size() * PlanetBytes
                                  ? PlanetOfSlot(*game, uint16_t(d.offset / PlanetBytes))
                                  : -1)
                           : PlanetOfSlot(*game, d.slot);
    switch (d.kind) {
    case Difference::PlanetField:
    case Difference::FleetField: {
        const int column = ColumnOfField(s, d.field, d.race, d.design);
        if (planet < 0 || column < 0) break;
        GoToPlanet(s, uint16_t(planet), uint16_t(column));
        return;
    }
    case Difference::OtherBytes:
        if (planet < 0) break;
        GoToPlanet(s, uint16_t(planet), s.grid.column);
        return;
    case Difference::RaceField:
        if (d.race < 0 || d.race >= game->uRaceCount) break;
        // A technology field's words: its technologies, where they change.
        if (d.field == FieldTechLevel || d.field == FieldTechCount) {
            OpenTechnologies(s, d.race, d.techField, -1);
            return;
        }
        RacesEdit(s, uint16_t(d.race));
        return;
    case Difference::TechKnown:
        if (d.race < 0 || d.race >= RaceMax) break;
        OpenTechnologies(s, d.race, d.techField, d.techId);
        return;
    case Difference::DesignField:
        if (!OpenDesign(s, d.race, d.design)) break;
        return;
    default: break;
    }
    ScrBeep(0);
}

// Shows differences in the changes window's form; with `goTo`, Enter goes
// to the selected one.
void ShowDifferences(Session& s, const std::vector<Difference>& diffs, const char* title, bool goTo) {
    TextList lines;
    for (const Difference& d : diffs) lines.text.push_back(ScreenText(d.text));
    Window* w = OpenTextList(lines, title, goTo ? "[<Enter>=go to <Esc>=back]" : "[<Esc>=back]");
    if (!w) {
        ScrBeep(0);
        return;
    }
    int chosen = -1;
    for (;;) {
        chosen = RunTextList(w);
        if (chosen < 0 || goTo) break;
        ScrBeep(0);   // only a look
    }
    ScrDestroyWindow(w);
    if (chosen >= 0 && goTo) GoTo(s, diffs[size_t(chosen)]);
}

std::string LocalTime(int64_t utcSeconds) {
    const time_t t = time_t(utcSeconds);
    struct tm tm {};
    char text[32] = "?";
    if (localtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// A version's image, read as the open game's layout.
bool VersionImage(const SaveGame& game, const VersionInfo& v, SaveGame* out) {
    std::vector<uint8_t> bytes;
    if (!ReadVersion(v, &bytes)) return false;
    out->fileName = game.fileName;
    return ReadImage(*out, std::move(bytes), game.uLayout == LayoutNew ? 2 : 1) == ReadOk &&
           out->planets.size() == game.planets.size();
}

// How a version stands to the open game, for its line.
std::string VersionLine(const SaveGame& game, const SaveGame& now, const VersionInfo& v) {
    char head[80];
    std::snprintf(head, sizeof head, "%s  %6llu bytes  %-8s  ", LocalTime(v.utcSeconds).c_str(),
                  static_cast<unsigned long long>(v.size), v.original ? "original" : "");
    SaveGame image;
    if (!VersionImage(game, v, &image)) return head + std::string("not of this game's shape");
    size_t fields = 0, other = 0;
    for (const Difference& d : DiffImages(image, now)) (d.kind == Difference::OtherBytes ? other : fields)++;
    if (fields == 0 && other == 0) return head + std::string("as the open game");
    std::string t = std::to_string(fields) + (fields == 1 ? " field differs" : " fields differ");
    if (other) t += ", other bytes too";
    return head + t;
}

void RestoreChosen(Session& s, const VersionInfo& v) {
    SaveGame* game = s.Game();
    std::vector<uint8_t> bytes;
    if (!ReadVersion(v, &bytes)) {
        ScrMessageBoxPlain("[Versions]", "Unable to read this version", v.path.c_str());
        return;
    }
    const std::string when = LocalTime(v.utcSeconds);
    GridStepBegin(s, "version of " + when);
    const RestoreResult r = RestoreVersion(*game, std::move(bytes));
    GridStepEnd(s);
    switch (r) {
    case RestoreOk: break;
    case RestoreOtherLayout:
        ScrMessageBox("[Versions]", "This version cannot be restored:", "it has the other release's layout");
        return;
    case RestoreOtherCount:
        ScrMessageBox("[Versions]", "This version cannot be restored:", "it holds another number of planets");
        return;
    default:
        ScrMessageBox("[Versions]", "This version cannot be restored:", "it cannot be read as a save");
        return;
    }
    // The records now stand in the version's order, and the designs and the
    // races may be others: every row is shown and the columns built anew.
    ShowAllRows(s);
    BuildColumnTable(s);
    if (s.grid.column >= s.grid.ColumnCount()) s.grid.column = uint16_t(s.grid.ColumnCount() - 1);
    RedrawMainScreen(s);
    StatusShow(s, ("The version of " + when + " is open: F3 saves it").c_str());
}

}  // namespace

void ChangesCommand(Session& s) {
    SaveGame* game = s.Game();
    if (!game || !GridHasRows(s)) {
        ScrBeep(0);
        return;
    }
    SaveGame file, now;
    if (!ImagesOfGame(*game, &file, &now)) {
        ScrMessageBox("[Changes]", "Star Index values are not each of 0 to n-1:", "the changes cannot be shown");
        return;
    }
    const std::vector<Difference> diffs = DiffImages(file, now);
    if (diffs.empty()) {
        StatusShow(s, ("No changes since " + FileBaseName(game->fileName) + " was loaded").c_str());
        return;
    }
    ShowDifferences(s, diffs, "[Changes]", true);
}

void VersionsCommand(Session& s) {
    SaveGame* game = s.Game();
    if (!game || !GridHasRows(s)) {
        ScrBeep(0);
        return;
    }
    const std::vector<VersionInfo> versions = ListVersions(s.versionStore, game->fileName);
    if (versions.empty()) {
        StatusShow(s, ("No earlier versions of " + FileBaseName(game->fileName) + " are kept").c_str());
        return;
    }
    SaveGame now;
    if (!SavedImage(*game, &now)) {
        ScrMessageBox("[Versions]", "Star Index values are not each of 0 to n-1:", "no version can be compared");
        return;
    }
    TextList lines;
    for (const VersionInfo& v : versions) lines.text.push_back(VersionLine(*game, now, v));
    Window* w = OpenTextList(lines, "[Versions]", "[<Enter>=restore <D>=differences <Esc>=back]");
    if (!w) {
        ScrBeep(0);
        return;
    }
    for (;;) {
        KeyCode key = 0;
        const int chosen = RunTextList(w, "D", &key);
        if (chosen < 0) break;
        const VersionInfo& v = versions[size_t(chosen)];
        if (key == KeyEnter) {
            ScrDestroyWindow(w);
            RestoreChosen(s, v);
            return;
        }
        SaveGame image;
        if (!VersionImage(*game, v, &image)) {
            ScrBeep(0);
            continue;
        }
        const std::vector<Difference> diffs = DiffImages(now, image);
        if (diffs.empty()) {
            ScrMessageBox("[Versions]", "This version is", "the same as the open game");
            continue;
        }
        ShowDifferences(s, diffs, "[Version - what restoring it changes]", false);
    }
    ScrDestroyWindow(w);
}
