// Choosing and ending a backend.  The program runs on one of two backends
// behind the same services (vio.h, dos.h): the terminal (platform/term/), or
// an in-memory screen for tests (platform/memory/memscreen.h).  Nothing above
// platform/ knows which.
#pragma once
#include <cstdint>
#include <string>

// Takes over the controlling terminal (/dev/tty): alternate screen, raw
// input, signal handlers that restore it.  Returns false with a message for
// the user when the terminal cannot be used (no terminal, TERM=dumb, no
// cursor addressing).  Does nothing when a backend is already running.
bool PlatStartTerminal(std::string* error);

// Whether the terminal backend may turn on mouse reports (it does only where
// the terminal has a mouse and is not the Linux console).  Set before the
// terminal starts; allowed unless turned off.
void PlatAllowMouse(bool allowed);
bool PlatMouseAllowed();


// Starts the memory backend: rows x cols cells (80 up to ScreenMaxCols),
// colour or monochrome.
void PlatStartMemory(uint16_t rows, bool color, uint16_t cols = 80);

// The mode that fills the display now: the terminal's rows (no fewer than
// the start-up minimum) and columns (no fewer than 80).  Under the memory
// backend, its display's size.
void PlatDisplaySize(uint16_t* rows, uint16_t* cols);
// The columns the display shows of the screen: fewer than the screen's on a
// terminal narrower than 80 columns (the screen is then cut at the right).
uint16_t PlatDisplayShownCols();

// Called when the terminal may no longer show what the screen model holds:
// it was resized, or the program was stopped and continued.  It runs from
// the key reader, never from a signal handler, and may set a new mode and
// redraw; the whole terminal is repainted after it.
// The hook gets `context` (its owner's state).
void PlatSetRefreshHook(void (*hook)(void* context), void* context);

// True once either backend runs.
bool PlatStarted();

// Ends the program: the terminal is restored, then the process exits with
// the status.  Under the memory backend the exit hook runs instead
// (platform/memory/memscreen.h), so a test can collect the final screen.
[[noreturn]] void PlatExit(int status);
// Sanitizer builds: checks for leaks now (a leak ends the process with the
// report); a no-op otherwise.  Run before every _exit.
void PlatLeakCheck();

// Brings the terminal up to date with the screen model (no-op in memory).
void PlatPresent();

// The terminal may no longer show what was last sent (a redraw asked for,
// after a resize or a resume from a stop): the next present clears it and
// repaints the whole model.  No-op in memory.
void PlatInvalidateScreen();
