// The technology editor: marks and unmarks the advances one race knows.
//
// A full-screen layout of two double-line frames with three compartments
// each, one list window per technology field.  The editor changes only the
// known flags of the image; the caller repaints the whole screen after
// it returns, so its windows keep no saved cells.
#include <cstring>
#include <string>

#include "editors/editors.h"
#include "editors/keytable.h"
#include "lib/Scr1/scr1.h"
#include "savegame/techcat.h"

namespace {

constexpr uint16_t kPaneWidth = 25;
constexpr uint16_t kNameWidth = 24;

struct TechState;

// What a pane's pUser points at: the editor whose image and race the line
// painter shows, and the field the pane lists.
struct Pane {
    const TechState* editor;
    uint16_t field;
};

// What the editor's loop works on: the image and race, the six panes and
// the focused one.  The focused pane shows its bar; the others remember
// theirs.
struct TechState {
    Session* session = nullptr;
    SaveGame* game = nullptr;
    uint16_t race = 0;
    Window* panes[TechFieldCount] = {};
    Pane users[TechFieldCount] = {};
    int32_t remembered[TechFieldCount] = {};
    uint16_t focus = 0;
};

// A frame line: corner, three groups of 25 fill characters parted by the
// separator, corner.
std::string FrameLine(char left, char fill, char sep, char right) {
    std::string s(1, left);
    for (int g = 0; g < 3; ++g) {
        s.append(kPaneWidth, fill);
        s.push_back(g < 2 ? sep : right);
    }
    return s;
}

void DrawFrame(uint16_t top, uint16_t height) {
    ScrWriteText(nullptr, top, 0, JustLeft, AttrNormal,
                 FrameLine('\xC9', '\xCD', '\xCB', '\xBB').c_str());
    const std::string middle = FrameLine('\xBA', ' ', '\xBA', '\xBA');
    for (uint16_t i = 1; i + 1 < height; ++i)
        ScrWriteText(nullptr, uint16_t(top + i), 0, JustLeft, AttrNormal, middle.c_str());
    ScrWriteText(nullptr, uint16_t(top + height - 1), 0, JustLeft, AttrNormal,
                 FrameLine('\xC8', '\xCD', '\xCA', '\xBC').c_str());
}

// Paints line `item` of a field's list: "*" for a known advance, the name
// cut to 24 characters, the bar on the selected line.
uint16_t TechLinePainter(Window* w, uint32_t item, uint16_t row) {
    const Pane* pane = static_cast<const Pane*>(w->pUser);
    const TechEntry* entries = pane ? TechCatalogue[pane->field].pEntries : nullptr;
    // A field's list is its entries, which a 16-bit count numbers.
    const bool inList = entries && item < w->uItemCount;
    const bool known =
        inList && TechIsKnown(*pane->editor->game, pane->editor->race, pane->field, uint16_t(item));
    uint16_t type = known ? AttrHigh : AttrNormal;
    if (inList && int64_t(item) == w->iSelected) type = known ? AttrSelectHigh : AttrSelect;
    ScrWriteRepeated(w, row, 0, JustLeft, type, ' ', kPaneWidth);
    if (!inList) return 0;
    ScrWriteText(w, row, 0, JustLeft, type, known ? "*" : " ");
    ScrWriteTextN(w, row, 1, JustLeft, type, entries[item].pszName, kNameWidth);
    return 1;
}

// The number of entries of a field: its list ends at the first entry
// without a name.
uint16_t FieldLength(const TechField& field) {
    uint16_t n = 0;
    while (field.pEntries && field.pEntries[n].pszName) ++n;
    return n;
}

// Whether a pane has a selected entry.
bool HasSelection(const Window* w) {
    return w->pUser && w->iSelected >= 0 && w->iSelected < int64_t(w->uItemCount);
}

// The screen around the panes: the two frames, the title and the status
// line with the race's name.
void DrawScreen(const uint16_t tops[2], int h, uint16_t race, const char* raceName) {
    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    DrawFrame(tops[0], uint16_t(h));
    DrawFrame(tops[1], uint16_t(h));
    ScrWriteText(nullptr, 0, 0, JustClientCenter, AttrNormal, "--Korvane Technology Editor--");
    const uint16_t last = uint16_t(ScrGetVideo()->uRows - 1);
    ScrWriteText(nullptr, last, 3, JustLeft, AttrNormal, "Player: ");
    ScrWriteText(nullptr, last, 10, JustLeft, uint16_t(OwnerAttr(race, false) << 8) | 0xFF,
                 raceName);
    ScrWriteText(nullptr, last, 20, JustLeft, AttrNormal,
                 "\\@01<Arrows>\\@00-Move \\@01<Spc>\\@00-Toggle \\@01<Enter>\\@00-Done "
                 "\\@01<+><-><G>\\@00");
}

// One borderless list window per field, each under its field's name.
void OpenPanes(TechState& s, const uint16_t tops[2], int h) {
    ScrSetAutoClear(0);
    for (uint16_t i = 0; i < TechFieldCount; ++i) {
        const uint16_t top = tops[i / 3];
        const uint16_t col = uint16_t(26 * (i % 3));
        ScrWriteText(nullptr, uint16_t(top - 1), uint16_t(col + 2), JustLeft, AttrNormal,
                     TechCatalogue[i].pszName);
        Window* w = ScrCreateWindow(uint16_t(top + 1), uint16_t(col + 1), uint16_t(h - 2),
                                    kPaneWidth, TechLinePainter);
        ScrFreeSaved(w);
        w->bBorder = 0;
        w->bShadow = 0;
        w->uClientRow = w->uRow;
        w->uClientCol = w->uCol;
        w->uClientHeight = w->uHeight;
        w->uClientWidth = w->uWidth;
        ScrClearWindow(w, ' ', AttrNormal, 1);
        s.users[i] = {&s, i};
        w->pUser = &s.users[i];
        w->uItemCount = FieldLength(TechCatalogue[i]);
        ScrPaintItem(w, PaintAllClear);
        s.panes[i] = w;
    }
    ScrSetAutoClear(1);
}

void MoveFocus(TechState& s, uint16_t to) {
    Window* from = s.panes[s.focus];
    s.remembered[s.focus] = from->iSelected;
    from->iSelected = -1;
    ScrPaintItem(from, s.remembered[s.focus]);
    s.focus = to;
    s.panes[s.focus]->iSelected = s.remembered[s.focus];
    ScrPaintItem(s.panes[s.focus], s.remembered[s.focus]);
}

// A click on an advance focuses its pane and selects it; the wheel moves
// the bar of the focused pane.
KeyOutcome Click(TechState& s, KeyCode) {
    MouseEvent ev{};
    if (!KeyMouseEvent(&ev)) return KeyOutcome::Stay;
    if (ev.kind == MouseWheelUp || ev.kind == MouseWheelDown) {
        ScrListMouse(s.panes[s.focus], ev);
        return KeyOutcome::Stay;
    }
    for (uint16_t i = 0; i < TechFieldCount; ++i) {
        Window* pane = s.panes[i];
        uint16_t row = 0;
        if (!PressOn(ev, pane, &row, nullptr) || uint32_t(pane->uTop) + row >= pane->uItemCount)
            continue;
        if (i != s.focus) MoveFocus(s, i);
        ScrSelectItem(pane, int32_t(pane->uTop + row), 1);
        break;
    }
    return KeyOutcome::Stay;
}

KeyOutcome Done(TechState&, KeyCode) { return KeyOutcome::Leave; }

KeyOutcome NextPane(TechState& s, KeyCode) {
    MoveFocus(s, uint16_t((s.focus + 1) % TechFieldCount));
    return KeyOutcome::Stay;
}

KeyOutcome PreviousPane(TechState& s, KeyCode) {
    MoveFocus(s, uint16_t((s.focus + TechFieldCount - 1) % TechFieldCount));
    return KeyOutcome::Stay;
}

// Space: the selected advance known or not, then the bar one line down.
KeyOutcome Toggle(TechState& s, KeyCode) {
    Window* w = s.panes[s.focus];
    if (!HasSelection(w)) {
        ScrBeep(0);
        return KeyOutcome::Stay;
    }
    const uint16_t e = uint16_t(w->iSelected);
    SetTechKnown(*s.game, s.race, s.focus, e, !TechIsKnown(*s.game, s.race, s.focus, e));
    ScrPaintItem(w, w->iSelected);
    ScrListKey(w, KeyDown);
    return KeyOutcome::Stay;
}

// Plus: every advance of the field up to the selected one known.
KeyOutcome KnowUpTo(TechState& s, KeyCode) {
    Window* w = s.panes[s.focus];
    if (!HasSelection(w)) {
        ScrBeep(0);
        return KeyOutcome::Stay;
    }
    for (int i = 0; i <= w->iSelected; ++i) SetTechKnown(*s.game, s.race, s.focus, uint16_t(i), true);
    ScrPaintItem(w, PaintAll);
    return KeyOutcome::Stay;
}

// Minus: every advance of the field from the selected one on unknown.
KeyOutcome ForgetFrom(TechState& s, KeyCode) {
    Window* w = s.panes[s.focus];
    if (!HasSelection(w)) {
        ScrBeep(0);
        return KeyOutcome::Stay;
    }
    for (int64_t i = w->iSelected; i < int64_t(w->uItemCount); ++i)
        SetTechKnown(*s.game, s.race, s.focus, uint16_t(i), false);
    ScrPaintItem(w, PaintAll);
    return KeyOutcome::Stay;
}

KeyOutcome EvenUp(TechState& s, KeyCode) {
    TechEvenUp(s.game, s.race);
    return KeyOutcome::Stay;
}

KeyOutcome Races(TechState& s, KeyCode) {
    RacesEdit(*s.session, s.race);
    return KeyOutcome::Stay;
}

// Any other key moves the focused pane's bar, or is refused.
KeyOutcome ListKey(TechState& s, KeyCode key) {
    if (!ScrListKey(s.panes[s.focus], key)) ScrBeep(0);
    return KeyOutcome::Stay;
}

constexpr KeyBinding<TechState> kTechKeys[] = {
    {KeyMouse, Click},    {KeyEnter, Done},       {KeyEsc, Done},
    {KeyTab, NextPane},   {KeyRight, NextPane},   {KeyLeft, PreviousPane},
    {KeySpace, Toggle},   {KeyPlus, KnowUpTo},    {KeyMinus, ForgetFrom},
    {'G', EvenUp},        {KeyAltR, Races},
};

}  // namespace

