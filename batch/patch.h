// Edits from outside: a patch in the shape of the exports (JSON or CSV),
// one-line edits of a field (--set, --where), and the one place that writes
// a patched save.  Parsing and checking are pure (no files, no screen); the
// commands of batch.h read and write the files around them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "savegame/savegame.h"

// The largest patch read: the export of a 108-planet galaxy is about half a
// megabyte.
constexpr size_t MaxPatchBytes = 4u << 20;

// Applies the text of a patch (JSON when its first character past blanks is
// '{', else CSV) to the image.  name: how messages call the patch ("p.json",
// "-" for standard input).  Every error becomes one line of *errors, as
// "NAME:LINE: subject: what" (for JSON the JSON pointer of the value in
// place of the line).  On any error the image is left exactly as it was and
// false is returned.
bool ApplyPatchText(SaveGame& game, const std::string& text, const std::string& name,
                    std::vector<std::string>* errors);

// One --set or --where as the command line gives it.
struct SetArg {
    std::string text;          // "Pramuk.Factory=500"
    std::string target;        // "Pramuk"; empty: the planets --where picks
    std::string field;         // "Factory"
    std::string value;         // "500", "+10", "Race#1"
};
// Splits "TARGET.FIELD=VALUE" (the first '=' ends FIELD, the last '.' before
// it ends TARGET; a --where has no target).  False for a text without '='
// or without a field: a mistake of the command line.
bool ParseSetArg(const std::string& text, bool allowTarget, SetArg* out);

// Applies --set edits to the planets, races or the planets --where picks.
// Errors as for a patch, each named by the argument ("--set Pramuk.Factory=70000: ...");
// on any error the image is as it was.  *picked gets the number of planets
// the --where arguments chose (when there are any).
bool ApplySetArgs(SaveGame& game, const std::vector<SetArg>& sets, const std::vector<SetArg>& wheres,
                  std::vector<std::string>* errors, size_t* picked);

// Writes a patched image over its file, as the editor's save does: refused
// when the file on disk is no longer the one read, then the atomic save.
// 0 when written; 1 with the reason in *error (nothing was written unless
// the reason says otherwise).  All saving of the commands goes through here.
int WritePatchedSave(SaveGame& game, std::string* error);
