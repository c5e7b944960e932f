// --apply, --set, --fields and --check on the command line: the save read,
// the patch or the arguments checked and laid over the image, the
// differences printed, and the save written through WritePatchedSave.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "batch/batch.h"
#include "batch/batchint.h"
#include "batch/check.h"
#include "batch/diff.h"
#include "batch/patch.h"
#include "savegame/savefile.h"
#include "savegame/versions.h"
#include "savegame/techcat.h"

namespace {

// The whole patch, from a file or (for "-") standard input, at most
// MaxPatchBytes.
bool ReadPatch(const std::string& name, std::string* text, std::string* error) {
    // Opened in binary so the bytes reach the parser as they are in the file. Only the exact name
    // "-" means standard input; a file of that name can still be given as "./-".
    FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!f) {
        *error = "cannot open the patch " + name + ": " + std::strerror(errno);
        return false;
    }
    text->clear();
    char buf[65536];
    bool ok = true;
    for (;;) {
        // fread comes back short only at the end of the input or on an error, so a short count
        // ends the loop. Input that is an exact multiple of 65536 bytes takes one more round,
        // which reads 0.
        const size_t got = std::fread(buf, 1, sizeof buf, f);
        text->append(buf, got);
        // Tested after each block, so no more than one block past the limit is ever held, however
        // long the input runs. Exactly 4194304 bytes still pass; one more is refused.
        if (text->size() > MaxPatchBytes) {
            *error = "the patch " + name + " is larger than " + std::to_string(MaxPatchBytes >> 20) + " MB";
            ok = false;
            break;
        }
        if (got < sizeof buf) {
            // The short count alone does not tell the end from a failure; without this test a
            // half-read patch would be applied as if it were whole.
            if (std::ferror(f)) {
                *error = "cannot read the patch " + name + ": " + std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    // Standard input belongs to the process and stays open. The message was built above, so an
    // errno changed by fclose does no harm.
    if (f != stdin) std::fclose(f);
    return ok;
}

// Prints the collected errors and gives the exit status 1. Both callers come here before Conclude,
// so the file has not been touched.
int Refused(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    // A last line ending in " more errors" (12 characters) stands for a list that was cut short.
    // errors.size() would then be too low a count, so the closing line leaves the number out.
    const bool cut = !errors.empty() && errors.back().size() > 12 &&
                     errors.back().compare(errors.back().size() - 12, 12, " more errors") == 0;
    if (cut)
        std::fprintf(stderr, "quib: nothing was written\n");
    else
        std::fprintf(stderr, "quib: %zu %s; nothing was written\n", errors.size(), errors.size() == 1 ? "error" : "errors");
    std::fflush(stderr);
    return 1;
}

// The edited image against the file as read: the differences printed, then
// the save written (unless a dry run); nothing changed writes nothing.
int Conclude(const SaveGame& before, SaveGame& game, bool dryRun) {
    SaveGame after;
    // The comparison uses the image SavedImage makes of the edits, not game itself, so what is
    // printed is what a save would hold.
    if (!SavedImage(game, &after)) return BatchFail("the edited save cannot be written; nothing was written", 1);
    const std::vector<Difference> diffs = DiffImages(before, after);
    // Ends before WritePatchedSave, so an edit that sets a field to the value it already has
    // neither rewrites the file nor adds a version to the store. The status is still 0.
    if (diffs.empty()) return 0;
    std::string text;
    for (const Difference& d : diffs) text += d.text + "\n";
    // The differences go out first: when they cannot be told, nothing is written.
    if (!BatchWrite(text))
        return BatchFail(std::string("cannot write the differences: ") + std::strerror(errno) + "; nothing was written", 1);
    // Tested only after the differences are out, so a dry run prints the same lines as the real
    // one. The checks inside WritePatchedSave are not made in a dry run.
    if (dryRun) return 0;
    std::string error;
    const int status = WritePatchedSave(game, &error);
    return status ? BatchFail(error, status) : 0;
}

}  // namespace

// The steps run from harmless to lasting: check the image, compare the file on disk, keep a
// version of it, then save. A refusal at one step leaves the later ones undone, so keep this order
// when adding a check.
int WritePatchedSave(SaveGame& game, std::string* error) {
    const SaveIo& io = SystemSaveIo();
    // An error number of 0 adds nothing to the message; any other adds ": " and the system's text
    // for it.
    auto because = [](int e) { return e ? std::string(": ") + std::strerror(e) : std::string(); };
    std::vector<uint8_t> bytes;
    // The bytes are not used afterwards; the call is made for its result. An image that cannot be
    // turned into a file is refused here, before a version is kept for a save that could not
    // follow.
    if (ImageBytes(game, &bytes) != WriteOk) {
        *error = "the Star Index values are not each slot once; nothing was written";
        return 1;
    }
    int err = 0;
    std::optional<std::vector<uint8_t>> now;
    // Besides the verdict, this hands back in now the contents it found. now can be empty even
    // when no case returned, and that is taken below as the file being gone.
    switch (FileChangedOnDisk(game, io, &err, &now)) {
    case DiskUnchanged: break;
    case DiskChanged: *error = game.fileName + " has changed since it was read; nothing was written"; return 1;
    case DiskUnreadable:
        *error = "cannot read " + game.fileName + " to check it" + because(err) + "; nothing was written";
        return 1;
    }
    // The file as it is now is kept as a version before anything is
    // written; where the editor would ask because none can be kept, a
    // command refuses.
    if (!now) {
        *error = game.fileName + " is gone; nothing was written";
        return 1;
    }
    int verr = 0;
    const std::string store = VersionStoreRoot();
    // Keeps the very bytes the check above read, without reading the file again. Only
    // VersionFailed stops the save; every other result goes on.
    if (KeepVersion(store, game.fileName, *now, &verr) == VersionFailed) {
        *error = "no copy of " + game.fileName + " could be kept in " + store + because(verr) +
                 "; nothing was written";
        return 1;
    }
    SaveOutcome outcome;
    const FileResult r = SaveSaveFile(game, io, true, &outcome, &err);
    const std::string reason = because(err);
    // Each message tells the user what state the file is in. After FileSyncFailed the new contents
    // are in place although the status is 1, and after FileInPlaceFailed the file may be damaged,
    // so the message points to the kept version. The default makes no promise either way.
    switch (r) {
    case FileOk: return 0;
    case FileBadSlots: *error = "the Star Index values are not each slot once; nothing was written"; break;
    case FileReadOnly: *error = game.fileName + " is read-only; nothing was written"; break;
    case FileBackupFailed: *error = "cannot write the backup " + BackupName(game.fileName) + reason + "; nothing was written"; break;
    case FileTempFailed: *error = "cannot write the new " + game.fileName + reason + "; nothing was changed"; break;
    case FileReplaceFailed: *error = "cannot replace " + game.fileName + reason + "; nothing was changed"; break;
    case FileSyncFailed: *error = game.fileName + " was written, but its directory could not be synced" + reason; break;
    case FileCurrentUnread: *error = "cannot read " + game.fileName + reason + "; nothing was written"; break;
    case FileInPlaceRefused: *error = "no copy could be kept to write " + game.fileName + " in place; nothing was written"; break;
    case FileInPlaceFailed: *error = "writing " + game.fileName + " in place failed" + reason + "; the old contents are a kept version"; break;
    default: *error = "cannot save " + game.fileName + reason; break;
    }
    return 1;
}

int ApplyMain(const std::string& patch, const std::string& file, bool dryRun, uint16_t releaseOption) {
    SaveGame game;
    std::string error, text;
    if (!BatchReadImage(file, releaseOption, &game, &error)) return BatchFail(error, 1);
    if (!ReadPatch(patch, &text, &error)) return BatchFail(error, 1);
    // ApplyPatchText edits game in place, so the copy has to be taken first; Conclude needs it to
    // find the differences.
    const SaveGame before = game;
    std::vector<std::string> errors;
    if (!ApplyPatchText(game, text, patch, &errors)) return Refused(errors);
    return Conclude(before, game, dryRun);
}

// All arguments are parsed before the save is opened, so a mistake on the command line gives
// status 2 whatever the file is like. Failures with the file or the values give 1.
int SetMain(const std::vector<std::string>& sets, const std::vector<std::string>& wheres, const std::string& file,
            bool dryRun, uint16_t releaseOption) {
    std::vector<SetArg> s, w;
    bool untargeted = false;
    for (const std::string& t : sets) {
        SetArg a;
        if (!ParseSetArg(t, true, &a)) return BatchFail("--set " + t + ": write TARGET.FIELD=VALUE or FIELD=VALUE", 2);
        untargeted = untargeted || a.target.empty();
        s.push_back(a);
    }
    for (const std::string& t : wheres) {
        SetArg a;
        if (!ParseSetArg(t, false, &a)) return BatchFail("--where " + t + ": write FIELD=VALUE", 2);
        w.push_back(a);
    }
    if (s.empty()) return BatchFail("--where needs a --set FIELD=VALUE to apply to the planets it picks", 2);
    // "--set Factory=500" alone would name no planet and is refused here; "--set
    // Pramuk.Factory=500" needs no --where. One untargeted --set among several is enough to
    // require it.
    if (untargeted && w.empty())
        return BatchFail("a --set without a target needs --where to pick its planets", 2);
    SaveGame game;
    std::string error;
    if (!BatchReadImage(file, releaseOption, &game, &error)) return BatchFail(error, 1);
    const SaveGame before = game;
    std::vector<std::string> errors;
    size_t picked = 0;
    if (!ApplySetArgs(game, s, w, &errors, &picked)) return Refused(errors);
    if (!w.empty() && picked == 0) {
        std::fprintf(stderr, "quib: no planet meets the --where conditions; nothing was changed\n");
        std::fflush(stderr);
    }
    return Conclude(before, game, dryRun);
}

int FieldsMain() {
    std::string out = "Fields a patch may name (JSON name, CSV title or --set name, values):\n\n";
    auto line = [&out](const std::string& json, const std::string& title, const std::string& values) {
        std::string l = "  " + json;
        // Pads to column 34 but keeps at least one blank: "  slot" grows from 6 to 34 characters,
        // while an entry of 40 grows to 41 and pushes its title along. Column 56 works the same
        // way.
        l.resize(std::max<size_t>(l.size() + 1, 34), ' ');
        l += title;
        l.resize(std::max<size_t>(l.size() + 1, 56), ' ');
        out += l + values + "\n";
    };
    // uMax is a length for text and the largest value for a plain number, so the text type must be
    // tested first. A field with names lists those instead of a range.
    auto range = [](const FieldDef& f) {
        if (f.type == TypeText) return "text of up to " + std::to_string(f.uMax) + " characters";
        if (f.ppszNames) return FieldValueList(f);
        return "0 to " + std::to_string(f.uMax);
    };
    out += "Planets (\"planets\": [...], matched by \"slot\" or a unique \"name\"; CSV rows by Star Index):\n";
    for (const FieldDef* f : FieldsOfArea(AreaPlanet)) {
        if (f->type == TypeSlot) {
            line("slot", f->pszTitle, "the planet's slot: matches, is not set");
            continue;
        }
        // An array has one FieldDef per element; the first stands for them all.
        if (f->uElements > 1 && f->uElement > 0) continue;
        const std::string json = f->uElements > 1 ? std::string(f->pszJson) + "[0.." + std::to_string(f->uElements - 1) + "]"
                                                  : f->pszJson;
        // JSON counts elements from 0 and titles from 1. The last character of the first element's
        // title is replaced: with 4 elements, "Beam 1" would become "Beam 1..4" beside "[0..3]".
        // This relies on the element number being that one last character.
        const std::string title = f->uElements > 1 ? std::string(f->pszTitle).substr(0, std::strlen(f->pszTitle) - 1) + "1.." +
                                                         std::to_string(f->uElements)
                                                   : f->pszTitle;
        line(json, title, range(*f));
    }
    line("ships[].ships", "RACE: DESIGN", "0 to 65535, ships of a design the race has (1.2/1.3)");
    out += "\nRaces (\"races\": [...], matched by \"race\"; --set 'race N.FIELD=...' or 'Race#1.FIELD=...'; 1.2/1.3):\n";
    line("leader", FieldOf(FieldLeaderName)->pszTitle, range(*FieldOf(FieldLeaderName)));
    line("treasury", FieldOf(FieldTreasury)->pszTitle, range(*FieldOf(FieldTreasury)));
    line("fleets[].ships[0..5]", "", "0 to 65535, by \"slot\" and design");
    line("technologies.FIELD[]", "", "{\"id\": n, \"name\": \"...\"} of the catalogue; the list is the known set");
    out += "\nShip designs (\"designs\": [...] of a race, matched by \"index\"; 1.2/1.3):\n";
    // Arrays are folded into one line just as for the planets above; a change to one loop belongs
    // in the other too.
    for (const FieldDef* f : FieldsOfArea(AreaDesign)) {
        if (f->uElements > 1 && f->uElement > 0) continue;
        const std::string json = f->uElements > 1 ? std::string(f->pszJson) + "[0.." + std::to_string(f->uElements - 1) + "]"
                                                  : f->pszJson;
        line(json, f->uElements > 1 ? std::string(f->pszTitle).substr(0, std::strlen(f->pszTitle) - 1) + "1.." + std::to_string(f->uElements) : f->pszTitle,
             range(*f));
    }
    out += "\nTechnology fields:";
    for (unsigned k = 0; k < TechFieldCount; ++k) out += std::string(k ? ", " : " ") + "\"" + TechCatalogue[k].pszName + "\"";
    out += "\n\nOnly for reading (a patch may give them, as the file has them): file, layout (value, release,\n"
           "planet_count, race_count), a race's name and design_count.\n";
    if (!BatchWrite(out)) return BatchFail(std::string("cannot write the list: ") + std::strerror(errno), 1);
    return 0;
}

// The status separates the outcomes for scripts: 0 for no problems, 1 for problems found, 2 when
// the save could not be read or the result not written.
int CheckMain(const std::string& file, uint16_t releaseOption) {
    SaveGame game;
    std::string error;
    if (!BatchReadImage(file, releaseOption, &game, &error)) return BatchFail(error, 2);
    const std::vector<Problem> problems = CheckImage(game);
    std::string text;
    for (const Problem& p : problems) text += p.text + "\n";
    if (!BatchWrite(text)) return BatchFail(std::string("cannot write the problems: ") + std::strerror(errno), 2);
    return problems.empty() ? 0 : 1;
}
