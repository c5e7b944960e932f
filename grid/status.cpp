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

namespace {

std::string g_message;
std::string g_loadMessage;
std::string g_hint;
bool g_modified = false;

}  // namespace

void StatusRepaint() {
    const VideoState* v = ScrGetVideo();
    if (!v || v->uRows < 4) return;
    const uint16_t row = static_cast<uint16_t>(v->uRows - 3);
    // The marker stays in sight on a terminal narrower than the screen.
    const uint16_t shown = PlatDisplayShownCols();
    const uint16_t width = shown < v->uCols ? shown : v->uCols;
    ScrWriteRepeated(nullptr, row, 0, JustLeft, AttrNormal, ' ', width);
    const char* marker = "Modified";
    const unsigned markerRoom = g_modified ? 8 + 2 : 0;
    std::string text = g_message;
    if (text.empty()) text = StandingStatus();
    if (text.empty()) text = g_loadMessage;
    if (text.empty()) text = GridGame ? g_hint : "No file open: F2 or L loads a save";
    if (width > markerRoom + 2 && !text.empty())
        ScrWritePlain(nullptr, row, 2, JustLeft, AttrNormal, text.c_str(), width - markerRoom - 2 - 1);
    if (g_modified && width >= 10)
        ScrWriteText(nullptr, row, static_cast<uint16_t>(width - 2), JustRight, AttrHigh, marker);
}

void StatusShow(const char* text) {
    g_message = text ? text : "";
    StatusRepaint();
}

void StatusClear() {
    if (g_message.empty()) return;
    g_message.clear();
    StatusRepaint();
}

const char* StatusMessage() { return g_message.c_str(); }

void StatusLoadResult(const char* text) {
    g_loadMessage = text ? text : "";
    StatusRepaint();
}

void StatusHint(const char* text) {
    const std::string hint = text ? text : "";
    if (hint == g_hint) return;
    g_hint = hint;
    StatusRepaint();
}

void StatusSetModified(bool modified) {
    if (g_modified == modified) return;
    g_modified = modified;
    StatusRepaint();
}
