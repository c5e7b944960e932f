// Scr1 boxes: the message box (a title, two centred lines, closed with Esc)
// and the prompt box (a word-wrapped text in a box sized to it, answered by
// one key of a given set).
//
// Both are centred windows that exist only during their call: they discard
// keys typed before they appeared, hide the cursor while open, and leave the
// screen and the cursor as they found them.
#include <cstring>

#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"
#include "lib/strings/strings.h"

namespace {

const char kMessageFooter[] = "[press <ESC> to Continue]";

}  // namespace

static uint16_t MessageBox(const char* title, const char* line1, const char* line2, bool plain);

uint16_t ScrMessageBox(const char* title, const char* line1, const char* line2) {
    return MessageBox(title, line1, line2, false);
}

uint16_t ScrMessageBoxPlain(const char* title, const char* line1, const char* line2) {
    return MessageBox(title, line1, line2, true);
}

static uint16_t MessageBox(const char* title, const char* line1, const char* line2, bool plain) {
    const VideoState* video = ScrGetVideo();
    size_t len1 = StrLen(line1), len2 = StrLen(line2);
    size_t longest = len1 > len2 ? len1 : len2;
    size_t width = longest + 6 > 30 ? longest + 6 : 30;
    size_t widest = video->uCols > 2 ? video->uCols - 2u : video->uCols;
    if (width > widest) width = widest;

    KeyFlush();
    ScrPushCursor(0);

    Window* w = ScrCreateCentered(6, uint16_t(width), nullptr);
    if (w) {
        w->pszTitle = title;
        w->pszFooter = kMessageFooter;
        ScrDrawFrame(w);
        if (line1) ScrWriteText(w, 1, 0, JustClientCenter, AttrHigh, line1);
        if (line2 && plain)
            ScrWritePlain(w, 2, 0, JustClientCenter, AttrHigh, line2, unsigned(StrLen(line2)));
        else if (line2)
            ScrWriteText(w, 2, 0, JustClientCenter, AttrHigh, line2);
    }

    KeyGetOneOf("\x1b", "");

    ScrDestroyWindow(w);
    ScrPopCursor();
    return 0;
}

KeyCode ScrPromptBox(const char* title, const char* footer, const char* keys, uint16_t rows,
                     uint16_t width, uint16_t just, uint16_t attrType, const char* text) {
    const VideoState* video = ScrGetVideo();
    if (!text) text = "";
    if (!keys) keys = "";
    size_t len = std::strlen(text);

    if (width == 0)
        width = uint16_t(10 * (4 + (len > 150) + (len > 300) + (len > 400)));
    if (rows == 0)
        rows = ScrWriteWrapped(ScrMeasureOnly, 1, 1, uint16_t(video->uRows - 4), width, JustLeft,
                               AttrNormal, text);

    uint16_t maxWidth = video->uCols > 6 ? uint16_t(video->uCols - 6) : 0;
    uint16_t maxRows = video->uRows > 4 ? uint16_t(video->uRows - 4) : 0;
    if (width > maxWidth) width = maxWidth;
    if (rows > maxRows) rows = maxRows;

    KeyFlush();
    ScrPushCursor(0);

    Window* w = ScrCreateCentered(uint16_t(rows + 4), uint16_t(width + 6), nullptr);
    if (w) {
        w->pszTitle = title;
        w->pszFooter = footer;
        ScrDrawFrame(w);
        ScrWriteWrapped(w, 1, 2, rows, width, just, attrType, text);
    }

    KeyCode key = KeyGetOneOf(keys, "");

    ScrDestroyWindow(w);
    ScrPopCursor();
    return key;
}

KeyCode ScrPrompt(const char* title, const char* footer, const char* keys, const char* text) {
    return ScrPromptBox(title, footer, keys, 0, 0, JustLeft, AttrNormal, text);
}
