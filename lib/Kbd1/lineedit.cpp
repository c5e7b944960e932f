// The line editor: one field of fixed width edited in place on the screen.
//
// Owns the key table (bindings of key codes and four pseudo-keys to
// handlers), the exit keys and the upcase option kept between calls, and
// the state of the edit under way.  Characters are written without
// attributes, so the field keeps the colours already on the screen.
#include "lib/Kbd1/kbd1.h"

#include <cstring>

#include "lib/Mem1/mem1.h"
#include "lib/Scr1/scr1.h"
#include "platform/vio.h"

namespace {

struct Binding {
    KeyCode key;
    LineEditHandler handler;
};

Binding* g_keys = nullptr;
uint16_t g_keyCount = 0;

// Exit keys and options, kept from one call to the next.  Null extended
// exit keys mean none.
const char kStartExits[] = "\x1b\r";
char* g_exitChars = nullptr;   // null: kStartExits
char* g_exitScans = nullptr;
bool g_upcase = false;
bool g_mouseExits = false;

// The edit under way.  A hot-key handler may run another edit while one is
// open; each call keeps its own state and points g_ed at it.
struct EditState {
    char* str;
    uint16_t row, col, width, mode;
    char* text;          // width characters and a terminator
    uint16_t len;
    uint16_t pos;
    uint8_t blank[2];    // a space in the attribute of the field's first cell
};
EditState* g_ed = nullptr;

const char* ExitChars() { return g_exitChars ? g_exitChars : kStartExits; }

void Rewrite() { VioWrtCharStr(g_ed->text, g_ed->len, g_ed->row, g_ed->col, 0); }
void BlankField() { VioWrtNCell(g_ed->blank, g_ed->width, g_ed->row, g_ed->col, 0); }

// Opens a place at p and puts c there; the text is cut to the width.
void InsertAt(uint16_t p, char c) {
    EditState& e = *g_ed;
    uint16_t n = e.len < e.width ? uint16_t(e.len + 1) : e.width;
    for (uint16_t i = uint16_t(n - 1); i > p; --i) e.text[i] = e.text[i - 1];
    e.text[p] = c;
    e.len = n;
    e.text[n] = 0;
}

void RemoveAt(uint16_t p) {
    EditState& e = *g_ed;
    std::memmove(e.text + p, e.text + p + 1, size_t(e.len - p));   // with the terminator
    --e.len;
}

// ---- Handlers -------------------------------------------------------------

KeyCode InsertChar(KeyCode key) {
    EditState& e = *g_ed;
    if (e.pos >= e.width || key >= 256) {
        ScrBeep(0);
        return 0;
    }
    char c = char(key);
    if (g_upcase && c >= 'a' && c <= 'z') c = char(c - 32);
    InsertAt(e.pos, c);
    ++e.pos;
    Rewrite();
    return 0;
}

KeyCode StartHook(KeyCode) { return 0; }

KeyCode Accept(KeyCode key) {
    EditState& e = *g_ed;
    std::memcpy(e.str, e.text, size_t(e.len) + 1);
    ScrPopCursor();
    return key;
}

KeyCode Abandon(KeyCode) {
    ScrPopCursor();
    return 0;
}

KeyCode CursorLeft(KeyCode) {
    if (g_ed->pos == 0) ScrBeep(0);
    else --g_ed->pos;
    return 0;
}

KeyCode CursorRight(KeyCode) {
    if (g_ed->pos >= g_ed->len) ScrBeep(0);
    else ++g_ed->pos;
    return 0;
}

KeyCode DeleteChar(KeyCode) {
    EditState& e = *g_ed;
    if (e.pos >= e.len) {
        ScrBeep(0);
        return 0;
    }
    RemoveAt(e.pos);
    BlankField();
    Rewrite();
    return 0;
}

KeyCode InsertBlank(KeyCode) {
    EditState& e = *g_ed;
    if (e.pos >= e.width) {
        ScrBeep(0);
        return 0;
    }
    InsertAt(e.pos, ' ');
    Rewrite();
    return 0;
}

KeyCode CursorHome(KeyCode) {
    g_ed->pos = 0;
    return 0;
}

KeyCode CursorEnd(KeyCode) {
    g_ed->pos = g_ed->len;
    return 0;
}

KeyCode Backspace(KeyCode) {
    EditState& e = *g_ed;
    if (e.pos == 0) {
        ScrBeep(0);
        return 0;
    }
    RemoveAt(uint16_t(e.pos - 1));
    BlankField();
    Rewrite();
    --e.pos;
    return 0;
}

KeyCode EscapeKey(KeyCode) { return 27; }

enum : uint16_t { SlotInsert = 0, SlotStart = 1, SlotAccept = 2, SlotAbandon = 3, SlotFirstKey = 3 };

bool CreateTable() {
    if (g_keys) return true;
    static const Binding kStart[12] = {
        {LineEditInsertKey, InsertChar}, {LineEditStartKey, StartHook},
        {LineEditAcceptKey, Accept},     {LineEditAbandonKey, Abandon},
        {KeyLeft, CursorLeft},           {KeyRight, CursorRight},
        {KeyDel, DeleteChar},            {KeyIns, InsertBlank},
        {KeyHome, CursorHome},           {KeyEnd, CursorEnd},
        {KeyBackspace, Backspace},       {KeyEsc, EscapeKey},
    };
    g_keys = static_cast<Binding*>(MemAlloc(sizeof kStart, "Kbd1", __LINE__));
    if (!g_keys) return false;
    std::memcpy(g_keys, kStart, sizeof kStart);
    g_keyCount = 12;
    return true;
}

LineEditHandler Lookup(KeyCode key) {
    for (uint16_t i = SlotFirstKey; i < g_keyCount; ++i)
        if (g_keys[i].key == key) return g_keys[i].handler;
    return nullptr;
}

bool IsExitKey(KeyCode key) {
    if (key == 0) return false;
    if (key < 256) return std::strchr(ExitChars(), int(key)) != nullptr;
    // Scan code 0 (code page 437's alpha arrives as 0xE0, 0) is in no string;
    // strchr would find it at the terminator.
    if (key > 256 && key < 512 && g_exitScans)
        return std::strchr(g_exitScans, int(key - 256)) != nullptr;
    return false;
}

void SetString(char** slot, const char* value) {
    char* copy = value ? MemStrDup(value, "Kbd1", __LINE__) : nullptr;
    if (*slot) MemFree(*slot, "Kbd1", __LINE__);
    *slot = copy;
}

}  // namespace

