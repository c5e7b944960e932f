// The scenario runner: runs the whole program (or any piece of it) in a
// child process on the memory screen with a key script, and hands back what
// the child left behind.
//
//   Scenario s;
//   s.args = {"/lines=25", path};           // the command line after the name
//   s.keys = Keys("\r") + Keys({KeyDown}); // the key script
//   ScenarioResult r = RunScenario(s);
//   EXPECT_EQ(r.Row(0).substr(26, 28), "--Korvane Save File Editor--");
//   EXPECT_FALSE(r.keysRanOut);           // the program ended by itself
//
// Every run forks: the library keeps module-level state, so each case starts
// from a fresh copy of the test process.  The child starts the memory
// backend (rows x 80, colour or monochrome) and runs QuibMain with "quib" and
// the arguments (or `body` when set).
//
// Keys are typed as a patient user types them: one key at a time, each only
// when the program reads a key, so the type-ahead flush of a prompt never
// eats the script.  A test for what happens while the program polls for a
// key (the About page's spinner) puts ScriptWait(n) in the script: the next n
// polls find no key, and the key after the wait is typed at the poll after
// them (with nothing after the wait the run ends at that poll).
//
// The run ends when the program calls PlatExit (the exit hook), or reads a
// key after the script is used up (or keeps polling: 100000 polls), or polls
// at the end of a final wait: in each case the child sends the
// final screen, cursor, tones, exit status and captured output to the parent
// through a pipe.  A child that crashes or hangs (60 s alarm) comes back with
// `completed` false and the signal that ended it.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/memory/memscreen.h"

struct SaveGame;
struct SaveIo;
struct Session;

struct Scenario {
    uint16_t rows = 25;
    bool color = true;
    std::vector<std::string> args;   // argv[1..]
    std::vector<uint16_t> keys;      // KeyCodes: 1-255 ordinary, 256 + scan extended;
                                     // ScriptWait(n) and ScriptBytes(i) entries
    // Terminal input for ScriptBytes(i) entries: bytes decoded as the
    // terminal backend decodes them (keys and mouse reports).
    std::vector<std::string> input;
    // Runs in the child after the backend started, before the program
    // (e.g. MemScrSetMaxRows).
    std::function<void()> setup;
    // Runs in the child in place of QuibMain when set (e.g. StartUp() and a
    // single command); it should end through PlatExit or the key script.
    std::function<void()> body;
    // Runs in the child when the run ends, before the screen is collected;
    // its text comes back as ScenarioResult::probe.
    std::function<std::string()> probe;
};

struct ScenarioResult {
    bool completed = false;     // the child reported back
    int signal = 0;             // the signal that ended a child that did not report
    int status = -1;            // the PlatExit status; -1 when the keys ran out
    bool keysRanOut = false;    // a key was read after the script ended
    uint16_t rows = 0;
    std::vector<uint8_t> chars; // rows x 80 code page 437 bytes
    std::vector<uint8_t> attrs; // rows x 80 PC attributes
    uint16_t cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    std::vector<MemTone> tones;
    size_t keysLeft = 0;        // keys still queued at the end
    std::string out, err;       // what the program wrote to stdout and stderr
    std::string probe;

    uint8_t Char(uint16_t row, uint16_t col) const { return chars[row * 80u + col]; }
    uint8_t Attr(uint16_t row, uint16_t col) const { return attrs[row * 80u + col]; }
    // The 80 characters of a row, or `len` of them from `col`.
    std::string Row(uint16_t row) const;
    std::string Text(uint16_t row, uint16_t col, uint16_t len) const;
    // The whole screen as rows of text, for failure messages.
    std::string Screen() const;
    // Tones of the error kind (123 Hz).
    size_t ErrorTones() const;
    // True when some row contains the text.
    bool Shows(const std::string& text) const;
};

ScenarioResult RunScenario(const Scenario& s);

// From inside the child (a probe, a body): the session of the program it
// runs, null before the program made one; and that session's open game.
Session* ScenarioSession();
SaveGame* ScenarioGame();
// A body that makes its own session shows it to the probe.
void ScenarioSetSession(Session* session);
// From a setup: the file operations the program's session starts with.
void ScenarioUseSaveIo(const SaveIo* io);

// A script entry: the next n polls for a waiting key find none (1 <= n < 4096).
constexpr uint16_t ScriptWaitBase = 0xE000;
constexpr uint16_t ScriptWait(uint16_t n) { return static_cast<uint16_t>(ScriptWaitBase + n); }

// A script entry: the bytes of Scenario::input[i], typed at once (i < 4096).
constexpr uint16_t ScriptBytesBase = 0xC000;
constexpr uint16_t ScriptBytes(uint16_t i) { return static_cast<uint16_t>(ScriptBytesBase + i); }
// An SGR mouse report for the cell at row, col (from 0): button code b
// (0 left, 64 wheel up, 65 wheel down), press or release.
std::string MouseReport(unsigned b, unsigned row, unsigned col, bool press = true);
// A left click (press and release) on a cell.
std::string MouseClick(unsigned row, unsigned col);

// Key script helpers: each byte of text as an ordinary key; a list of codes.
std::vector<uint16_t> Keys(const std::string& text);
std::vector<uint16_t> Keys(std::initializer_list<uint16_t> codes);
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b);
