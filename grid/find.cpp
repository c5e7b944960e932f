// Find a planet: a one-line prompt on the status row, then the next row
// after the active one whose name holds the text, ignoring letter case and
// wrapping past the end.  The column stays.
#include <cstring>
#include <string>

#include "grid/gridint.h"
#include "lib/Kbd1/kbd1.h"

namespace {

// The prompt offers the text searched last, for the whole run of the
// program, as the file picker keeps its directory.
std::string g_lastFind;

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

uint16_t FindPlanet() {
    if (!GridHasRows()) {
        ScrBeep(0);
        return 0;
    }
    const VideoState* v = ScrGetVideo();
    const uint16_t row = static_cast<uint16_t>(v->uRows - 3);
    static const char prompt[] = "Find planet: ";
    StatusShow(prompt);
    char buf[kFindWidth + 1];
    const size_t len = g_lastFind.size() < kFindWidth ? g_lastFind.size() : kFindWidth;
    std::memcpy(buf, g_lastFind.data(), len);
    buf[len] = '\0';
    LineEditSetKeys(nullptr, "", 2);   // Enter and Esc only
    const KeyCode done = LineEdit(buf, row, static_cast<uint16_t>(2 + sizeof prompt - 1), kFindWidth, 2);
    StatusClear();
    if (done == 0 || buf[0] == '\0') return 0;   // Esc, or nothing to look for
    g_lastFind = buf;

    const uint32_t n = GridWindow->uItemCount;
    const uint32_t cur = GridWindow->iSelected >= 0 ? uint32_t(GridWindow->iSelected) : 0;
    for (uint32_t k = 1; k <= n; ++k) {
        const uint16_t r = static_cast<uint16_t>((uint64_t(cur) + k) % n);
        char name[13];
        PlanetName(RowPlanet(r), name);
        if (NameHolds(name, g_lastFind)) {
            GoToCell(r, CurrentColumn);
            return 0;
        }
    }
    ScrBeep(0);
    StatusShow(("No planet name contains " + g_lastFind).c_str());
    return 0;
}
