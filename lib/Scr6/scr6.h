// The file picker: a window that browses the directory tree and returns one
// file whose name matches a list of patterns.
#pragma once
#include <cstdint>
#include <string>

#include "lib/Scr1/scr1.h"

// patterns: wildcard patterns separated by ';'.  entries: the caller's array
// for the entry texts, with room for maxEntries; a longer listing goes on in
// the picker's own array.  Returns 1 with the chosen file's full path in
// result, or 0 (result empty) when the user left with Esc.
uint16_t ScrPickFile(std::string& result, const char* patterns, const char* title, char** entries,
                     uint32_t maxEntries);
// Shows the disk-error line for code in the picker window; 1 when it showed one.
uint16_t ScrShowDiskError(uint16_t code, Window* w);
