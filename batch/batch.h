// What needs no terminal: the commands a script runs on save files (the
// exports, the differences between two saves, the dump, the version store's
// listings).  Each writes to standard output and standard error and returns
// the program's exit status; app/ calls them from the command line and its
// windows read the same routines.
#pragma once

#include <string>

// --versions: with a file, that file's kept versions, newest first (the
// time in UTC, the size, the version's path, "original" on the original);
// without one, every save the store holds with the path it was last saved
// under.  0 when listed; 1 when the file has no versions or they cannot be
// read.
int VersionsMain(const std::string* file);
