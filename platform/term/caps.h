// The terminal's capabilities as the renderer uses them: the terminfo entry
// of a terminal type loaded with its padding removed, and the tables built
// from it once (the escapes of each attribute, the bytes of each glyph).
// Knows nothing of frames or of the screen model.
#pragma once
#include <cstdint>
#include <string>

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

// What the renderer writes for each attribute and each glyph, built once
// from the capabilities.
struct TermTables {
    std::string sgr[256];                 // the whole attribute
    std::string fgSgr[16], bgSgr[16];     // 16 colours: one half of the attribute
    uint8_t blank[256] = {};              // per attribute: how a blank shows, equal when alike
    std::string glyph[256];               // the bytes of each code page 437 byte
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