KeyCode LineEdit(char* str, uint16_t row, uint16_t col, uint16_t width, uint16_t mode) {
    if (!str || !CreateTable()) return 0;
    EditState e{};
    e.text = static_cast<char*>(MemAlloc(size_t(width) + 1, "Kbd1", __LINE__));
    if (!e.text) return 0;
    EditState* outer = g_ed;
    g_ed = &e;
    e.str = str;
    e.row = row;
    e.col = col;
    e.width = width;
    e.mode = mode;

    ScrPushCursor(1);

    uint8_t cell[2] = {' ', 0x07};
    uint16_t cellLen = 2;
    VioReadCellStr(cell, &cellLen, row, col, 0);
    e.blank[0] = ' ';
    e.blank[1] = cell[1];
    BlankField();
    VioSetCurPos(row, col, 0);

    if (mode == 1 || mode == 2) {
        size_t n = strnlen(str, width);
        e.len = uint16_t(n < width ? n : width);
    } else {
        e.len = 0;
    }
    std::memcpy(e.text, str, e.len);
    e.text[e.len] = 0;
    e.pos = mode == 1 ? 0 : e.len;
    Rewrite();

    g_keys[SlotStart].handler(0);

    KeyCode result;
    for (;;) {
        VioSetCurPos(row, uint16_t(col + e.pos), 0);
        KeyCode key;
        if (e.mode > 2) key = e.mode;
        else key = g_mouseExits ? KeyGetMouse(false) : KeyGet(false);
        e.mode = 0;
        if (key == KeyMouse) {
            // A click elsewhere ends the edit as an exit key does; other
            // mouse events are no input for the field.
            MouseEvent ev{};
            if (!KeyMouseEvent(&ev) || ev.kind != MousePress || ev.button != 0) continue;
            result = g_keys[SlotAccept].handler(key);
            break;
        }

        LineEditHandler handler = Lookup(key);
        if (!handler) {
            if (IsExitKey(key)) {
                result = g_keys[SlotAccept].handler(key);
                break;
            }
            handler = g_keys[SlotInsert].handler;
        }
        KeyCode r = handler(key);
        if (r == 0) continue;
        if (r == 27) result = g_keys[SlotAbandon].handler(key);
        else result = g_keys[SlotAccept].handler(key);
        break;
    }

    g_ed = outer;
    MemFree(e.text, "Kbd1", __LINE__);
    return result;
}

void LineEditSetKeys(const char* exitChars, const char* exitScans, uint16_t upcase) {
    if (!exitChars && exitScans && upcase >= 2) {
        SetString(&g_exitChars, nullptr);
        SetString(&g_exitScans, nullptr);
        g_upcase = false;
    }
    if (exitChars) SetString(&g_exitChars, exitChars);
    if (exitScans) SetString(&g_exitScans, exitScans);
    if (upcase < 2) g_upcase = upcase != 0;
}

void LineEditSetMouseExit(bool on) { g_mouseExits = on; }

uint16_t LineEditAddKey(KeyCode key, LineEditHandler handler) {
    if (!CreateTable()) return 0;
    for (uint16_t i = 0; i < g_keyCount; ++i)
        if (g_keys[i].key == key) return 0;
    Binding* grown = static_cast<Binding*>(
        MemRealloc(g_keys, sizeof(Binding) * (g_keyCount + 1u), "Kbd1", __LINE__));
    if (!grown) return 0;
    g_keys = grown;
    g_keys[g_keyCount].key = key;
    g_keys[g_keyCount].handler = handler;
    ++g_keyCount;
    return 1;
}
