// Whether to ask the terminal for mouse reports.  Owns only the decision;
// the terminal backend sends the modes.
#include "platform/term/termmouse.h"

#include <cstring>
#include <term.h>

bool TermMouseByName(const char* term, bool hasMouseKey, bool linuxConsole) {
    if (linuxConsole || !term || std::strncmp(term, "linux", 5) == 0) return false;
    if (hasMouseKey) return true;
    // Entries that lack the mouse key although the terminals report it.
    static const char* const kFamilies[] = {"xterm", "rxvt", "tmux", "screen"};
    for (const char* f : kFamilies)
        if (std::strncmp(term, f, std::strlen(f)) == 0) return true;
    return false;
}

bool TermHasMouse(const char* term, bool linuxConsole) {
    // The entry's kmous by its place (tigetstr by name would first build
    // the library's table of every name).
    const char* kmous = key_mouse;
    const bool hasKey = kmous && kmous != reinterpret_cast<char*>(-1) && *kmous;
    return TermMouseByName(term, hasKey, linuxConsole);
}
