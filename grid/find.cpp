// Find a planet: a one-line prompt on the status row, then the next row
// after the active one whose name holds the text, ignoring letter case and
// wrapping past the end.  The column stays.
#include <cstring>
#include <string>

#include "grid/gridint.h"
#include "lib/Kbd1/kbd1.h"

namespace {

constexpr uint16_t kFindWidth = 11;   // a planet name's characters

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool NameHolds(const char* name, const std::string& text) {
    const size_t n = std::strlen(name);
    if (text.size() > n) return false;
    for (size_t i = 0; i + text.size() <= n; ++i) {
        size_t k = 0;
        while (k < text.size() && Lower(name[i + k]) == Lower(text[k])) ++k;
        if (k == text.size()) return true;
    }
    return false;
}

}  // namespace

uint16_t FindPlanet(Session& s) {
    if (!GridHasRows(s)) {
        ScrBeep(0);
        return 0;
    }
    const VideoState* v = ScrGetVideo();
    const uint16_t row = static_cast<uint16_t>(v->uRows - 3);
    static const char prompt[] = "Find planet: ";
    StatusShow(s, prompt);
    char buf[kFindWidth + 1];
    const size_t len = s.grid.lastFind.size() < kFindWidth ? s.grid.lastFind.size() : kFindWidth;
    std::memcpy(buf, s.grid.lastFind.data(), len);
    buf[len] = '\0';
    LineEditSetKeys(nullptr, "", 2);   // Enter and Esc only
    const KeyCode done = LineEdit(buf, row, static_cast<uint16_t>(2 + sizeof prompt - 1), kFindWidth, 2);
    StatusClear(s);
    if (done == 0 || buf[0] == '\0') return 0;   // Esc, or nothing to look for
    s.grid.lastFind = buf;

    const uint32_t n = s.grid.window->uItemCount;
    const uint32_t cur = s.grid.window->iSelected >= 0 ? uint32_t(s.grid.window->iSelected) : 0;
    for (uint32_t k = 1; k <= n; ++k) {
        const uint16_t r = static_cast<uint16_t>((uint64_t(cur) + k) % n);
        char name[13];
        PlanetName(s, RowPlanet(s, r), name);
        if (NameHolds(name, s.grid.lastFind)) {
            GoToCell(s, r, s.grid.column);
            return 0;
        }
    }
    ScrBeep(0);
    StatusShow(s, ("No planet name contains " + s.grid.lastFind).c_str());
    return 0;
}
