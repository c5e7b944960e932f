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
#include "editors/keytable.h"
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

// The colour names of the grid's race colours (foreground 15 - race), held
// as text rather than pointers so the table needs no relocation.
constexpr char kColourNames[7][8] = {"White", "Yellow", "Magenta", "Red", "Cyan", "Green", "Blue"};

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

// What the window's loop works on: the image, the window and its layout,
// the chosen race and field, and the race chosen when the key came.
struct RaceState {
    Session* session = nullptr;
    SaveGame* game = nullptr;
    Window* w = nullptr;
    Layout l{};
    uint16_t races = 0;
    uint16_t current = 0;
    uint16_t field = CellTreasury;
    uint16_t before = 0;
};

// After a key: the rows of the race chosen before and now, and the title
// when the race changed or an edit may have changed its leader.
KeyOutcome Shown(RaceState& s, KeyCode key) {
    PaintRace(s.w, s.l, s.game, s.before, s.before == s.current, s.field);
    PaintRace(s.w, s.l, s.game, s.current, true, s.field);
    if (s.current != s.before || key == KeyEnter) DrawTitle(s.w, s.game, s.current);
    return KeyOutcome::Stay;
}

// A key the chosen field takes no part in.
KeyOutcome Refuse(RaceState& s, KeyCode key) {
    ScrBeep(0);
    return Shown(s, key);
}

// Up and Down a race, Home and PgUp the first, End and PgDn the last; a
// move that goes nowhere is refused.
KeyOutcome Move(RaceState& s, KeyCode key) {
    if (key == KeyUp && s.current > 0) --s.current;
    else if (key == KeyDown && s.current + 1 < s.races) ++s.current;
    else if (key == KeyHome || key == KeyPgUp) s.current = 0;
    else if (key == KeyEnd || key == KeyPgDn) s.current = uint16_t(s.races - 1);
    if (s.current == s.before) ScrBeep(0);
    return Shown(s, key);
}

// Left, Right and Tab: the other field.
KeyOutcome OtherField(RaceState& s, KeyCode key) {
    s.field = s.field == CellLeader ? CellTreasury : CellLeader;
    return Shown(s, key);
}

// Runs one change of the chosen race's treasury as one step of the edit
// history; refused where the file holds no treasury for this race to
// write back.
template <typename Change>
KeyOutcome TreasuryStep(RaceState& s, KeyCode key, Change change) {
    RaceBlock& b = s.game->races[s.current];
    if (!b.bTreasuryRead) return Refuse(s, key);
    GridStepBegin(*s.session, std::string("treasury of ") + EnumOwner[s.current]);
    change(b);
    GridStepEnd(*s.session);
    return Shown(s, key);
}

// Enter, Del and Alt-Minus edit the chosen field in place; the leader's
// name only where the file holds one to write back.
KeyOutcome Edit(RaceState& s, KeyCode key) {
    RaceBlock& b = s.game->races[s.current];
    if (s.field == CellTreasury)
        return TreasuryStep(s, key, [&](RaceBlock& t) { EditTreasury(s.w, s.l, t, s.current, 1); });
    if (!b.bLeaderRead) return Refuse(s, key);
    GridStepBegin(*s.session, std::string("leader of ") + EnumOwner[s.current]);
    EditLeader(s.w, b, s.current);
    GridStepEnd(*s.session);
    return Shown(s, key);
}

// A digit starts a fresh treasury with that digit.
KeyOutcome Digit(RaceState& s, KeyCode key) {
    if (s.field != CellTreasury) return Refuse(s, key);
    return TreasuryStep(s, key, [&](RaceBlock& t) { EditTreasury(s.w, s.l, t, s.current, key); });
}

// Plus and Minus add or take one, refused at the ends of the range.
KeyOutcome AddOne(RaceState& s, KeyCode key) {
    if (s.field != CellTreasury) return Refuse(s, key);
    return TreasuryStep(s, key, [](RaceBlock& t) {
        if (t.uTreasury == kTreasuryMax) ScrBeep(0);
        else ++t.uTreasury;
    });
}

KeyOutcome TakeOne(RaceState& s, KeyCode key) {
    if (s.field != CellTreasury) return Refuse(s, key);
    return TreasuryStep(s, key, [](RaceBlock& t) {
        if (t.uTreasury == 0) ScrBeep(0);
        else --t.uTreasury;
    });
}

// A left press on a race's row chooses it (and the field under the
// pointer); a double press on the chosen field edits it as Enter does.
KeyOutcome Click(RaceState& s, KeyCode) {
    MouseEvent ev{};
    uint16_t row = 0, col = 0;
    if (!KeyMouseEvent(&ev) || !PressOn(ev, s.w, &row, &col) || row < 1 || row > s.races)
        return KeyOutcome::Stay;
    const uint16_t fieldBefore = s.field;
    s.current = uint16_t(row - 1);
    if (col >= kLeaderCol && col < kLeaderCol + kLeaderWidth) s.field = CellLeader;
    else if (col >= s.l.treasuryCol) s.field = CellTreasury;
    if (ev.clicks >= 2 && s.current == s.before && s.field == fieldBefore) return Edit(s, KeyEnter);
    PaintRace(s.w, s.l, s.game, s.before, false, s.field);
    PaintRace(s.w, s.l, s.game, s.current, true, s.field);
    if (s.current != s.before) DrawTitle(s.w, s.game, s.current);
    return KeyOutcome::Stay;
}

KeyOutcome Close(RaceState&, KeyCode) { return KeyOutcome::Leave; }

constexpr KeyBinding<RaceState> kRaceKeys[] = {
    {KeyMouse, Click},     {KeyEsc, Close},
    {KeyUp, Move},         {KeyDown, Move},         {KeyHome, Move},      {KeyEnd, Move},
    {KeyPgUp, Move},       {KeyPgDn, Move},
    {KeyLeft, OtherField}, {KeyRight, OtherField},  {KeyTab, OtherField},
    {KeyEnter, Edit},      {KeyDel, Edit},          {KeyAltMinus, Edit},
    {'0', Digit}, {'1', Digit}, {'2', Digit}, {'3', Digit}, {'4', Digit},
    {'5', Digit}, {'6', Digit}, {'7', Digit}, {'8', Digit}, {'9', Digit},
    {KeyPlus, AddOne},     {KeyMinus, TakeOne},
};

}  // namespace

void RacesEdit(Session& session, uint16_t race) {
    SaveGame* game = session.Game();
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

    RaceState s;
    s.session = &session;
    s.game = game;
    s.l = l;
    s.races = races;
    s.current = current;
    s.w = ScrCreateCentered(uint16_t(races + 3), l.width, nullptr);
    Window* w = s.w;
    if (!w) {
        ScrBeep(0);
        return;
    }
    w->pszTitle = "[Races]";
    w->pszFooter = "[<Arrows>=move <Enter>=edit leader or treasury <Esc>=close]";
    DrawTitle(w, game, current);
    ScrWriteText(w, 0, 0, JustLeft, AttrHigh, l.colour ? " Race    Leader         Colour  Planets Population Factories Designs   Treasury"
                                                       : " Race    Leader         Planets Population Factories Designs   Treasury");
    for (uint16_t r = 0; r < races; ++r) PaintRace(w, l, game, r, r == current, s.field);

    for (;;) {
        const KeyCode key = KeyGetMouse(true);
        s.before = s.current;
        if (RunKey(kRaceKeys, s, key, Refuse) == KeyOutcome::Leave) break;
    }
    ScrDestroyWindow(w);
}
