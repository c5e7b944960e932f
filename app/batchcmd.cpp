// The command line of --diff, --dump, --apply, --set, --fields and --check:
// what each needs beside it, then the command itself, before anything
// touches the screen.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "batch/batch.h"

namespace {

// Hands back the exit status as well as printing, so that a failed check can end the command in
// one return.
int Mistake(const char* message) {
    std::fprintf(stderr, "quib: %s\n", message);
    std::fflush(stderr);
    return 2;
}

}  // namespace

int BatchCommandMain(const Settings& s) {
    // This pair has its own message, so it is tested before the general check below, which would
    // also catch it.
    if (s.batchCommand == (BatchDiff | BatchDump)) return Mistake("--diff and --dump cannot be given together");
    const uint16_t one = s.batchCommand;
    // Clearing the lowest set bit leaves something only when two or more commands were given:
    // --apply with --check is 36, and 36 & 35 = 32, a mistake; --set alone is 8, and 8 & 7 = 0.
    // --set with --where passes, as both words give BatchSet.
    if ((one & (one - 1)) != 0)
        return Mistake("only one of --diff, --dump, --apply, --set, --fields and --check can be given");
    if (s.dryRun && one != BatchApply && one != BatchSet) return Mistake("--dry-run goes with --apply or --set");
    // Tested before any command runs, because an --apply that ends the line leaves the patch name
    // empty.
    if (s.missingValue) return Mistake("--apply, --set and --where need a word after them");
    if (one == BatchApply || one == BatchSet || one == BatchCheck || one == BatchFields) {
        const char* name = one == BatchApply ? "--apply" : one == BatchSet ? "--set" : one == BatchCheck ? "--check" : "--fields";
        if (s.exportFormat) return Mistake((std::string(name) + " cannot be given with --csv or --json").c_str());
        // Answered ahead of the file checks below, which would demand a save file.
        if (one == BatchFields) return s.haveFile ? Mistake("--fields takes no file") : FieldsMain();
        if (!s.haveFile) return Mistake((std::string(name) + " needs the name of a save file").c_str());
        if (s.haveSecondFile) return Mistake((std::string(name) + " takes one save file").c_str());
        if (one == BatchCheck) return CheckMain(s.startupFile, s.releaseOption);
        if (one == BatchApply) return ApplyMain(s.patch, s.startupFile, s.dryRun, s.releaseOption);
        // A line with --where but no --set also arrives here, with sets empty.
        return SetMain(s.sets, s.wheres, s.startupFile, s.dryRun, s.releaseOption);
    }
    if (s.batchCommand == BatchDump) {
        if (s.exportFormat) return Mistake("--dump cannot be given with --csv or --json");
        if (!s.haveFile) return Mistake("--dump needs the name of a save file");
        return DumpMain(s.startupFile, s.releaseOption);
    }
    // A test of the bit, not of equality, so --csv together with --json is refused too; --json
    // alone goes on to choose the output form.
    if (s.exportFormat & ExportCsv) return Mistake("--diff cannot be given with --csv");
    if (!s.haveFile || !s.haveSecondFile) return Mistake("--diff needs the names of two save files");
    return DiffMain(s.startupFile, s.secondFile, (s.exportFormat & ExportJson) != 0, s.releaseOption);
}
