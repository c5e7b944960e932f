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
};
extern Settings AppSettings;

// The key the main loop read last, or 1 when a command started an edit
// without a typed character.
extern KeyCode FirstKey;

// The whole program: command line, then start-up and the main loop.  Ends
// through PlatExit; never returns.
[[noreturn]] void QuibMain(int argc, char** argv);

// Parses the command line into AppSettings.  Asked for the usage (/?, -h,
// --help) or the version (-V, --version) it prints it on standard output and
// exits 0; a line it cannot use gets the parser's error (or the reason) on
// standard error, the usage on standard output, and exit status 2.
void ParseCommandLine(int argc, char** argv);
[[noreturn]] void Usage(int status);
void StartUp();
[[noreturn]] void MainLoop();
[[noreturn]] void ShutDown();
KeyCode HelpShow(KeyCode key);
// F1 as a hot key: the help, during which the screen is not laid out anew.
KeyCode HelpHotKey(KeyCode key);

// The terminal may no longer show the screen (resized, or stopped and
// continued): the platform's refresh hook.  While the main loop waits for a
// command the screen is laid out for the terminal's size at once; while a
// command or a dialog runs, the terminal shows the screen as it is (cut to a
// smaller terminal) and the new layout waits until the loop waits again.
void ScreenRefresh();
