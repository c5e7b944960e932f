// The application shell: command line, start-up and shutdown, the main
// command loop and the help screens.
#pragma once
#include <cstdint>
#include <string>

#include "lib/Kbd0/kbd0.h"

struct Settings {
    int16_t debug = 0;            // count of /debug
    uint16_t releaseOption = 0;   // 0 detect, 1 old, 2 new
    uint16_t requestedLines = 0;  // 0 when /lines is absent
    bool haveFile = false;
    std::string startupFile;
    uint16_t exportFormat = 0;    // ExportCsv, ExportJson (both: a mistake), or 0
};
enum : uint16_t { ExportCsv = 1, ExportJson = 2 };
extern Settings AppSettings;

// The key the main loop read last, or 1 when a command started an edit
// without a typed character.
extern KeyCode FirstKey;

// The whole program: command line, then start-up and the main loop.  Ends
// through PlatExit; never returns.
[[noreturn]] void QuibMain(int argc, char** argv);

// Parses the command line into AppSettings; prints the usage (and the
// parser's error) and exits with 0 when asked or when it is wrong.
void ParseCommandLine(int argc, char** argv);
[[noreturn]] void Usage();
// --csv / --json: writes the export of the start-up file to standard output
// without a terminal; returns the exit status (1 for a file that cannot be
// read as a save, 2 for a command line without a file).
int ExportMain(const Settings& settings);
void StartUp();
[[noreturn]] void MainLoop();
[[noreturn]] void ShutDown();
KeyCode HelpShow(KeyCode key);
