// The screen library: video mode and output primitives, windows, text with
// attribute escapes, message and prompt boxes, selection lists.
//
// Coordinates are screen rows and columns from 0 at the top left, or client
// coordinates of a window; a null window means the whole screen.
#pragma once
#include <cstdint>

#include "lib/Kbd0/kbd0.h"
#include "platform/vio.h"

// ---- Video mode and output primitives -------------------------------------

struct VideoState {
    uint16_t uRows;
    uint16_t uCols;
    uint16_t uOrigRows;
    uint16_t uOrigCols;
    uint16_t bColor;
    uint8_t* pBuffer;       // the physical screen buffer, or null
    uint16_t bModeSet;
    uint16_t bDirect;
    VIOCURSORINFO CursorInfo;
};

// The five output slots that every drawing operation goes through.  The
// cell-string slots count bytes, the character slots characters,
// OutWrtNCell cells.
struct ScreenOutputOps {
    uint16_t (*OutReadCellStr)(uint16_t row, uint16_t col, uint16_t* len, uint8_t* buf);
    uint16_t (*OutWrtCellStr)(uint16_t len, uint16_t row, uint16_t col, const uint8_t* cells);
    uint16_t (*OutWrtCharStr)(uint16_t count, uint16_t row, uint16_t col, const char* chars);
    uint16_t (*OutWrtCharStrAtt)(uint16_t count, uint16_t row, uint16_t col, const char* chars,
                                 const uint8_t* attr);
    uint16_t (*OutWrtNCell)(uint16_t count, uint16_t row, uint16_t col, const uint8_t* cell);
};
extern ScreenOutputOps ScreenOutput;

VideoState* ScrInit();
VideoState* ScrGetVideo();
uint16_t ScrIsColor();
uint16_t ScrSetMode(uint16_t rows, uint16_t cols);
void ScrRestoreMode();
// The mode follows the display's size (a terminal resized), on a colour or
// a monochrome screen alike; the mode found at start stays the one that
// ScrRestoreMode restores.  1 when the screen now has that size.
uint16_t ScrFitMode(uint16_t rows, uint16_t cols);
void ScrShowCursor(uint16_t visible);
void ScrPushCursor(uint16_t visible);
void ScrPopCursor();
uint16_t ScrSelectOutput(uint16_t method);
uint16_t ScrBeep(uint16_t kind);

// ---- Attribute types, colours, justification ------------------------------

enum : uint16_t {
    AttrNormal = 0,
    AttrHigh = 1,
    AttrSelect = 2,
    AttrSelectHigh = 3,
    AttrBorder = 4,
    AttrTitle = 5,
};
// A type of 256 or more is a literal attribute: the attribute is type / 256.

enum : uint16_t {
    JustLeft = 0,
    JustRight = 1,
    JustCenter = 2,
    JustClientCenter = 3,
    JustClientMiddle = 4,
    JustClientBoth = 5,
};

struct ColorSet {
    uint8_t b[4];
};
extern ColorSet ScrColors;   // the global colour set

// ---- Windows ---------------------------------------------------------------

struct Window;
// Draws list item `item` from client row `row`; non-zero when it drew.
using ScrPaintFn = uint16_t (*)(Window* w, uint32_t item, uint16_t row);

// The most items a list can hold: every index fits the signed selection.
constexpr uint32_t ScrMostItems = 0x80000000u;

struct Window {
    uint16_t uRow;
    uint16_t uCol;
    uint16_t uHeight;
    uint16_t uWidth;
    uint16_t uClientRow;
    uint16_t uClientCol;
    uint16_t uClientHeight;
    uint16_t uClientWidth;
    ColorSet cColors;
    uint8_t bBorder;
    uint8_t bShadow;
    uint8_t cShadowChar;
    uint8_t cShadowAttr;
    uint8_t* pSaved;
    const char* pszTitle;
    const char* pszFooter;
    char* pszFrame;
    const char* const* ppszItems;
    void* pUser;
    uint32_t uTop;
    int32_t iSelected;      // -1 for none
    uint32_t uItemCount;    // at most ScrMostItems
    uint16_t uLinesPerItem;
    ScrPaintFn pfnPaint;
    uint16_t bThumb;
};

// Seven frame characters: corners TL, TR, BL, BR, horizontal, vertical, thumb.
extern char ScrFrameChars[8];

