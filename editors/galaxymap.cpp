// The galaxy map: every planet of the open file at its location, in a
// window as large as the screen, with the planet under the cursor described
// on a line below the map and a legend of the races.
//
// Locations are scaled to the map with the aspect kept (a cell is about
// twice as tall as it is wide, so one row spans two columns' worth of
// distance).  Each planet is drawn as its owner's letter (P for the player,
// 1 to 6 for the other races, a dot for none) in the grid's colour of that
// owner, unowned planets dim; the letters keep the races apart without
// colours too.  The current planet is drawn in the grid's active colours,
// with the cursor on it.  Several planets may share a cell: every one of them is
// reached by the arrows (they step by true location), Tab and Space.
//
// A left click on a planet makes it current, a double click goes there.
// The map only reads the image; it returns the planet row chosen with
// Enter, or -1 for Esc.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/editors.h"
#include "editors/keytable.h"
#include "lib/Scr1/scr1.h"

namespace {

constexpr KeyCode kShiftTab = 256 + 0x0F;
constexpr uint16_t kMinRows = 8;
constexpr uint16_t kMinCols = 40;
// The footer in full, where the frame has room for it.
constexpr char kFullFooter[] =
    "[<Arrows>=nearest <Tab>=by name <Space>=same cell <Enter>=go <Esc>=back]";

struct MapPlanet {
    uint16_t row;         // the planet's row in the grid (array index)
    int x, y;             // location in the file
    uint16_t owner;       // 0..6 a race, anything else no owner
    uint16_t cellRow, cellCol;
};

struct MapState {
    Window* w = nullptr;
    const SaveGame* game = nullptr;
    std::vector<MapPlanet> planets;
    std::vector<size_t> byName;   // indexes into planets in name order
    uint16_t mapRows = 0, mapCols = 0;
    size_t current = 0;
    bool color = true;
};

bool IsRace(uint16_t owner) { return owner <= 6; }

char Letter(uint16_t owner) {
    if (owner == 0) return 'P';
    return IsRace(owner) ? char('0' + owner) : '.';
}

// Literal attribute of a planet (or legend entry) of an owner.
uint16_t PlanetAttr(const MapState& m, uint16_t owner, bool active) {
    uint8_t a;
    if (IsRace(owner))
        a = OwnerAttr(owner, active);
    else if (active)
        a = OwnerAttr(OwnerNobody, true);
    else
        a = m.color ? 0x18 : 0x17;   // dark grey; plain on a monochrome screen
    return uint16_t(a << 8 | 0xFF);
}

uint16_t MapAttr() { return uint16_t(OwnerAttr(OwnerNobody, false) << 8 | 0xFF); }

const PlanetRecord& Record(const MapState& m, const MapPlanet& p) { return m.game->planets[p.row]; }

std::string NameOf(const MapState& m, const MapPlanet& p) {
    const uint8_t* b = Record(m, p).bytes + PlName;
    size_t n = 0;
    while (n < 12 && b[n]) ++n;
    return std::string(reinterpret_cast<const char*>(b), n);
}

// Case-insensitive by the letters A to Z, then by row, as the grid's name sort.
bool NameLess(const MapState& m, size_t a, size_t b) {
    const std::string x = NameOf(m, m.planets[a]), y = NameOf(m, m.planets[b]);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        int cx = uint8_t(x[i]), cy = uint8_t(y[i]);
        if (cx >= 'A' && cx <= 'Z') cx += 32;
        if (cy >= 'A' && cy <= 'Z') cy += 32;
        if (cx != cy) return cx < cy;
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return m.planets[a].row < m.planets[b].row;
}

// Places every planet on a cell of the map area.
void Layout(MapState& m) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (size_t i = 0; i < m.planets.size(); ++i) {
        const MapPlanet& p = m.planets[i];
        if (i == 0 || p.x < minX) minX = p.x;
        if (i == 0 || p.x > maxX) maxX = p.x;
        if (i == 0 || p.y < minY) minY = p.y;
        if (i == 0 || p.y > maxY) maxY = p.y;
    }
    const double spanX = maxX - minX, spanY = maxY - minY;
    // Units per column; a row is two columns' worth.
    double unit = std::max(m.mapCols > 1 ? spanX / (m.mapCols - 1) : spanX,
                           m.mapRows > 1 ? spanY / (2.0 * (m.mapRows - 1)) : spanY / 2.0);
    if (unit <= 0) unit = 1;
    const int usedCols = int(spanX / unit + 0.5) + 1, usedRows = int(spanY / (2 * unit) + 0.5) + 1;
    const int offCol = std::max(0, (m.mapCols - usedCols) / 2), offRow = std::max(0, (m.mapRows - usedRows) / 2);
    for (MapPlanet& p : m.planets) {
        const int c = offCol + int((p.x - minX) / unit + 0.5);
        const int r = offRow + int((p.y - minY) / (2 * unit) + 0.5);
        p.cellCol = uint16_t(std::clamp(c, 0, m.mapCols - 1));
        p.cellRow = uint16_t(std::clamp(r, 0, m.mapRows - 1));
    }
}

