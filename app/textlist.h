// What the windows of lines over the main screen share (the changes, the
// versions and the problems): a list of lines drawn as they stand, its keys,
// and the ways from a line to the game's editors.
#pragma once
#include <string>
#include <vector>

#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "grid/session.h"
#include "savegame/savegame.h"

// A line of the differences or the check (UTF-8 of code page 437 glyphs)
// back in the screen's bytes; a character without a glyph, or a malformed
// one, shows as '?'.
std::string ScreenText(const std::string& utf8);

// The lines of a list window, in the screen's bytes.
struct TextList {
    std::vector<std::string> text;
};

// A list window over the main screen for these lines, as wide as the
// longest line, the title and the footer (within the screen) and as tall as
// the lines (within the screen); null when there is no room.  The lines are
// drawn plain: text from a file never reads as an attribute escape.
Window* OpenTextList(TextList& lines, const char* title, const char* footer);
// Runs a list window's keys: the selected line on Enter (or a double
// click), -1 on Esc.  The keys of `extra` (capitals) end it too, with *key
// telling which.
int RunTextList(Window* w, const char* extra = "", KeyCode* key = nullptr);

// The main screen drawn again whole, after an editor that takes the screen.
void RedrawMainScreen(Session& s);
// The ship editor on a design of a race, from its ship column, as one step
// of the history; false when no column shows that design.
bool OpenDesign(Session& s, int race, int design);
// The technology editor of a race, on the entry of an id in a field (the
// field's first entry for id -1), as one step of the history.
void OpenTechnologies(Session& s, int race, int field = 0, int id = -1);