// Null when there is no memory for the record.  Without memory for the saved
// cells the window works but restores nothing when destroyed.
Window* ScrCreateWindow(uint16_t row, uint16_t col, uint16_t height, uint16_t width, ScrPaintFn paint);
// The same for a window that is never destroyed: nothing under it is saved.
Window* ScrCreateLasting(uint16_t row, uint16_t col, uint16_t height, uint16_t width, ScrPaintFn paint);
Window* ScrCreateCentered(uint16_t height, uint16_t width, ScrPaintFn paint);
Window* ScrDestroyWindow(Window* w);
void ScrClearWindow(Window* w, char ch, uint16_t attrType, uint16_t whole);
void ScrDrawFrame(Window* w);
void ScrDrawShadow(Window* w);
void ScrDrawThumb(Window* w, uint32_t index, uint16_t on);
// Draws nothing when height or width is below 2.
void ScrDrawBox(uint16_t row, uint16_t col, uint16_t height, uint16_t width, const char* frame,
                uint8_t attr);
uint8_t* ScrSaveRect(uint16_t row, uint16_t col, uint16_t height, uint16_t width);
uint16_t ScrRestoreRect(Window* w, uint16_t shadow);
void ScrFreeSaved(Window* w);
void ScrSwapSaved(Window* w, uint16_t shadow);
uint16_t ScrMoveWindow(Window* w, uint16_t row, uint16_t col);
void ScrSetAutoClear(uint16_t flag);
uint16_t ScrSetFrameChars(Window* w, const char* chars);
void ScrSetCursor(Window* w, uint16_t row, uint16_t col);
void ScrGetCursor(Window* w, uint16_t* row, uint16_t* col);
void ScrWinToScreen(Window* w, uint16_t* row, uint16_t* col);
void ScrScreenToWin(Window* w, uint16_t* row, uint16_t* col);
void ScrClientToScreen(Window* w, uint16_t* row, uint16_t* col);
void ScrScreenToClient(Window* w, uint16_t* row, uint16_t* col);

// ---- Text ------------------------------------------------------------------

// Makes ScrWriteWrapped count rows without drawing.
extern Window* const ScrMeasureOnly;

uint8_t ScrAttr(Window* w, uint16_t attrType);
// Lengths are in characters, escapes included.
unsigned ScrWriteText(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                      const char* text);
unsigned ScrWriteTextN(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                       const char* text, unsigned n);
unsigned ScrWriteRepeated(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                          char ch, unsigned count);
// The most characters one call of the text writers draws.
constexpr unsigned ScrLineLimit = 131;
// Like ScrWriteText over at most n characters, with no attribute escapes:
// for text that comes from a file or a directory, drawn as it stands.
unsigned ScrWritePlain(Window* w, uint16_t row, uint16_t col, uint16_t just, uint16_t attrType,
                       const char* text, unsigned n);
// A width of 0 draws nothing and counts 0 rows; a count past 65535 gives 65535.
uint16_t ScrWriteWrapped(Window* w, uint16_t row, uint16_t col, uint16_t maxRows, uint16_t width,
                         uint16_t just, uint16_t attrType, const char* text);
uint16_t ScrSetColor(Window* w, int index, uint8_t low, uint8_t high);
uint16_t ScrGetColor(Window* w, int index, uint8_t* low, uint8_t* high);

// ---- Message and prompt boxes ----------------------------------------------

uint16_t ScrMessageBox(const char* title, const char* line1, const char* line2);
// The same with the second line drawn as it stands (a file name, say).
uint16_t ScrMessageBoxPlain(const char* title, const char* line1, const char* line2);
KeyCode ScrPromptBox(const char* title, const char* footer, const char* keys, uint16_t rows,
                     uint16_t width, uint16_t just, uint16_t attrType, const char* text);
KeyCode ScrPrompt(const char* title, const char* footer, const char* keys, const char* text);

// ---- Selection lists -------------------------------------------------------

enum : int32_t {
    PaintAllClear = -1,
    PaintAll = -2,
};

uint16_t ScrDefaultPaint(Window* w, uint32_t item, uint16_t row);
// An item, or PaintAllClear / PaintAll.
uint16_t ScrPaintItem(Window* w, int32_t item);
uint16_t ScrSelectItem(Window* w, int32_t item, uint16_t show);
uint16_t ScrEnsureVisible(Window* w, int32_t item);
uint16_t ScrScrollTo(Window* w, uint32_t top);
void ScrScrollList(Window* w, uint32_t n, uint16_t forward);
uint16_t ScrFitListEnd(Window* w);
uint16_t ScrListKey(Window* w, KeyCode key);
// A mouse event on a list: 0 not on an item, 1 an item selected by a click
// (or the selection moved three items by the wheel), 2 an item double-clicked.
uint16_t ScrListMouse(Window* w, const MouseEvent& ev);
// The client position of a screen cell: false outside the client area.
bool ScrClientHit(const Window* w, uint16_t screenRow, uint16_t screenCol, uint16_t* row,
                  uint16_t* col);
// items: texts ended by a null entry.
uint16_t PopupChoice(uint16_t row, uint16_t col, uint16_t* value, const char* const* items, int step);
