// The application shell: command line, start-up and shutdown with the one
// session, the main command loop, the load and save commands, the changes,
// versions and problems windows, and the help screens.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "lib/Kbd0/kbd0.h"
#include "savegame/savefile.h"
#include "savegame/savegame.h"
#include "grid/session.h"

struct Settings {
    int16_t debug = 0;            // count of /debug
    uint16_t releaseOption = 0;   // 0 detect, 1 old, 2 new
    uint16_t requestedLines = 0;  // 0 when /lines is absent
    bool haveFile = false;
    bool noMouse = false;         // --no-mouse: the terminal's mouse stays its own
    std::string startupFile;
    uint16_t exportFormat = 0;    // ExportCsv, ExportJson (both: a mistake), or 0
    uint16_t batchCommand = 0;    // BatchDiff, BatchDump, ... (more than one: a mistake), or 0
    bool haveSecondFile = false;  // --diff: the second file name
    std::string secondFile;
    bool listVersions = false;    // --versions: list the version store (of startupFile when given)
    bool havePatch = false;       // --apply: its patch ("-": standard input)
    std::string patch;
    std::vector<std::string> sets, wheres;   // --set and --where, in order
    bool dryRun = false;          // --dry-run
    bool missingValue = false;    // --apply, --set or --where as the last word
};
enum : uint16_t { BatchDiff = 1, BatchDump = 2, BatchApply = 4, BatchSet = 8, BatchFields = 16, BatchCheck = 32 };
// The picker's entry array: as many entries as the load command gives it.
constexpr uint32_t PickerWorkEntries = 2560;

// A confirmation: Y confirms; N, Enter and Esc mean no.
bool Confirm(const char* title, const char* text);

// The load command (name null: choose through the file picker) and the save
// command.  Both return 0 and tell the user of every failure in a box.
uint16_t LoadCommand(Session& s, const char* name);
// The load of a named file in its two halves: the read into a fresh image,
// which draws nothing, and then its outcome shown as LoadCommand shows it
// (the game in place of the open one, or the box that tells the failure).
// The start reads first so that it need not draw an empty screen that a
// loaded game would cover.
struct LoadedFile {
    std::string name;
    FileResult result = FileOk;
    std::unique_ptr<SaveGame> game;
    int err = 0;
};
LoadedFile ReadGameFile(Session& s, const std::string& name);
uint16_t ShowLoadedFile(Session& s, LoadedFile loaded);
uint16_t SaveCommand(Session& s);
// True when the open image differs from its file as loaded or last saved.
bool UnsavedChanges(Session& s);
// Alt-D: the changes a save would make, field by field; Enter goes to one.
void ChangesCommand(Session& s);
// Alt-V: the versions of the open file kept before its saves; Enter makes
// one the open game.
void VersionsCommand(Session& s);
// Alt-C: the problems window of the open game ("No problems found" on the
// status row when there are none).
void ProblemsCommand(Session& s);
// What the status row says after a load of a game with problems ("3
// problems found: Alt-C lists them"); empty when there are none.
std::string ProblemsFoundText(const SaveGame& game);

// The whole program: command line, then start-up and the main loop.  Ends
// through PlatExit; never returns.  `started`, when given, is called with
// the session once it exists, before the terminal is touched (tests look
// at the session through it and may swap its file operations).
using SessionStarted = void (*)(Session& s);
[[noreturn]] void QuibMain(int argc, char** argv, SessionStarted started = nullptr);

// Parses the command line into its settings.  Asked for the usage (/?, -h,
// --help) or the version (-V, --version) it prints it on standard output and
// exits 0; a line it cannot use gets the parser's error (or the reason) on
// standard error, the usage on standard output, and exit status 2.
Settings ParseCommandLine(int argc, char** argv);
[[noreturn]] void Usage(int status);
// --help: the usage, then every long option; exit status 0.
[[noreturn]] void UsageWithLongOptions();
// --diff and --dump: checks their command line (a mistake: exit status 2)
// and runs them without a terminal; returns the exit status.
int BatchCommandMain(const Settings& settings);
// The screen, the grid window and the hot keys for the session, then the
// file the command line names.
void StartUp(Session& s, const Settings& settings);
[[noreturn]] void MainLoop(Session& s);
[[noreturn]] void ShutDown();
KeyCode HelpShow(KeyCode key);
// F1 as a hot key (its context is the session): the help, during which the
// screen is not laid out anew.
KeyCode HelpHotKey(KeyCode key, void* session);

// The terminal may no longer show the screen (resized, or stopped and
// continued): the platform's refresh hook.  While the main loop waits for a
// command the screen is laid out for the terminal's size at once; while a
// command or a dialog runs, the terminal shows the screen as it is (cut to a
// smaller terminal) and the new layout waits until the loop waits again.
// Its context is the session.
void ScreenRefresh(void* session);