bool SameCell(const MapPlanet& a, const MapPlanet& b) {
    return a.cellRow == b.cellRow && a.cellCol == b.cellCol;
}

size_t PlanetsOnCell(const MapState& m, const MapPlanet& at) {
    size_t n = 0;
    for (const MapPlanet& p : m.planets) n += SameCell(p, at);
    return n;
}

// One item of the legend in one of four forms, widest first: with the
// race's leader (where the file names one), the letter and the name, the
// name, the letter.
std::string LegendItem(const SaveGame* game, uint16_t owner, unsigned count, int form) {
    char text[48];
    const char* name = IsRace(owner) ? EnumOwner[owner] : "Nobody";
    std::string leader;
    if (IsRace(owner) && owner < RaceMax && game->races[owner].bLeaderRead) {
        const char* l = reinterpret_cast<const char*>(game->races[owner].leader);
        leader.assign(l, strnlen(l, LeaderNameBytes - 1));
    }
    if (form == 0 && !leader.empty())
        std::snprintf(text, sizeof text, "%c %s (%s) %u", Letter(owner), name, leader.c_str(), count);
    else if (form <= 1) std::snprintf(text, sizeof text, "%c %s %u", Letter(owner), name, count);
    else if (form == 2) std::snprintf(text, sizeof text, "%s %u", name, count);
    else std::snprintf(text, sizeof text, "%c:%u", Letter(owner), count);
    return text;
}

void DrawLegend(MapState& m, uint16_t row) {
    Window* w = m.w;
    ScrWriteRepeated(w, row, 0, JustLeft, AttrNormal, ' ', w->uClientWidth);
    unsigned counts[8] = {};   // races 0..6, then no owner
    for (const MapPlanet& p : m.planets) ++counts[IsRace(p.owner) ? p.owner : 7];
    std::vector<uint16_t> owners;
    for (uint16_t o = 0; o < 7; ++o)
        if (o < m.game->uRaceCount || counts[o]) owners.push_back(o);
    owners.push_back(OwnerNobody);
    for (int form = 0; form < 4; ++form) {
        const unsigned sep = form == 3 ? 1 : 2;
        size_t total = 0;
        for (uint16_t o : owners) total += LegendItem(m.game, o, counts[IsRace(o) ? o : 7], form).size() + sep;
        if (total - sep + 1 > w->uClientWidth && form < 3) continue;
        uint16_t col = 1;
        for (uint16_t o : owners) {
            const std::string item = LegendItem(m.game, o, counts[IsRace(o) ? o : 7], form);
            if (col + item.size() > w->uClientWidth) break;
            // A leader's name is the file's text: drawn as it stands.
            ScrWritePlain(w, row, col, JustLeft, PlanetAttr(m, o, false), item.c_str(), unsigned(item.size()));
            col = uint16_t(col + item.size() + sep);
        }
        break;
    }
}

