// Whether a terminal reports the mouse: terminfo's mouse key, or a
// terminal family known to have one; never the Linux console.
#pragma once

// Call after the terminal's terminfo entry was loaded (TermLoadCaps).
bool TermHasMouse(const char* term, bool linuxConsole);
// The part that looks at the name and the entry's mouse key alone.
bool TermMouseByName(const char* term, bool hasMouseKey, bool linuxConsole);
