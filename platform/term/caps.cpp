// The terminal's capabilities: the terminfo entry loaded into TermCaps, and
// the tables built from them once (the escapes of each attribute, the bytes
// of each glyph: UTF-8, the line-drawing set or plain ASCII).  Sends
// nothing; the renderer (render.cpp) writes from the tables.
#include "platform/term/caps.h"

#include <climits>
#include <cstring>

#define NCURSES_NOMACROS   // the library's functions only, none of its macros
#include <curses.h>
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

// The strings, flags and numbers are read from the loaded entry at the
// places term.h names for them, which is where tigetstr, tigetflag and
// tigetnum find them by name (the library would first build its table of
// every name).  The entry's own copy of a number is cut to what a short
// holds, with a larger one marked absent there: a number that is absent
// or at the top of a short is asked for by name.
std::string Cap(const char* s) {
    if (!s || s == reinterpret_cast<const char*>(-1)) return {};
    return TermStripPadding(s);
}

bool Flag(int v) { return v > 0; }

int Num(short v, const char* name) {
    if (v < 0 || v == SHRT_MAX) return tigetnum(const_cast<char*>(name));
    return v;
}

}  // namespace

std::string TermStripPadding(const char* cap) {
    std::string out;
    if (!cap) return out;
    // Copied a run at a time, up to each "$" that may start padding.
    for (const char* p = cap;;) {
        const char* d = std::strchr(p, '$');
        if (!d) {
            out.append(p);
            return out;
        }
        if (d[1] == '<') {
            const char* q = d + 2;
            while (*q && (std::strchr("0123456789.*/", *q))) ++q;
            if (*q == '>') {
                out.append(p, size_t(d - p));
                p = q + 1;
                continue;
            }
        }
        out.append(p, size_t(d - p) + 1);
        p = d + 1;
    }
}

