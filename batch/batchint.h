// Helpers shared by the commands of batch/.
#pragma once
#include <cstdint>
#include <string>

#include "savegame/savegame.h"

// Loads a save as the load command does; false with the reason for
// standard error when it cannot be read as one.  Without a release option
// the planet count must be a galaxy size.
bool BatchReadImage(const std::string& name, uint16_t releaseOption, SaveGame* game, std::string* error);
// "quib: message" on standard error; returns status.
int BatchFail(const std::string& message, int status);
// Writes text to standard output; false (errno set) when it was not all
// written and flushed.
bool BatchWrite(const std::string& text);
