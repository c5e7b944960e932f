// What needs no terminal: the commands a script runs on save files (the
// exports, the differences between two saves, the dump, the version store's
// listings).  Each writes to standard output and standard error and returns
// the program's exit status; app/ calls them from the command line and its
// windows read the same routines.
#pragma once
#include <cstdint>
#include <string>

// The export formats (both together: a mistake of the command line).
enum : uint16_t { ExportCsv = 1, ExportJson = 2 };

// --csv / --json: writes the export of `file` to standard output; returns
// the exit status (1 for a file that cannot be read as a save, 2 for a
// command line without a file).  releaseOption: 0 detect, 1 old, 2 new.
int ExportMain(uint16_t format, bool haveFile, const std::string& file, uint16_t releaseOption);
