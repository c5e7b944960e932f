// The terminal's capabilities: the terminfo entry loaded into TermCaps, and
// the tables built from them once (the escapes of each attribute, the bytes
// of each glyph: UTF-8, the line-drawing set or plain ASCII).  Sends
// nothing; the renderer (render.cpp) writes from the tables.
#include "platform/term/caps.h"

#include <cstring>

#include <term.h>
#undef lines
#undef columns

#include "platform/cp437.h"
#include "platform/term/renderint.h"

namespace {

constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where a code page 437 box or shade byte has a line-drawing twin in the
// VT100 alternate character set.
char AcsFor(uint8_t b) {
    switch (b) {
    case 0xC4: case 0xCD: return 'q';
    case 0xB3: case 0xBA: return 'x';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: return '0';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF9: case 0xFA: case 0x07: return '~';
    case 0x04: return '`';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    default: return 0;
    }
}

std::string Cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1)) return {};
    return TermStripPadding(s);
}

}  // namespace

std::string TermStripPadding(const char* cap) {
    std::string out;
    if (!cap) return out;
    for (const char* p = cap; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && (std::strchr("0123456789.*/", *q))) ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

bool TermLoadCaps(const char* term, int fd, TermCaps* caps, std::string* error) {
    int err = 0;
    // A terminal loaded before is let go: its strings were copied out, and
    // loading over it would lose it.
    if (cur_term) del_curterm(cur_term);
    if (setupterm(const_cast<char*>(term), fd, &err) != 0) {
        if (error) *error = std::string("unknown terminal type \"") + (term ? term : "") + "\"";
        return false;
    }
    TermCaps c;
    c.cup = Cap("cup");
    c.cuf = Cap("cuf");
    c.clear = Cap("clear");
    c.sgr0 = Cap("sgr0");
    c.bold = Cap("bold");
    c.rev = Cap("rev");
    c.civis = Cap("civis");
    c.cnorm = Cap("cnorm");
    c.smacs = Cap("smacs");
    c.rmacs = Cap("rmacs");
    c.acsc = Cap("acsc");
    c.enacs = Cap("enacs");
    c.smcup = Cap("smcup");
    c.rmcup = Cap("rmcup");
    c.csr = Cap("csr");
    c.ind = Cap("ind");
    c.ri = Cap("ri");
    c.indn = Cap("indn");
    c.rin = Cap("rin");
    c.dch = Cap("dch");
    c.ich = Cap("ich");
    c.cud1 = Cap("cud1");
    c.cub1 = Cap("cub1");
    c.cuu = Cap("cuu");
    c.cud = Cap("cud");
    c.cub = Cap("cub");
    c.hpa = Cap("hpa");
    c.vpa = Cap("vpa");
    c.ech = Cap("ech");
    c.el = Cap("el");
    c.bce = tigetflag(const_cast<char*>("bce")) > 0;
    std::string bel = Cap("bel");
    c.bel = bel.empty() ? "\a" : bel;
    c.am = tigetflag(const_cast<char*>("am")) > 0;
    c.xenl = tigetflag(const_cast<char*>("xenl")) > 0;
    bool hardcopy = tigetflag(const_cast<char*>("hc")) > 0;
    bool generic = tigetflag(const_cast<char*>("gn")) > 0;
    int colors = tigetnum(const_cast<char*>("colors"));
    c.lines = tigetnum(const_cast<char*>("lines"));
    c.cols = tigetnum(const_cast<char*>("cols"));
    std::string setaf = Cap("setaf");
    c.colors = setaf.empty() || colors < 8 ? TermColors::Mono
               : colors < 16              ? TermColors::Eight
                                          : TermColors::Sixteen;
    c.linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    if (c.cup.empty() || hardcopy || generic) {
        if (error)
            *error = std::string("the terminal type \"") + (term ? term : "") +
                     "\" cannot place the cursor; a full-screen terminal is needed";
        return false;
    }
    *caps = c;
    return true;
}

void TermBuildTables(const TermCaps& caps, TermTables* t) {
    t->lf = caps.cud1 == "\n";
    t->bs = caps.cub1 == "\b";
    t->cuu = caps.cuu == "\x1b[%p1%dA";
    t->cud = caps.cud == "\x1b[%p1%dB";
    t->cub = caps.cub == "\x1b[%p1%dD";
    t->hpa = caps.hpa == "\x1b[%i%p1%dG";
    t->vpa = caps.vpa == "\x1b[%i%p1%dd";
    t->ech = caps.ech == "\x1b[%p1%dX";
    t->el = caps.el == "\x1b[K";
    for (int a = 0; a < 256; ++a) {
        int fg = a & 15, bg = (a >> 4) & 15;
        std::string& s = t->sgr[a];
        s.clear();
        switch (caps.colors) {
        case TermColors::Sixteen:
            s += "\x1b[";
            AppendNum((fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7], &s);
            s += ';';
            AppendNum((bg & 8 ? 100 : 40) + kPcToAnsi[bg & 7], &s);
            s += 'm';
            break;
        case TermColors::Eight:
            s += fg & 8 ? "\x1b[0;1;" : "\x1b[0;";
            AppendNum(30 + kPcToAnsi[fg & 7], &s);
            s += ';';
            AppendNum(40 + kPcToAnsi[bg & 7], &s);
            s += 'm';
            break;
        case TermColors::Mono: {
            // Monochrome: dark on light is reverse video, bright is bold.  A
            // background lighter than blue (red or green in it) is reverse
            // too, so that the grid's magenta active cell stands out from
            // its blue rows on a terminal without colours.
            bool reverse = ((bg & 7) != 0 && (fg & 7) == 0) || (bg & 6) != 0;
            s = caps.sgr0;
            if (reverse) s += caps.rev;
            if (fg & 8) s += caps.bold;
            break;
        }
        }
        if (a < 16) {
            t->fgSgr[a] = "\x1b[" + std::to_string((a & 8 ? 90 : 30) + kPcToAnsi[a & 7]) + "m";
            t->bgSgr[a] = "\x1b[" + std::to_string((a & 8 ? 100 : 40) + kPcToAnsi[a & 7]) + "m";
        }
        // What a blank in this attribute looks like: its background alone.
        t->blank[a] = caps.colors == TermColors::Sixteen ? uint8_t(bg)
                      : caps.colors == TermColors::Eight  ? uint8_t(bg & 7)
                                                          : uint8_t(((bg & 7) != 0 && (fg & 7) == 0) || (bg & 6) != 0);
    }
    // Which ACS characters the terminal has, by their VT100 names.
    bool acsHas[128] = {};
    bool acsUsable = caps.glyphs == TermGlyphs::Acs && !caps.smacs.empty() && !caps.rmacs.empty();
    std::string acsMap[128];
    if (acsUsable)
        for (size_t i = 0; i + 1 < caps.acsc.size(); i += 2) {
            unsigned char v = caps.acsc[i], t = caps.acsc[i + 1];
            if (v < 128 && t >= 0x20 && t < 0x7F) {
                acsHas[v] = true;
                acsMap[v] = std::string(1, char(t));
            }
        }
    for (int b = 0; b < 256; ++b) {
        std::string g;
        t->glyphAcs[b] = false;
        if (caps.glyphs == TermGlyphs::Utf8) {
            Cp437AppendUtf8(uint8_t(b), &g);
        } else {
            char v = AcsFor(uint8_t(b));
            if (v && acsHas[uint8_t(v)]) {
                g = acsMap[uint8_t(v)];
                t->glyphAcs[b] = true;
            } else {
                g = std::string(1, Cp437ToAscii(uint8_t(b)));
            }
        }
        t->glyph[b] = g;
    }
}
