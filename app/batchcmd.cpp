// The command line of --diff and --dump: what each needs beside it, then the
// command itself, before anything touches the screen.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "batch/batch.h"

namespace {

int Mistake(const char* message) {
    std::fprintf(stderr, "quib: %s\n", message);
    std::fflush(stderr);
    return 2;
}

}  // namespace

int BatchCommandMain(const Settings& s) {
    if (s.batchCommand == (BatchDiff | BatchDump)) return Mistake("--diff and --dump cannot be given together");
    if (s.batchCommand == BatchDump) {
        if (s.exportFormat) return Mistake("--dump cannot be given with --csv or --json");
        if (!s.haveFile) return Mistake("--dump needs the name of a save file");
        return DumpMain(s.startupFile, s.releaseOption);
    }
    if (s.exportFormat & ExportCsv) return Mistake("--diff cannot be given with --csv");
    if (!s.haveFile || !s.haveSecondFile) return Mistake("--diff needs the names of two save files");
    return DiffMain(s.startupFile, s.secondFile, (s.exportFormat & ExportJson) != 0, s.releaseOption);
}
