// Pieces shared by the code that owns the terminal (the terminal backend
// and the raw terminal for tools): writes that finish, and handlers that
// give the terminal back before a fatal signal takes effect.  Everything
// here is async-signal-safe.
#pragma once
#include <cstddef>

// Writes all n bytes, going on after interruptions; gives up on an error.
// False when not every byte was written.
bool TtyWriteAll(int fd, const char* p, size_t n);

// On SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT: calls restore (which must be async-signal-safe), then lets the
// signal take its default action, so the exit status is the true one.  One
// owner of the terminal at a time: a later call replaces the restore.
void TtyCatchFatalSignals(void (*restore)());
