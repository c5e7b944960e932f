// The status row, the screen's row R - 3 between the file line and the key
// lines: one text on the left and the unsaved-edits marker on the right.
// The text is, first found: the result of the last command (a save, a find,
// a sort, an undo), what the grid shows (its filter and marks, which the
// player chose), the result of the last load, a hint (the keys to try after start, how a number edit
// works, how to load a file when none is open).  Texts are drawn plain, so
// names from a file show as they are.
#include <string>

#include "grid/grid.h"
#include "platform/platform.h"

void StatusRepaint(Session& s) {
    const VideoState* v = ScrGetVideo();
    if (!v || v->uRows < 4) return;
    const uint16_t row = static_cast<uint16_t>(v->uRows - 3);
    // The marker stays in sight on a terminal narrower than the screen.
    const uint16_t shown = PlatDisplayShownCols();
    const uint16_t width = shown < v->uCols ? shown : v->uCols;
    ScrWriteRepeated(nullptr, row, 0, JustLeft, AttrNormal, ' ', width);
    const char* marker = "Modified";
    const unsigned markerRoom = s.status.modified ? 8 + 2 : 0;
    std::string text = s.status.message;
    if (text.empty()) text = StandingStatus(s);
    if (text.empty()) text = s.status.loadResult;
    if (text.empty()) text = s.Game() ? s.status.hint : "No file open: F2 or L loads a save";
    if (width > markerRoom + 2 && !text.empty())
        ScrWritePlain(nullptr, row, 2, JustLeft, AttrNormal, text.c_str(), width - markerRoom - 2 - 1);
    if (s.status.modified && width >= 10)
        ScrWriteText(nullptr, row, static_cast<uint16_t>(width - 2), JustRight, AttrHigh, marker);
}

void StatusShow(Session& s, const char* text) {
    s.status.message = text ? text : "";
    StatusRepaint(s);
}

void StatusClear(Session& s) {
    if (s.status.message.empty()) return;
    s.status.message.clear();
    StatusRepaint(s);
}

const char* StatusMessage(Session& s) { return s.status.message.c_str(); }

void StatusLoadResult(Session& s, const char* text) {
    s.status.loadResult = text ? text : "";
    StatusRepaint(s);
}

void StatusForNewGame(Session& s) {
    s.status.message.clear();
    s.status.loadResult.clear();
    s.status.modified = false;
}

void StatusHint(Session& s, const char* text) {
    const std::string hint = text ? text : "";
    if (hint == s.status.hint) return;
    s.status.hint = hint;
    StatusRepaint(s);
}

void StatusSetModified(Session& s, bool modified) {
    if (s.status.modified == modified) return;
    s.status.modified = modified;
    StatusRepaint(s);
}
