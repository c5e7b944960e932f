// The races window: one row per race of the open file (release 1.2/1.3)
// with its leader's name, its colour where the screen has room, planets,
// population, factories, designs and treasury.  The leader's name is edited
// in place like a planet name and the treasury like a number cell; every
// other figure is counted from the image and only shown.
//
// Left and Right choose the field, a click chooses a race and a field, a
// double click edits it.  The window saves and restores the cells it
// covers, so it can open over the grid or over the technology editor.  It
// changes nothing but the leaders' names and the treasuries in the race
// blocks.
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/editors.h"
#include "lib/Kbd1/kbd1.h"
#include "lib/Scr1/scr1.h"

namespace {

constexpr uint16_t kLeaderCol = 9;        // client column of the leader's name
constexpr uint16_t kLeaderWidth = LeaderNameBytes - 1;
constexpr uint16_t kTreasuryWidth = 10;   // 4294967295 has ten digits
constexpr uint32_t kTreasuryMax = 0xFFFFFFFFu;
// The colour column takes this much more width, shown where the screen has it.
constexpr uint16_t kColourWidth = 8;
constexpr uint16_t kNarrowWidth = 75;     // the window without the colour column

// The colour names of the grid's race colours (foreground 15 - race).
const char* const kColourNames[7] = {"White", "Yellow", "Magenta", "Red", "Cyan", "Green", "Blue"};

enum RaceCell : uint16_t { CellTreasury = 0, CellLeader = 1 };

struct Layout {
    bool colour;
    uint16_t width;         // the window, frame included
    uint16_t treasuryCol;   // client column of the treasury field
};

Layout LayoutFor(uint16_t screenCols) {
    const bool colour = screenCols >= kNarrowWidth + kColourWidth;
    const uint16_t extra = colour ? kColourWidth : 0;
    return {colour, uint16_t(kNarrowWidth + extra), uint16_t(61 + extra)};
}

struct RaceFigures {
    unsigned planets = 0;
    uint32_t population = 0, factories = 0;
};

RaceFigures Count(const SaveGame* game, uint16_t race) {
    RaceFigures f;
    for (const PlanetRecord& p : game->planets) {
        if (PlanetWord(p, PlOwner) != race) continue;
        ++f.planets;
        f.population += PlanetWord(p, PlPopulation);
        f.factories += PlanetWord(p, PlFactories);
    }
    return f;
}

uint16_t Attr(uint16_t race, bool active) { return uint16_t(OwnerAttr(race, active) << 8 | 0xFF); }

// The leader's name as the file holds it, up to its NUL.
std::string LeaderName(const RaceBlock& b) {
    return b.bLeaderRead ? std::string(reinterpret_cast<const char*>(b.leader), strnlen(reinterpret_cast<const char*>(b.leader), kLeaderWidth))
                         : std::string();
}

void PaintRace(Window* w, const Layout& l, const SaveGame* game, uint16_t race, bool selected, uint16_t field) {
    const uint16_t row = uint16_t(race + 1);
    const uint16_t attr = Attr(race, false);
    ScrWriteRepeated(w, row, 0, JustLeft, attr, ' ', w->uClientWidth);
    const RaceFigures f = Count(game, race);
    const RaceBlock& b = game->races[race];
    char line[80];
    std::snprintf(line, sizeof line, " %-7s", EnumOwner[race]);
    ScrWriteText(w, row, 0, JustLeft, attr, line);
    std::snprintf(line, sizeof line, "%s%7u %10lu %9lu %7u",
                  l.colour ? (std::string(kColourNames[race < 7 ? race : 6]) + "        ").substr(0, kColourWidth).c_str() : "",
                  f.planets, static_cast<unsigned long>(f.population), static_cast<unsigned long>(f.factories),
                  unsigned(b.uDesignCount));
    ScrWriteText(w, row, uint16_t(kLeaderCol + kLeaderWidth + 1), JustLeft, attr, line);
    // The leader's name and the treasury, the chosen one in the active
    // colours on the selected row.  The name is the file's text: drawn plain.
    const uint16_t leaderAttr = Attr(race, selected && field == CellLeader);
    ScrWriteRepeated(w, row, kLeaderCol, JustLeft, leaderAttr, ' ', kLeaderWidth);
    if (b.bLeaderRead) {
        const std::string name = LeaderName(b);
        ScrWritePlain(w, row, kLeaderCol, JustLeft, leaderAttr, name.c_str(), kLeaderWidth);
    } else {
        ScrWriteText(w, row, kLeaderCol, JustLeft, leaderAttr, "-");   // not in the file
    }
    const uint16_t cell = Attr(race, selected && field == CellTreasury);
    ScrWriteRepeated(w, row, l.treasuryCol, JustLeft, cell, ' ', kTreasuryWidth + 1);
    char money[16];
    if (b.bTreasuryRead)
        std::snprintf(money, sizeof money, "%10lu", static_cast<unsigned long>(b.uTreasury));
    else
        std::snprintf(money, sizeof money, "%10s", "-");   // not in the file
    ScrWriteText(w, row, l.treasuryCol, JustLeft, cell, money);
}

// The frame and its title: the current race and its leader where the window
// has room, drawn as the file holds the name.
void DrawTitle(Window* w, const SaveGame* game, uint16_t race) {
    ScrDrawFrame(w);
    const std::string leader = LeaderName(game->races[race]);
    if (leader.empty()) return;
    const std::string title = std::string("[Races - ") + EnumOwner[race] + ": " + leader + "]";
    if (title.size() + 4 > w->uWidth) return;
    const uint16_t attr = uint16_t(ScrAttr(w, AttrTitle) * 256);
    ScrWritePlain(nullptr, w->uRow, uint16_t(w->uCol + w->uWidth / 2), JustCenter, attr, title.c_str(),
                  unsigned(title.size()));
}

// Edits the treasury in place; mode 1 shows the current number, a digit's
// key code starts a fresh number with that digit.  Esc keeps the value.
void EditTreasury(Window* w, const Layout& l, RaceBlock& b, uint16_t race, uint16_t mode) {
    char buf[kTreasuryWidth + 1];
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(b.uTreasury));
    uint16_t row = uint16_t(race + 1), col = l.treasuryCol;
    ScrClientToScreen(w, &row, &col);
    // Left-aligned while it is edited, like a number cell.
    ScrWriteRepeated(w, uint16_t(race + 1), l.treasuryCol, JustLeft, Attr(race, true), ' ', kTreasuryWidth);
    LineEditSetKeys(nullptr, "HP", 2);
    if (LineEdit(buf, row, col, kTreasuryWidth, mode) == 0) return;
    bool clamped = false;
    b.uTreasury = ParseNumber(buf, kTreasuryMax, &clamped);
    if (clamped) ScrBeep(0);
}