void DrawInfo(MapState& m, uint16_t row) {
    Window* w = m.w;
    ScrWriteRepeated(w, row, 0, JustLeft, AttrNormal, ' ', w->uClientWidth);
    if (m.planets.empty()) return;
    const MapPlanet& p = m.planets[m.current];
    const PlanetRecord& rec = Record(m, p);
    const uint16_t width = w->uClientWidth;
    // The name is the file's text: drawn plain, never read for escapes.
    ScrWritePlain(w, row, 1, JustLeft, AttrHigh, NameOf(m, p).c_str(), width > 13 ? 12 : 0);
    const uint16_t owner = PlanetWord(rec, PlOwner);
    const unsigned shield = PlanetWord(rec, PlShield) / 5u;
    char text[160];
    int n = std::snprintf(text, sizeof text, "%-6s  Pop %u  Factories %u  Bases %u  Shield %s",
                          EnumOwner[owner < 16 ? owner : 16], unsigned(PlanetWord(rec, PlPopulation)),
                          unsigned(PlanetWord(rec, PlFactories)), unsigned(PlanetWord(rec, PlMissileBases)),
                          EnumShield[shield < 16 ? shield : 16]);
    const size_t here = PlanetsOnCell(m, p);
    if (here > 1 && n > 0 && size_t(n) < sizeof text)
        std::snprintf(text + n, sizeof text - size_t(n), "  (%zu here)", here);
    if (width > 15) ScrWriteTextN(w, row, 14, JustLeft, AttrNormal, text, width - 14u);
}

void DrawMap(MapState& m) {
    Window* w = m.w;
    for (uint16_t r = 0; r < m.mapRows; ++r) ScrWriteRepeated(w, r, 0, JustLeft, MapAttr(), ' ', m.mapCols);
    // Per cell the planet shown: the current one, else the player's, else
    // the lowest race, else any.
    auto rank = [&](size_t i) {
        if (i == m.current) return -1;
        const uint16_t o = m.planets[i].owner;
        return IsRace(o) ? int(o) : 99;
    };
    std::vector<size_t> order(m.planets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) > rank(b); });
    for (size_t i : order) {
        const MapPlanet& p = m.planets[i];
        const char glyph[2] = {Letter(p.owner), 0};
        ScrWriteText(w, p.cellRow, p.cellCol, JustLeft, PlanetAttr(m, p.owner, i == m.current), glyph);
    }
    DrawInfo(m, m.mapRows);
    DrawLegend(m, uint16_t(m.mapRows + 1));
    // The terminal's cursor rests on the current planet too, for screens
    // that show no colours and for readers that follow the cursor.
    if (!m.planets.empty()) ScrSetCursor(w, m.planets[m.current].cellRow, m.planets[m.current].cellCol);
}

// The nearest planet in a direction (dx, dy one of the four unit steps),
// by true location: the distance along the direction counts once, the
// distance across it twice.  Planets at exactly the same place are left to
// Space and Tab.
bool Nearest(const MapState& m, int dx, int dy, size_t* found) {
    const MapPlanet& from = m.planets[m.current];
    long best = -1;
    for (size_t i = 0; i < m.planets.size(); ++i) {
        const MapPlanet& p = m.planets[i];
        const long along = long(p.x - from.x) * dx + long(p.y - from.y) * dy;
        if (along <= 0) continue;
        const long across = std::labs(long(p.x - from.x) * dy) + std::labs(long(p.y - from.y) * dx);
        const long score = along + 2 * across;
        if (best < 0 || score < best) {
            best = score;
            *found = i;
        }
    }
    return best >= 0;
}

// Makes planet `next` current when `moved`; refuses the key otherwise.
KeyOutcome MoveTo(MapState& m, bool moved, size_t next) {
    if (!moved) {
        ScrBeep(0);
        return KeyOutcome::Stay;
    }
    m.current = next;
    DrawMap(m);
    return KeyOutcome::Stay;
}

// A left press on a planet's cell makes it current (again on the same
// cell: the next one there); a double press goes there as Enter does.
// Presses elsewhere and other events do nothing.
KeyOutcome Click(MapState& m, KeyCode) {
    MouseEvent ev{};
    uint16_t row = 0, col = 0;
    if (!KeyMouseEvent(&ev) || !PressOn(ev, m.w, &row, &col) || row >= m.mapRows)
        return KeyOutcome::Stay;
    const MapPlanet& cur = m.planets[m.current];
    const bool onCurrent = cur.cellRow == row && cur.cellCol == col;
    if (ev.clicks >= 2 && onCurrent) return KeyOutcome::Accept;
    const size_t n = m.planets.size();
    for (size_t k = onCurrent ? 1 : 0; k < n; ++k) {
        const size_t i = (m.current + k) % n;
        if (m.planets[i].cellRow == row && m.planets[i].cellCol == col) {
            m.current = i;
            DrawMap(m);
            break;
        }
    }
    return KeyOutcome::Stay;
}

