// The windows of lines over the main screen: drawing, keys, and the way to
// the technology editor they share.
#include "app/textlist.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editors/editors.h"
#include "grid/grid.h"
#include "platform/cp437.h"

namespace {

// Draws one line of the list for the window code. An item past the end, or a window whose pUser is
// not set yet, draws nothing and returns 0.
uint16_t PaintLine(Window* w, uint32_t item, uint16_t row) {
    const TextList* lines = static_cast<const TextList*>(w->pUser);
    if (!lines || item >= lines->text.size()) return 0;
    const uint16_t type = int64_t(item) == w->iSelected ? AttrSelect : AttrNormal;
    const std::string& t = lines->text[item];
    const unsigned took = ScrWritePlain(w, row, 0, JustLeft, type, t.c_str(), w->uClientWidth);
    // The rest of the row is filled in the same attribute, so the selection bar spans the full
    // client width.
    if (took < w->uClientWidth)
        ScrWriteRepeated(w, row, uint16_t(took), JustLeft, type, ' ', w->uClientWidth - took);
    return 1;
}

}  // namespace

// Decodes UTF-8 by hand, one character a turn: the bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, which is
// then looked up in code page 437.
std::string ScreenText(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // The length test comes first, so a sequence cut off by the end of the string is never
        // read past it.
        bool ok = !(c >= 0x80 && c < 0xC0) && i + len <= utf8.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(utf8[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        const int b = ok ? Cp437FromUnicode(cp) : -1;
        // A result of 0 also becomes '?': a zero byte would end the line early where PaintLine
        // passes it as a C string.
        out += b > 0 ? char(b) : '?';
        // A malformed sequence skips one byte only, so decoding picks up again at the next valid
        // lead byte.
        i += ok ? len : 1;
    }
    return out;
}

// The window keeps pointers to the lines, title and footer, so all three must outlive it.
Window* OpenTextList(TextList& lines, const char* title, const char* footer) {
    const VideoState* v = ScrGetVideo();
    size_t longest = std::max(std::strlen(footer), std::strlen(title));
    for (const std::string& t : lines.text) longest = std::max(longest, t.size());
    const uint16_t width = uint16_t(std::min<size_t>(longest + 4, v->uCols > 4 ? v->uCols - 4 : v->uCols));
    // On 25 rows the height stops at 19: 30 lines want 32, get 19, and the thumb is turned on
    // below.
    const uint16_t height = uint16_t(std::min<size_t>(lines.text.size() + 2, v->uRows > 6 ? v->uRows - 6 : v->uRows));
    if (width < 12 || height < 3) return nullptr;
    Window* w = ScrCreateCentered(height, width, PaintLine);
    if (!w) return nullptr;
    w->pszTitle = title;
    w->pszFooter = footer;
    w->pUser = &lines;
    w->uItemCount = uint32_t(lines.text.size());
    w->iSelected = 0;
    w->bThumb = lines.text.size() + 2 > height;
    if (w->uClientWidth >= 2) {
        w->uClientCol = uint16_t(w->uClientCol + 1);
        w->uClientWidth = uint16_t(w->uClientWidth - 2);
    }
    ScrDrawFrame(w);
    ScrPaintItem(w, PaintAllClear);
    return w;
}

int RunTextList(Window* w, const char* extra, KeyCode* key) {
    for (;;) {
        KeyCode k = KeyGetMouse(true);
        if (k == KeyMouse) {
            MouseEvent ev{};
            if (!KeyMouseEvent(&ev) || ScrListMouse(w, ev) != 2) continue;
            k = KeyEnter;
        }
        if (k == KeyEsc) return -1;
        // The key is compared in upper case but handed back as typed.
        if (k == KeyEnter || (k < 128 && std::strchr(extra, std::toupper(k)))) {
            if (key) *key = k;
            return w->iSelected;
        }
        if (!ScrListKey(w, k)) ScrBeep(0);
    }
}

void RedrawMainScreen(Session& s) {
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    RedrawBars(s);
    RepaintAll(s);
}

// Both tests come before the cursor moves or a step opens, so a false return changes nothing.
bool OpenDesign(Session& s, int race, int design) {
    const int column = ColumnOfField(s, FieldFleetShips, race, design);
    if (column < 0 || !GridHasRows(s)) return false;
    GoToCell(s, uint16_t(s.grid.window->iSelected), uint16_t(column));
    GridStepBegin(s, "design " + ColumnName(&s.grid.columns[column]));
    ShipEdit(s, &s.grid.columns[column]);
    GridStepEnd(s);
    return true;
}

void OpenTechnologies(Session& s, int race, int field, int id) {
    const SaveGame* game = s.Game();
    if (!game || !GridHasRows(s) || game->uLayout != LayoutNew || race < 0 || race >= game->uRaceCount) {
        ScrBeep(0);
        return;
    }
    // A field out of range falls back to field 0, and an id without an entry to the first entry.
    const uint16_t k = uint16_t(field >= 0 && field < TechFieldCount ? field : 0);
    const int entry = id >= 0 ? TechEntryIndex(k, id) : 0;
    GridStepBegin(s, std::string("technology of ") + EnumOwner[race]);
    TechEdit(s, uint16_t(race), EnumOwner[race], k, uint16_t(entry > 0 ? entry : 0));
    GridStepEnd(s);
    RedrawMainScreen(s);
}