void TechEdit(Session& session, uint16_t race, const char* raceName, uint16_t field, uint16_t entry) {
    SaveGame* game = session.Game();
    if (!game || race >= TechRaceCount) {
        ScrBeep(0);
        return;
    }
    const uint16_t rows = ScrGetVideo()->uRows;
    const int h = (int(rows) - 5) / 2 - 1;
    if (h < 3) {
        // The two frames and their lists need 13 lines.
        ScrMessageBox("[Error]", "The screen is too small", "for the technology editor (13 lines)");
        return;
    }
    TechState s;
    s.session = &session;
    s.game = game;
    s.race = race;
    const uint16_t tops[2] = {3, uint16_t(h + 5)};
    DrawScreen(tops, h, race, raceName);
    OpenPanes(s, tops, h);

    s.focus = field < TechFieldCount ? field : 0;
    Window* focused = s.panes[s.focus];
    const int32_t first = entry < focused->uItemCount ? int32_t(entry) : 0;
    focused->iSelected = first;
    ScrEnsureVisible(focused, first);
    ScrPaintItem(focused, PaintAll);

    while (RunKey(kTechKeys, s, KeyGetMouse(true), ListKey) == KeyOutcome::Stay) {
    }

    for (uint16_t i = 0; i < TechFieldCount; ++i) ScrDestroyWindow(s.panes[i]);
}

void TechEvenUp(SaveGame* game, uint16_t race) {
    if (!game || race >= TechRaceCount) return;
    KeyCode answer = ScrPromptBox("[Even up Technology]", "[press 'Y' or 'N']", "YN\r\x1b", 0, 0,
                                  JustClientCenter, AttrHigh,
                                  "Do you want to make this technoloty profile global to all races?");
    if (answer != 'Y') return;
    for (uint16_t f = 0; f < TechFieldCount; ++f) {
        const uint16_t count = FieldLength(TechCatalogue[f]);
        for (uint16_t i = 0; i < count; ++i) {
            const bool value = TechIsKnown(*game, race, f, i);
            for (uint16_t r = 0; r < TechRaceCount; ++r) SetTechKnown(*game, r, f, i, value);
        }
    }
}