// Edits the leader's name in place, as a planet name is edited: Esc, or
// Enter on the name as it was, leaves all 15 bytes as they were.
void EditLeader(Window* w, RaceBlock& b, uint16_t race) {
    char buf[kLeaderWidth + 1];
    const std::string name = LeaderName(b);
    std::memcpy(buf, name.data(), name.size());
    buf[name.size()] = '\0';
    const std::string before = buf;
    uint16_t row = uint16_t(race + 1), col = kLeaderCol;
    ScrClientToScreen(w, &row, &col);
    LineEditSetKeys(nullptr, "HP", 2);
    if (LineEdit(buf, row, col, kLeaderWidth, 1) == 0) return;
    if (before == buf) return;
    std::memset(b.leader, 0, sizeof b.leader);
    std::memcpy(b.leader, buf, std::strlen(buf));
}

bool IsEditKey(KeyCode key) { return key == KeyEnter || key == KeyDel || key == KeyAltMinus; }

}  // namespace

void RacesEdit(Session& s, uint16_t race) {
    SaveGame* game = s.Game();
    if (!game || game->uLayout != LayoutNew) {
        ScrBeep(0);
        return;
    }
    const uint16_t races = game->uRaceCount < RaceMax ? game->uRaceCount : uint16_t(RaceMax);
    if (races == 0) {
        ScrBeep(0);
        return;
    }
    uint16_t current = race < races ? race : 0;
    const Layout l = LayoutFor(ScrGetVideo()->uCols);
    if (ScrGetVideo()->uCols < l.width) {
        ScrMessageBox("[Error]", "The screen is too small", "for the races window (75 columns)");
        return;
    }

    Window* w = ScrCreateCentered(uint16_t(races + 3), l.width, nullptr);
    if (!w) {
        ScrBeep(0);
        return;
    }
    w->pszTitle = "[Races]";
    w->pszFooter = "[<Arrows>=move <Enter>=edit leader or treasury <Esc>=close]";
    DrawTitle(w, game, current);
    ScrWriteText(w, 0, 0, JustLeft, AttrHigh, l.colour ? " Race    Leader         Colour  Planets Population Factories Designs   Treasury"
                                                       : " Race    Leader         Planets Population Factories Designs   Treasury");
    uint16_t field = CellTreasury;
    for (uint16_t r = 0; r < races; ++r) PaintRace(w, l, game, r, r == current, field);

    for (;;) {
        KeyCode key = KeyGetMouse(true);
        const uint16_t before = current, fieldBefore = field;
        if (key == KeyMouse) {
            // A left press on a race's row chooses it (and the field under
            // the pointer); a double press on the chosen field edits it as
            // Enter does.
            MouseEvent ev{};
            uint16_t row = 0, col = 0;
            if (!KeyMouseEvent(&ev) || ev.kind != MousePress || ev.button != 0 ||
                !ScrClientHit(w, ev.row, ev.col, &row, &col) || row < 1 || row > races)
                continue;
            current = uint16_t(row - 1);
            if (col >= kLeaderCol && col < kLeaderCol + kLeaderWidth) field = CellLeader;
            else if (col >= l.treasuryCol) field = CellTreasury;
            if (ev.clicks < 2 || current != before || field != fieldBefore) {
                PaintRace(w, l, game, before, false, field);
                PaintRace(w, l, game, current, true, field);
                if (current != before) DrawTitle(w, game, current);
                continue;
            }
            key = KeyEnter;
        }
        RaceBlock& b = game->races[current];
        if (key == KeyEsc) break;
        if (key == KeyUp || key == KeyDown || key == KeyHome || key == KeyEnd || key == KeyPgUp ||
            key == KeyPgDn) {
            if (key == KeyUp && current > 0) --current;
            else if (key == KeyDown && current + 1 < races) ++current;
            else if (key == KeyHome || key == KeyPgUp) current = 0;
            else if (key == KeyEnd || key == KeyPgDn) current = uint16_t(races - 1);
            if (current == before) ScrBeep(0);
        } else if (key == KeyLeft || key == KeyRight || key == KeyTab) {
            field = field == CellLeader ? CellTreasury : CellLeader;
        } else if (field == CellLeader) {
            if (!IsEditKey(key) || !b.bLeaderRead) {
                ScrBeep(0);   // the file holds no name for this race to write back
            } else {
                GridStepBegin(s, std::string("leader of ") + EnumOwner[current]);
                EditLeader(w, b, current);
                GridStepEnd(s);
            }
        } else if (!b.bTreasuryRead) {
            ScrBeep(0);   // the file holds no treasury for this race to write back
        } else if (IsEditKey(key) || (key >= '0' && key <= '9') || key == KeyPlus || key == KeyMinus) {
            // Each change of a treasury is one step of the edit history.
            GridStepBegin(s, std::string("treasury of ") + EnumOwner[current]);
            if (key == KeyPlus) {
                if (b.uTreasury == kTreasuryMax) ScrBeep(0);
                else ++b.uTreasury;
            } else if (key == KeyMinus) {
                if (b.uTreasury == 0) ScrBeep(0);
                else --b.uTreasury;
            } else {
                EditTreasury(w, l, b, current, key >= '0' && key <= '9' ? key : 1);
            }
            GridStepEnd(s);
        } else {
            ScrBeep(0);
        }
        PaintRace(w, l, game, before, before == current, field);
        PaintRace(w, l, game, current, true, field);
        if (current != before || key == KeyEnter) DrawTitle(w, game, current);
    }
    ScrDestroyWindow(w);
}
