// The races window: one row per race of the open file (release 1.2/1.3)
// with its colour, planets, population, factories, designs and treasury.
// The treasury is edited in place like a number cell; every other figure is
// counted from the image and only shown.
//
// A click chooses a race, a double click edits its treasury.  The window
// saves and restores the cells it covers, so it can open over
// the grid or over the technology editor.  It changes nothing but the
// treasuries in the race blocks.
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/editors.h"
#include "lib/Kbd1/kbd1.h"
#include "lib/Scr1/scr1.h"

namespace {

constexpr uint16_t kWidth = 68;           // the window, frame included
constexpr uint16_t kTreasuryCol = 54;     // client column of the treasury field
constexpr uint16_t kTreasuryWidth = 10;   // 4294967295 has ten digits
constexpr uint32_t kTreasuryMax = 0xFFFFFFFFu;

// The colour names of the grid's race colours (foreground 15 - race).
const char* const kColourNames[7] = {"White", "Yellow", "Magenta", "Red", "Cyan", "Green", "Blue"};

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

void PaintRace(Window* w, const SaveGame* game, uint16_t race, bool selected) {
    const uint16_t row = uint16_t(race + 1);
    const uint16_t attr = Attr(race, false);
    ScrWriteRepeated(w, row, 0, JustLeft, attr, ' ', w->uClientWidth);
    const RaceFigures f = Count(game, race);
    const RaceBlock& b = game->races[race];
    char line[80];
    std::snprintf(line, sizeof line, " %-7s %-7s %7u %10lu %9lu %7u", EnumOwner[race],
                  kColourNames[race < 7 ? race : 6], f.planets, static_cast<unsigned long>(f.population),
                  static_cast<unsigned long>(f.factories), unsigned(b.uDesignCount));
    ScrWriteText(w, row, 0, JustLeft, attr, line);
    // The treasury cell, in the active colours on the selected row.
    const uint16_t cell = Attr(race, selected);
    ScrWriteRepeated(w, row, kTreasuryCol, JustLeft, cell, ' ', kTreasuryWidth + 1);
    char money[16];
    if (b.bTreasuryRead)
        std::snprintf(money, sizeof money, "%10lu", static_cast<unsigned long>(b.uTreasury));
    else
        std::snprintf(money, sizeof money, "%10s", "-");   // not in the file
    ScrWriteText(w, row, kTreasuryCol, JustLeft, cell, money);
}

// Decimal conversion as for a number cell (optional blanks, an optional
// sign, digits up to the first other character, no digits give 0), then
// clamped to 0..4294967295; *clamped tells whether the value was cut.
uint32_t ParseTreasury(const char* text, bool* clamped) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > kTreasuryMax) value = uint64_t(kTreasuryMax) + 1;   // saturate
    }
    *clamped = (negative && value != 0) || value > kTreasuryMax;
    if (negative) return 0;
    return value > kTreasuryMax ? kTreasuryMax : uint32_t(value);
}

// Edits the treasury in place; mode 1 shows the current number, a digit's
// key code starts a fresh number with that digit.  Esc keeps the value.
void EditTreasury(Window* w, RaceBlock& b, uint16_t race, uint16_t mode) {
    char buf[kTreasuryWidth + 1];
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(b.uTreasury));
    uint16_t row = uint16_t(race + 1), col = kTreasuryCol;
    ScrClientToScreen(w, &row, &col);
    // Left-aligned while it is edited, like a number cell.
    ScrWriteRepeated(w, uint16_t(race + 1), kTreasuryCol, JustLeft, Attr(race, true), ' ', kTreasuryWidth);
    LineEditSetKeys(nullptr, "HP", 2);
    if (LineEdit(buf, row, col, kTreasuryWidth, mode) == 0) return;
    bool clamped = false;
    b.uTreasury = ParseTreasury(buf, &clamped);
    if (clamped) ScrBeep(0);
}

}  // namespace

void RacesEdit(SaveGame* game, uint16_t race) {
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
    if (ScrGetVideo()->uCols < kWidth) {
        ScrMessageBox("[Error]", "The screen is too small", "for the races window (68 columns)");
        return;
    }

    Window* w = ScrCreateCentered(uint16_t(races + 3), kWidth, nullptr);
    if (!w) {
        ScrBeep(0);
        return;
    }
    w->pszTitle = "[Races]";
    w->pszFooter = "[<Arrows>=move <Enter>=edit treasury <Esc>=close]";
    ScrDrawFrame(w);
    ScrWriteText(w, 0, 0, JustLeft, AttrHigh,
                 " Race    Colour  Planets Population Factories Designs   Treasury");
    for (uint16_t r = 0; r < races; ++r) PaintRace(w, game, r, r == current);

    for (;;) {
        KeyCode key = KeyGetMouse(true);
        const uint16_t before = current;
        if (key == KeyMouse) {
            // A left press on a race's row chooses it; a double press on the
            // chosen row edits its treasury as Enter does.
            MouseEvent ev{};
            uint16_t row = 0;
            if (!KeyMouseEvent(&ev) || ev.kind != MousePress || ev.button != 0 ||
                !ScrClientHit(w, ev.row, ev.col, &row, nullptr) || row < 1 || row > races)
                continue;
            current = uint16_t(row - 1);
            if (ev.clicks < 2 || current != before) {
                PaintRace(w, game, before, false);
                PaintRace(w, game, current, true);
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
        } else if (!b.bTreasuryRead) {
            ScrBeep(0);   // the file holds no treasury for this race to write back
        } else if (key == KeyEnter || key == KeyDel || key == KeyAltMinus || (key >= '0' && key <= '9') ||
                   key == KeyPlus || key == KeyMinus) {
            // Each change of a treasury is one step of the edit history.
            GridStepBegin(game, std::string("treasury of ") + EnumOwner[current]);
            if (key == KeyPlus) {
                if (b.uTreasury == kTreasuryMax) ScrBeep(0);
                else ++b.uTreasury;
            } else if (key == KeyMinus) {
                if (b.uTreasury == 0) ScrBeep(0);
                else --b.uTreasury;
            } else {
                EditTreasury(w, b, current, key >= '0' && key <= '9' ? key : 1);
            }
            GridStepEnd(game);
        } else {
            ScrBeep(0);
        }
        PaintRace(w, game, before, before == current);
        PaintRace(w, game, current, true);
    }
    ScrDestroyWindow(w);
}