bool TermLoadCaps(const char* term, int fd, TermCaps* caps, std::string* error) {
    int err = 0;
    // A terminal loaded before is let go: its strings were copied out, and
    // loading over it would lose it.
    if (cur_term) del_curterm(cur_term);
    // Only the standard capabilities are used: the entry's extended ones
    // (names of its own) are left unread, which spares the library a table
    // of them in both of its forms.
    use_extended_names(FALSE);
    if (setupterm(const_cast<char*>(term), fd, &err) != 0) {
        if (error) *error = std::string("unknown terminal type \"") + (term ? term : "") + "\"";
        return false;
    }
    TermCaps c;
    c.cup = Cap(cursor_address);
    c.cuf = Cap(parm_right_cursor);
    c.clear = Cap(clear_screen);
    c.sgr0 = Cap(exit_attribute_mode);
    c.bold = Cap(enter_bold_mode);
    c.rev = Cap(enter_reverse_mode);
    c.civis = Cap(cursor_invisible);
    c.cnorm = Cap(cursor_normal);
    c.smacs = Cap(enter_alt_charset_mode);
    c.rmacs = Cap(exit_alt_charset_mode);
    c.acsc = Cap(acs_chars);
    c.enacs = Cap(ena_acs);
    c.smcup = Cap(enter_ca_mode);
    c.rmcup = Cap(exit_ca_mode);
    c.csr = Cap(change_scroll_region);
    c.ind = Cap(scroll_forward);
    c.ri = Cap(scroll_reverse);
    c.indn = Cap(parm_index);
    c.rin = Cap(parm_rindex);
    c.dch = Cap(parm_dch);
    c.ich = Cap(parm_ich);
    c.cud1 = Cap(cursor_down);
    c.cub1 = Cap(cursor_left);
    c.cuu = Cap(parm_up_cursor);
    c.cud = Cap(parm_down_cursor);
    c.cub = Cap(parm_left_cursor);
    c.hpa = Cap(column_address);
    c.vpa = Cap(row_address);
    c.ech = Cap(erase_chars);
    c.el = Cap(clr_eol);
    c.bce = Flag(back_color_erase);
    std::string bel = Cap(bell);
    c.bel = bel.empty() ? "\a" : bel;
    c.am = Flag(auto_right_margin);
    c.xenl = Flag(eat_newline_glitch);
    bool hardcopy = Flag(hard_copy);
    bool generic = Flag(generic_type);
    int colors = Num(max_colors, "colors");
    c.lines = Num(cur_term->type.Numbers[2], "lines");   // lines and columns: their names are undefined above
    c.cols = Num(cur_term->type.Numbers[0], "cols");
    const bool setaf = !Cap(set_a_foreground).empty();
    c.colors = !setaf || colors < 8 ? TermColors::Mono : colors < 16 ? TermColors::Eight : TermColors::Sixteen;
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

namespace {

constexpr void Put(TermEsc* e, char c) { e->s[e->n++] = c; }

constexpr void PutNum(TermEsc* e, int v) {   // 0-999
    if (v >= 100) Put(e, char('0' + v / 100));
    if (v >= 10) Put(e, char('0' + v / 10 % 10));
    Put(e, char('0' + v % 10));
}

// The colour escapes of every attribute, for 16 and for 8 colours (the
// bright foreground as bold), of each colour as one half, and the look of
// a blank in each mode: its background alone.
constexpr TermColourTables MakeColourTables() {
    TermColourTables t;
    for (int a = 0; a < 256; ++a) {
        const int fg = a & 15, bg = (a >> 4) & 15;
        TermEsc& s = t.sixteen[a];
        Put(&s, '\x1b');
        Put(&s, '[');
        PutNum(&s, (fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7]);
        Put(&s, ';');
        PutNum(&s, (bg & 8 ? 100 : 40) + kPcToAnsi[bg & 7]);
        Put(&s, 'm');
        TermEsc& e = t.eight[a];
        Put(&e, '\x1b');
        Put(&e, '[');
        Put(&e, '0');
        Put(&e, ';');
        if (fg & 8) {
            Put(&e, '1');
            Put(&e, ';');
        }
        PutNum(&e, 30 + kPcToAnsi[fg & 7]);
        Put(&e, ';');
        PutNum(&e, 40 + kPcToAnsi[bg & 7]);
        Put(&e, 'm');
        t.blank16[a] = uint8_t(bg);
        t.blank8[a] = uint8_t(bg & 7);
        t.blankMono[a] = uint8_t(TermTables::MonoReverse(uint8_t(a)));
    }
    for (int c = 0; c < 16; ++c) {
        for (TermEsc* e : {&t.fg[c], &t.bg[c]}) {
            Put(e, '\x1b');
            Put(e, '[');
        }
        PutNum(&t.fg[c], (c & 8 ? 90 : 30) + kPcToAnsi[c & 7]);
        PutNum(&t.bg[c], (c & 8 ? 100 : 40) + kPcToAnsi[c & 7]);
        Put(&t.fg[c], 'm');
        Put(&t.bg[c], 'm');
    }
    return t;
}

}  // namespace

constinit const TermColourTables kTermColourTables = MakeColourTables();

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
    // The attributes' escapes and the looks of their blanks: the fixed
    // tables of the colours, or the four escapes of monochrome.
    switch (caps.colors) {
    case TermColors::Sixteen:
        t->colourSgr = kTermColourTables.sixteen;
        t->blank = kTermColourTables.blank16;
        break;
    case TermColors::Eight:
        t->colourSgr = kTermColourTables.eight;
        t->blank = kTermColourTables.blank8;
        break;
    case TermColors::Mono:
        t->colourSgr = nullptr;
        t->blank = kTermColourTables.blankMono;
        for (int i = 0; i < 4; ++i) {
            t->mono[i] = caps.sgr0;
            if (i & 1) t->mono[i] += caps.rev;
            if (i & 2) t->mono[i] += caps.bold;
        }
        break;
    }
    // Which ACS characters the terminal has, by their VT100 names, and the
    // byte it shows for each.
    char acsMap[128] = {};
    bool acsUsable = caps.glyphs == TermGlyphs::Acs && !caps.smacs.empty() && !caps.rmacs.empty();
    if (acsUsable)
        for (size_t i = 0; i + 1 < caps.acsc.size(); i += 2) {
            unsigned char v = caps.acsc[i], t = caps.acsc[i + 1];
            if (v < 128 && t >= 0x20 && t < 0x7F) acsMap[v] = char(t);
        }
    for (int b = 0; b < 256; ++b) {
        TermTables::Glyph& g = t->glyph[b];
        t->glyphAcs[b] = false;
        if (caps.glyphs == TermGlyphs::Utf8) {
            if (b >= 0x20 && b < 0x7F) {   // printable ASCII shows as itself
                g.b[0] = char(b);
                g.n = 1;
            } else {
                g.n = uint8_t(Cp437Utf8(uint8_t(b), g.b));
            }
        } else {
            char v = AcsFor(uint8_t(b));
            g.n = 1;
            if (v && acsMap[uint8_t(v)]) {
                g.b[0] = acsMap[uint8_t(v)];
                t->glyphAcs[b] = true;
            } else {
                g.b[0] = Cp437ToAscii(uint8_t(b));
            }
        }
    }
}