KeyOutcome Go(MapState&, KeyCode) { return KeyOutcome::Accept; }
KeyOutcome Back(MapState&, KeyCode) { return KeyOutcome::Leave; }

// The arrows: the nearest planet that way.
KeyOutcome Step(MapState& m, KeyCode key) {
    const int dx = key == KeyRight ? 1 : key == KeyLeft ? -1 : 0;
    const int dy = key == KeyDown ? 1 : key == KeyUp ? -1 : 0;
    size_t next = m.current;
    const bool moved = Nearest(m, dx, dy, &next);
    return MoveTo(m, moved, next);
}

// Tab and Shift-Tab: the next or previous planet by name, round again.
KeyOutcome ByName(MapState& m, KeyCode key) {
    const size_t n = m.byName.size();
    const size_t at = size_t(std::find(m.byName.begin(), m.byName.end(), m.current) - m.byName.begin());
    return MoveTo(m, true, m.byName[key == KeyTab ? (at + 1) % n : (at + n - 1) % n]);
}

// Space: the next planet on the same cell, in row order, round again.
KeyOutcome SameCellNext(MapState& m, KeyCode) {
    const size_t n = m.planets.size();
    for (size_t k = 1; k < n; ++k) {
        const size_t i = (m.current + k) % n;
        if (SameCell(m.planets[i], m.planets[m.current])) return MoveTo(m, true, i);
    }
    return MoveTo(m, false, m.current);
}

KeyOutcome Refuse(MapState& m, KeyCode) { return MoveTo(m, false, m.current); }

constexpr KeyBinding<MapState> kMapKeys[] = {
    {KeyMouse, Click}, {KeyEnter, Go},       {KeyEsc, Back},        {KeyRight, Step},
    {KeyLeft, Step},   {KeyDown, Step},      {KeyUp, Step},         {KeyTab, ByName},
    {kShiftTab, ByName}, {KeySpace, SameCellNext},
};

}  // namespace

int GalaxyMap(const SaveGame* game, int current) {
    const size_t planetRows = game ? game->planets.size() : 0;
    if (planetRows == 0) {
        ScrBeep(0);
        return -1;
    }
    const VideoState* video = ScrGetVideo();
    if (video->uRows < kMinRows || video->uCols < kMinCols) {
        ScrMessageBox("[Error]", "The screen is too small", "for the galaxy map (40 x 8)");
        return -1;
    }
    MapState m;
    m.game = game;
    m.color = video->bColor != 0;
    for (uint16_t i = 0; i < planetRows; ++i) {
        const PlanetRecord& r = game->planets[i];
        m.planets.push_back({i, PlanetWord(r, PlLocX), PlanetWord(r, PlLocY), PlanetWord(r, PlOwner), 0, 0});
    }
    m.current = current >= 0 && size_t(current) < planetRows ? size_t(current) : 0;
    m.byName.resize(m.planets.size());
    for (size_t i = 0; i < m.byName.size(); ++i) m.byName[i] = i;
    std::sort(m.byName.begin(), m.byName.end(), [&](size_t a, size_t b) { return NameLess(m, a, b); });

    m.w = ScrCreateWindow(0, 0, video->uRows, video->uCols, nullptr);
    if (!m.w) {
        ScrBeep(0);
        return -1;
    }
    m.w->bShadow = 0;
    m.w->pszTitle = "[Galaxy Map]";
    m.w->pszFooter = m.w->uWidth >= sizeof kFullFooter + 3 ? kFullFooter : "[<Enter>=go <Esc>=back]";
    ScrDrawFrame(m.w);
    ScrPushCursor(1);
    m.mapRows = uint16_t(m.w->uClientHeight - 2);
    m.mapCols = m.w->uClientWidth;
    Layout(m);
    DrawMap(m);

    KeyOutcome next = KeyOutcome::Stay;
    while (next == KeyOutcome::Stay) next = RunKey(kMapKeys, m, KeyGetMouse(true), Refuse);
    const int chosen = next == KeyOutcome::Accept ? m.planets[m.current].row : -1;
    ScrPopCursor();
    ScrDestroyWindow(m.w);
    return chosen;
}
