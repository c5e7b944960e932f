// What needs no terminal: the commands a script runs on save files (the
// exports, the differences between two saves, the dump, the version store's
// listings).  Each writes to standard output and standard error and returns
// the program's exit status; app/ calls them from the command line and its
// windows read the same routines.
#pragma once
