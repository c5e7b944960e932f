// When the terminal backend asks for mouse reports.
#include "platform/term/termmouse.h"

#include <gtest/gtest.h>

TEST(TermMouse, ByNameAndMouseKey) {
    struct Case {
        const char* term;
        bool mouseKey, linuxConsole, on;
    } cases[] = {
        {"xterm-256color", true, false, true},
        {"xterm", false, false, true},
        {"rxvt-unicode-256color", false, false, true},
        {"tmux-256color", true, false, true},
        {"screen", false, false, true},
        {"foot", true, false, true},       // any terminal whose entry has the mouse key
        {"vt100", false, false, false},
        {"ansi", false, false, false},
        {"linux", true, true, false},      // the Linux console, whatever its entry says
        {"linux-16color", false, false, false},
        {"xterm", true, true, false},
        {nullptr, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TermMouseByName(c.term, c.mouseKey, c.linuxConsole), c.on) << (c.term ? c.term : "(none)");
}
