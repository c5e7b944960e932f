// The terminal's capabilities as the renderer uses them: the terminfo entry
// of a terminal type loaded with its padding removed, and the tables built
// from it once (the escapes of each attribute, the bytes of each glyph).
// Knows nothing of frames or of the screen model.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class TermGlyphs { Utf8, Acs, Ascii };
enum class TermColors { Mono, Eight, Sixteen };

// Capability strings with their padding removed; empty when absent.
struct TermCaps {
    std::string cup;            // parameterised, expanded with tparm (or directly for ANSI)
    std::string cuf;            // move right n columns, parameterised
    std::string clear;          // home and erase the screen
    std::string sgr0, bold, rev;
    std::string civis, cnorm;
    std::string smacs, rmacs, acsc, enacs;
    std::string smcup, rmcup;
    std::string bel = "\a";
    // Scrolling: the region, index and reverse index, and their n-line forms.
    std::string csr, ind, ri, indn, rin;
    // Deleting and inserting characters in a line, parameterised.
    std::string dch, ich;
    // The other cursor moves: one line down, one column left, n lines up
    // and down, n columns left, to a column and to a line; and the erases
    // of n characters and of the rest of the line.
    std::string cud1, cub1, cuu, cud, cub, hpa, vpa, ech, el;
    bool bce = false;           // erasing fills with the background in effect
    bool am = true;             // writing the last column wraps
    bool xenl = true;           // ... but only at the next character
    bool linuxConsole = false;  // the console's tone escapes work
    int lines = 0, cols = 0;    // the size terminfo gives, 0 when none
    TermColors colors = TermColors::Sixteen;
    TermGlyphs glyphs = TermGlyphs::Utf8;
};

// Loads the capabilities of a terminal type from terminfo.  NO_COLOR and the
// locale are not looked at here; the caller sets colors and glyphs.
bool TermLoadCaps(const char* term, int fd, TermCaps* caps, std::string* error);

// Removes terminfo padding ("$<5>", "$<2*/>") from a capability string.
std::string TermStripPadding(const char* cap);

// An escape or a glyph of a few bytes, held in place.
struct TermEsc {
    char s[15] = {};
    uint8_t n = 0;
    constexpr std::string_view View() const { return {s, n}; }
};

// The fixed tables of 8 and 16 colours: the escapes of every attribute, of
// each colour as one half (16 colours), and how a blank of each attribute
// shows in each colour mode.  Made at compile time (caps.cpp).
struct TermColourTables {
    TermEsc sixteen[256], eight[256], fg[16], bg[16];
    uint8_t blank16[256] = {}, blank8[256] = {}, blankMono[256] = {};
};
extern const TermColourTables kTermColourTables;

// What the renderer writes for each attribute and each glyph, built once
// from the capabilities: for 8 and 16 colours the fixed tables above, for
// monochrome the four escapes its attributes come to.  Copyable: nothing in
// it points into itself.
struct TermTables {
    // The whole attribute.
    std::string_view Sgr(uint8_t attr) const {
        return colourSgr ? colourSgr[attr].View() : std::string_view(mono[MonoReverse(attr) | (attr & 8) >> 2]);
    }
    // 16 colours: one half of the attribute.
    static std::string_view FgSgr(int c) { return kTermColourTables.fg[c].View(); }
    static std::string_view BgSgr(int c) { return kTermColourTables.bg[c].View(); }
    // Monochrome: dark on light is reverse video, bright is bold.  A
    // background lighter than blue (red or green in it) is reverse too, so
    // that the grid's magenta active cell stands out from its blue rows on a
    // terminal without colours.
    static constexpr int MonoReverse(uint8_t attr) {
        return ((attr & 0x70) != 0 && (attr & 7) == 0) || (attr & 0x60) != 0;
    }
    // The bytes of each code page 437 byte (1 to 3; stored in four, so that
    // a glyph may be copied whole and the length added).
    struct Glyph {
        char b[3];
        uint8_t n;
    };
    std::string_view GlyphOf(uint8_t ch) const { return {glyph[ch].b, glyph[ch].n}; }

    const TermEsc* colourSgr = kTermColourTables.sixteen;   // null for monochrome
    std::string mono[4];                  // monochrome: plain, reverse, bold, reverse and bold
    const uint8_t* blank = kTermColourTables.blank16;   // per attribute: how a blank shows, equal when alike
    Glyph glyph[256] = {};
    bool glyphAcs[256] = {};              // ... in the line-drawing set
    // Which moves and erases the entry has in their ANSI forms (CSI n and a
    // final byte), the only forms the renderer sends them in; a line feed
    // for one line down and a backspace for one column left.
    bool lf = false, bs = false;
    bool cuu = false, cud = false, cub = false, hpa = false, vpa = false;
    bool ech = false, el = false;
};

// Fills the tables for the capabilities (their colours and glyphs as set).
void TermBuildTables(const TermCaps& caps, TermTables* t);
