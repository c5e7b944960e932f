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

// --diff A B: the differences between two save files, one line each (with
// json: a JSON array of objects).  0 when the files are equal, 1 when they
// differ, 2 when one cannot be read as a save or the output fails.
int DiffMain(const std::string& fileA, const std::string& fileB, bool json, uint16_t releaseOption);
// --dump FILE: every named field as "name = value", one a line in a fixed
// order, then the bytes no line stands for as hexadecimal lines with their
// offsets.  0 when done, 1 when the file cannot be read as a save or the
// output fails.
int DumpMain(const std::string& file, uint16_t releaseOption);

struct SaveGame;
// The text --dump prints for an image read from a file.
std::string DumpText(const SaveGame& game);

// --versions: with a file, that file's kept versions, newest first (the
// time in UTC, the size, the version's path, "original" on the original);
// without one, every save the store holds with the path it was last saved
// under.  0 when listed; 1 when the file has no versions or they cannot be
// read.
int VersionsMain(const std::string* file);

#include <vector>

// --apply PATCH SAVE: the edits of a patch (JSON or CSV in the shape of the
// exports; "-" reads standard input) checked and written.  Each error on
// standard error as "PATCH:LINE: ..." and 1, nothing written; else the
// differences on standard output, the save written (not with dryRun) and 0.
// A save that cannot be read: 1.
int ApplyMain(const std::string& patch, const std::string& file, bool dryRun, uint16_t releaseOption);
// --set TARGET.FIELD=VALUE ... [--where FIELD=VALUE ...] SAVE: as --apply;
// a malformed argument is a mistake of the command line (2).
int SetMain(const std::vector<std::string>& sets, const std::vector<std::string>& wheres, const std::string& file,
            bool dryRun, uint16_t releaseOption);
// --fields: every field a patch may name, with its title, range and
// enumeration.
int FieldsMain();
// --check FILE: one line per problem; 0 with none, 1 with problems, 2 when
// the file cannot be read as a save or the output fails.
int CheckMain(const std::string& file, uint16_t releaseOption);
