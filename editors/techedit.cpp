// The technology editor: marks and unmarks the advances one race knows.
//
// A full-screen layout of two double-line frames with three compartments
// each, one list window per technology field.  The editor changes only the
// known flags of the image; the caller repaints the whole screen after
// it returns, so its windows keep no saved cells.
#include <cstring>
#include <string>

#include "editors/editors.h"
#include "lib/Scr1/scr1.h"
#include "savegame/techcat.h"

namespace {

constexpr uint16_t kPaneWidth = 25;
constexpr uint16_t kNameWidth = 24;

// The image and race whose flags the line painter shows, for one TechEdit call.
const SaveGame* g_game = nullptr;
uint16_t g_race = 0;

// The field a pane lists (its pUser is the field's catalogue entry).
uint16_t PaneField(const Window* w) {
    return static_cast<uint16_t>(static_cast<const TechField*>(w->pUser) - TechCatalogue);
}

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
    const TechEntry* entries = w->pUser ? static_cast<const TechField*>(w->pUser)->pEntries : nullptr;
    // A field's list is its entries, which a 16-bit count numbers.
    const bool inList = entries && item < w->uItemCount;
    const bool known = inList && g_game && TechIsKnown(*g_game, g_race, PaneField(w), uint16_t(item));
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

}  // namespace

void TechEdit(Session& s, uint16_t race, const char* raceName, uint16_t field, uint16_t entry) {
    SaveGame* game = s.Game();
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
    g_game = game;
    g_race = race;

    ScrClearWindow(nullptr, ' ', AttrNormal, 0);
    const uint16_t tops[2] = {3, uint16_t(h + 5)};
    DrawFrame(tops[0], uint16_t(h));
    DrawFrame(tops[1], uint16_t(h));
    ScrWriteText(nullptr, 0, 0, JustClientCenter, AttrNormal, "--Korvane Technology Editor--");
    const uint16_t last = uint16_t(rows - 1);
    ScrWriteText(nullptr, last, 3, JustLeft, AttrNormal, "Player: ");
    ScrWriteText(nullptr, last, 10, JustLeft, uint16_t(OwnerAttr(race, false) << 8) | 0xFF,
                 raceName);
    ScrWriteText(nullptr, last, 20, JustLeft, AttrNormal,
                 "\\@01<Arrows>\\@00-Move \\@01<Spc>\\@00-Toggle \\@01<Enter>\\@00-Done "
                 "\\@01<+><-><G>\\@00");

    Window* panes[TechFieldCount];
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
        w->pUser = const_cast<TechField*>(&TechCatalogue[i]);
        w->uItemCount = FieldLength(TechCatalogue[i]);
        ScrPaintItem(w, PaintAllClear);
        panes[i] = w;
    }
    ScrSetAutoClear(1);

    // The focused pane shows its bar; the others remember theirs.
    int32_t remembered[TechFieldCount] = {};
    uint16_t focus = field < TechFieldCount ? field : 0;
    const int32_t first = entry < panes[focus]->uItemCount ? int32_t(entry) : 0;
    panes[focus]->iSelected = first;
    ScrEnsureVisible(panes[focus], first);
    ScrPaintItem(panes[focus], PaintAll);

    auto moveFocus = [&](uint16_t to) {
        Window* from = panes[focus];
        remembered[focus] = from->iSelected;
        from->iSelected = -1;
        ScrPaintItem(from, remembered[focus]);
        focus = to;
        panes[focus]->iSelected = remembered[focus];
        ScrPaintItem(panes[focus], remembered[focus]);
    };

    for (;;) {
        KeyCode key = KeyGetMouse(true);
        Window* w = panes[focus];
        if (key == KeyMouse) {
            // A click on an advance focuses its pane and selects it; the
            // wheel moves the bar of the focused pane.
            MouseEvent ev{};
            if (!KeyMouseEvent(&ev)) continue;
            if (ev.kind == MouseWheelUp || ev.kind == MouseWheelDown) {
                ScrListMouse(w, ev);
                continue;
            }
            for (uint16_t i = 0; i < TechFieldCount; ++i) {
                uint16_t row = 0;
                if (ev.kind != MousePress || ev.button != 0 ||
                    !ScrClientHit(panes[i], ev.row, ev.col, &row, nullptr) ||
                    uint32_t(panes[i]->uTop) + row >= panes[i]->uItemCount)
                    continue;
                if (i != focus) moveFocus(i);
                ScrSelectItem(panes[i], int32_t(panes[i]->uTop + row), 1);
                break;
            }
            continue;
        }
        if (key == KeyEnter || key == KeyEsc) break;
        if (key == KeyTab || key == KeyRight) {
            moveFocus(uint16_t((focus + 1) % TechFieldCount));
        } else if (key == KeyLeft) {
            moveFocus(uint16_t((focus + TechFieldCount - 1) % TechFieldCount));
        } else if (key == KeySpace) {
            if (!HasSelection(w)) {
                ScrBeep(0);
                continue;
            }
            const uint16_t e = uint16_t(w->iSelected);
            SetTechKnown(*game, race, focus, e, !TechIsKnown(*game, race, focus, e));
            ScrPaintItem(w, w->iSelected);
            ScrListKey(w, KeyDown);
        } else if (key == KeyPlus || key == KeyMinus) {
            if (!HasSelection(w)) {
                ScrBeep(0);
                continue;
            }
            const int32_t sel = w->iSelected;
            if (key == KeyPlus)
                for (int i = 0; i <= sel; ++i) SetTechKnown(*game, race, focus, uint16_t(i), true);
            else
                for (int64_t i = sel; i < int64_t(w->uItemCount); ++i) SetTechKnown(*game, race, focus, uint16_t(i), false);
            ScrPaintItem(w, PaintAll);
        } else if (key == 'G') {
            TechEvenUp(game, race);
        } else if (key == KeyAltR) {
            RacesEdit(s, race);
        } else if (!ScrListKey(w, key)) {
            ScrBeep(0);
        }
    }

    for (uint16_t i = 0; i < TechFieldCount; ++i) ScrDestroyWindow(panes[i]);
    g_game = nullptr;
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
