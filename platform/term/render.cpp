// The terminal renderer: compares the model with the frame last sent and
// writes only the runs of cells that changed, one attribute change at a
// time, then the cursor.
#include "platform/term/render.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <term.h>
#undef lines
#undef columns

#include "platform/cp437.h"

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

void AppendNum(int n, std::string* out) {
    if (n >= 0 && n < 100) {   // rows, columns and counts: nearly every number sent
        if (n >= 10) out->push_back(char('0' + n / 10));
        out->push_back(char('0' + n % 10));
        return;
    }
    char buf[12];
    int i = sizeof buf;
    do {
        buf[--i] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out->append(buf + i, sizeof buf - size_t(i));
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

int Popcount(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((v * 0x0101010101010101ull) >> 56);
}

// One bit per cell of a row of up to 256 cells: cell c is bit c % 64 of
// word c / 64.  Bits past the row's end are 0.
struct RowBits {
    static constexpr int kWords = 4, kBits = 64 * kWords;
    uint64_t w[kWords] = {0, 0, 0, 0};
    // The first n bits set.
    static RowBits First(int n) {
        RowBits r;
        for (int i = 0; i < kWords; ++i) {
            const int k = n - i * 64;
            r.w[i] = k >= 64 ? ~0ull : k > 0 ? (1ull << k) - 1 : 0;
        }
        return r;
    }
    int Count() const { return Popcount(w[0]) + Popcount(w[1]) + Popcount(w[2]) + Popcount(w[3]); }
    RowBits operator&(const RowBits& o) const {
        return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2], w[3] & o.w[3]}};
    }
    // The first bit at or after p equal to want, or kBits.
    int Next(int p, bool want) const {
        if (p >= kBits) return kBits;
        int i = p >> 6;
        uint64_t v = (want ? w[i] : ~w[i]) & (~0ull << (p & 63));
        for (;;) {
            if (v) return i * 64 + __builtin_ctzll(v);
            if (++i == kWords) return kBits;
            v = want ? w[i] : ~w[i];
        }
    }
    // The bits of [s, e) of word i.
    uint64_t Part(int i, int s, int e) const {
        const int lo = s - i * 64 < 0 ? 0 : s - i * 64, hi = e - i * 64 > 64 ? 64 : e - i * 64;
        if (hi <= lo) return 0;
        const uint64_t upto = hi == 64 ? ~0ull : (1ull << hi) - 1;
        return w[i] & upto & (~0ull << lo);
    }
    int CountIn(int s, int e) const {
        int n = 0;
        for (int i = s >> 6; i < kWords && i * 64 < e; ++i) n += Popcount(Part(i, s, e));
        return n;
    }
    // The last set bit of [s, e); there is one.
    int LastIn(int s, int e) const {
        for (int i = (e - 1) >> 6 < kWords ? (e - 1) >> 6 : kWords - 1; i >= 0; --i)
            if (const uint64_t h = Part(i, s, e)) return i * 64 + 63 - __builtin_clzll(h);
        return s;
    }
};

// Bit c set where cell c of a equals cell c of b, over a row of n cells.
RowBits EqualCells(const uint8_t* a, const uint8_t* b, int n) {
    RowBits r;
    int c = 0;
#if defined(__SSE2__)
    // Sixteen cells at a time: the compared 16-bit lanes are packed to one
    // byte each, and the bytes' top bits are the cells' bits.
    for (; c + 16 <= n; c += 16) {
        const auto* pa = reinterpret_cast<const __m128i*>(a + c * 2);
        const auto* pb = reinterpret_cast<const __m128i*>(b + c * 2);
        const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(pa), _mm_loadu_si128(pb));
        const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1));
        r.w[c >> 6] |= uint64_t(unsigned(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)))) << (c & 63);
    }
#endif
    for (; c < n; ++c) {   // the cells after the last block of 16
        uint16_t va, vb;
        std::memcpy(&va, a + c * 2, 2);
        std::memcpy(&vb, b + c * 2, 2);
        r.w[c >> 6] |= uint64_t(va == vb) << (c & 63);
    }
    return r;
}

// How many cells of two rows of n cells are equal.
int SameCells(const uint8_t* a, const uint8_t* b, int n) { return EqualCells(a, b, n).Count(); }

// A row of n cells folded into one word, to find rows that moved.
uint64_t RowHash(const uint8_t* p, int n) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    int i = 0;
    for (; i + 8 <= n * 2; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n * 2; i += 2) {
        uint16_t w;
        std::memcpy(&w, p + i, 2);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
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

TermRenderer::TermRenderer(const TermCaps& caps) : caps_(caps) {
    known_.assign(ScreenMaxRows, 0);
    frameHash_.assign(ScreenMaxRows, 0);
    ansiCup_ = caps_.cup == "\x1b[%i%p1%d;%p2%dH";
    ansiCuf_ = caps_.cuf == "\x1b[%p1%dC";
    ansiCsr_ = caps_.csr == "\x1b[%i%p1%d;%p2%dr";
    ansiDch_ = caps_.dch == "\x1b[%p1%dP";
    ansiIch_ = caps_.ich == "\x1b[%p1%d@";
    canScroll_ = !caps_.csr.empty() && (!caps_.ind.empty() || !caps_.indn.empty()) &&
                 (!caps_.ri.empty() || !caps_.rin.empty());
    canShift_ = !caps_.dch.empty() && !caps_.ich.empty();
    BuildTables();
}

void TermRenderer::BuildTables() {
    for (int a = 0; a < 256; ++a) {
        int fg = a & 15, bg = (a >> 4) & 15;
        std::string& s = sgr_[a];
        s.clear();
        switch (caps_.colors) {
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
            s = caps_.sgr0;
            if (reverse) s += caps_.rev;
            if (fg & 8) s += caps_.bold;
            break;
        }
        }
        if (a < 16) {
            fgSgr_[a] = "\x1b[" + std::to_string((a & 8 ? 90 : 30) + kPcToAnsi[a & 7]) + "m";
            bgSgr_[a] = "\x1b[" + std::to_string((a & 8 ? 100 : 40) + kPcToAnsi[a & 7]) + "m";
        }
        // What a blank in this attribute looks like: its background alone.
        blank_[a] = caps_.colors == TermColors::Sixteen ? uint8_t(bg)
                    : caps_.colors == TermColors::Eight  ? uint8_t(bg & 7)
                                                         : uint8_t(((bg & 7) != 0 && (fg & 7) == 0) || (bg & 6) != 0);
    }
    // Which ACS characters the terminal has, by their VT100 names.
    bool acsHas[128] = {};
    bool acsUsable = caps_.glyphs == TermGlyphs::Acs && !caps_.smacs.empty() && !caps_.rmacs.empty();
    std::string acsMap[128];
    if (acsUsable)
        for (size_t i = 0; i + 1 < caps_.acsc.size(); i += 2) {
            unsigned char v = caps_.acsc[i], t = caps_.acsc[i + 1];
            if (v < 128 && t >= 0x20 && t < 0x7F) {
                acsHas[v] = true;
                acsMap[v] = std::string(1, char(t));
            }
        }
    for (int b = 0; b < 256; ++b) {
        std::string g;
        glyphAcs_[b] = false;
        if (caps_.glyphs == TermGlyphs::Utf8) {
            Cp437AppendUtf8(uint8_t(b), &g);
        } else {
            char v = AcsFor(uint8_t(b));
            if (v && acsHas[uint8_t(v)]) {
                g = acsMap[uint8_t(v)];
                glyphAcs_[b] = true;
            } else {
                g = std::string(1, Cp437ToAscii(uint8_t(b)));
            }
        }
        glyph_[b] = g;
    }
}

std::string TermRenderer::GlyphBytes(uint8_t ch) const { return glyph_[ch]; }

void TermRenderer::SetSize(int rows, int cols) {
    termRows_ = rows > 0 ? rows : 1;
    termCols_ = cols > 0 ? cols : 1;
    full_ = true;
}

void TermRenderer::Bell(uint16_t freq, uint16_t ms) {
    bell_ = true;
    bellFreq_ = freq;
    bellMs_ = ms;
}

void TermRenderer::Cup(int row, int col, std::string* out) const {
    if (ansiCup_) {
        out->push_back('\x1b');
        out->push_back('[');
        if (row != 0 || col != 0) AppendNum(row + 1, out);
        if (col != 0) {
            out->push_back(';');
            AppendNum(col + 1, out);
        }
        out->push_back('H');
        return;
    }
    const char* s = tiparm(caps_.cup.c_str(), row, col);
    if (s) out->append(TermStripPadding(s));
}

void TermRenderer::Param(const std::string& cap, bool ansi, char final, int n, std::string* out) const {
    if (ansi) {
        out->append("\x1b[", 2);
        AppendNum(n, out);
        out->push_back(final);
        return;
    }
    const char* s = tiparm(cap.c_str(), n);
    if (s) out->append(TermStripPadding(s));
}

void TermRenderer::Move(int row, int col, std::string* out) const {
    if (row == curRow_ && col == curCol_) return;
    if (row == curRow_ && curCol_ >= 0) {
        if (col == 0) {   // a carriage return; raw output leaves it alone
            out->push_back('\r');
            return;
        }
        if (col > curCol_ && !caps_.cuf.empty()) {
            if (ansiCuf_) {
                out->append("\x1b[", 2);
                if (col - curCol_ > 1) AppendNum(col - curCol_, out);
                out->push_back('C');
                return;
            }
            const char* s = tiparm(caps_.cuf.c_str(), col - curCol_);
            if (s && std::strlen(s) < 6) {
                out->append(s);
                return;
            }
        }
    }
    Cup(row, col, out);
}

void TermRenderer::EmitCell(uint8_t ch, uint8_t attr, State* st, std::string* out) const {
    if (st->attr != attr) {
        // Leave the alternate set before an attribute change: sgr0 may or
        // may not leave it by itself.
        if (st->acs) {
            *out += caps_.rmacs;
            st->acs = false;
        }
        // From a known attribute of 16 colours, only the half that changes.
        if (st->attr >= 0 && caps_.colors == TermColors::Sixteen && (st->attr & 0xF0) == (attr & 0xF0))
            *out += fgSgr_[attr & 15];
        else if (st->attr >= 0 && caps_.colors == TermColors::Sixteen && (st->attr & 15) == (attr & 15))
            *out += bgSgr_[attr >> 4];
        else
            *out += sgr_[attr];
        st->attr = attr;
    }
    if (glyphAcs_[ch] != st->acs) {
        *out += glyphAcs_[ch] ? caps_.smacs : caps_.rmacs;
        st->acs = glyphAcs_[ch];
    }
    AppendGlyph(ch, out);
}

void TermRenderer::AppendGlyph(uint8_t ch, std::string* out) const {
    const std::string& g = glyph_[ch];
    if (g.size() == 1)
        out->push_back(g[0]);   // nearly every cell: one byte
    else
        out->append(g);
}

void TermRenderer::DrawRow(const uint8_t* src, int r, int cols, bool all, std::string* out) {
    uint8_t* dst = frame_.data() + size_t(r) * stride_ * 2;
    if (!known_[r]) all = true;
    // The bottom-right cell scrolls a terminal that wraps at once.
    const int end = (caps_.am && !caps_.xenl && r == termRows_ - 1 && cols == termCols_) ? cols - 1 : cols;
    for (int c = 0; c < end; ++c) {
        if (!all) {   // cells exactly as sent are passed over four at a time
            while (c + 4 <= end && Load64(src + c * 2) == Load64(dst + c * 2)) c += 4;
            if (c >= end) break;
        }
        const uint8_t ch = src[c * 2], at = src[c * 2 + 1];
        if (!all && dst[c * 2] == ch && (dst[c * 2 + 1] == at || (ch == ' ' && blank_[dst[c * 2 + 1]] == blank_[at]))) {
            dst[c * 2 + 1] = at;   // a blank looks the same in any colour on the same background
            continue;
        }
        if (r != curRow_ || c != curCol_) {
            // A short gap of unchanged cells in the attribute in effect is
            // cheaper to write again than to move over.
            bool through = false;
            if (r == curRow_ && curCol_ >= 0 && c > curCol_ && c - curCol_ <= 8) {
                size_t cost = 0;
                through = true;
                for (int g = curCol_; g < c && through; ++g) {
                    if (src[g * 2 + 1] != state_.attr || glyphAcs_[src[g * 2]] != state_.acs) through = false;
                    cost += glyph_[src[g * 2]].size();
                }
                if (through) {
                    size_t moveCost;
                    const int n = c - curCol_;
                    if (ansiCuf_ && !caps_.cuf.empty()) {
                        moveCost = n > 1 ? 4 : 3;   // CSI n C, the count left out for 1 (n is at most 8)
                    } else {   // measured by making it
                        const size_t before = out->size();
                        Move(r, c, out);
                        moveCost = out->size() - before;
                        out->resize(before);
                    }
                    if (cost <= moveCost)
                        for (int g = curCol_; g < c; ++g) AppendGlyph(src[g * 2], out);
                    else
                        through = false;
                }
            }
            if (!through) Move(r, c, out);
        }
        if (at == state_.attr && glyphAcs_[ch] == state_.acs)
            AppendGlyph(ch, out);   // the common case: nothing to switch
        else
            EmitCell(ch, at, &state_, out);
        dst[c * 2] = ch;
        dst[c * 2 + 1] = at;
        curRow_ = r;
        curCol_ = c + 1;
        if (curCol_ >= termCols_) curRow_ = curCol_ = -1;   // pending wrap: position unsure
    }
    // The corner left undrawn is counted as drawn: the row is not looked at
    // again for it, and such a row never scrolls.
    if (end < cols) {
        dst[end * 2] = src[end * 2];
        dst[end * 2 + 1] = src[end * 2 + 1];
    }
    known_[r] = 1;
    frameHash_[r] = RowHash(dst, stride_);
}

void TermRenderer::Scroll(int top, int bottom, int n, std::string* out) {
    auto region = [&](int t, int b) {
        if (ansiCsr_) {
            if (t == 0 && b == termRows_ - 1) {
                out->append("\x1b[r");
                return;
            }
            out->append("\x1b[", 2);
            AppendNum(t + 1, out);
            out->push_back(';');
            AppendNum(b + 1, out);
            out->push_back('r');
            return;
        }
        const char* s = tiparm(caps_.csr.c_str(), t, b);
        if (s) out->append(TermStripPadding(s));
    };
    // The lines the scroll brings in take the colours in effect (or the
    // default ones); they are drawn whole afterwards in any case, so the
    // colours stay as they are.  Only the line-drawing set is left.
    if (state_.acs) {
        *out += caps_.rmacs;
        state_.acs = false;
    }
    region(top, bottom);
    curRow_ = curCol_ = -1;   // setting the region may move the cursor
    const int count = n > 0 ? n : -n;
    const std::string& one = n > 0 ? caps_.ind : caps_.ri;
    const std::string& many = n > 0 ? caps_.indn : caps_.rin;
    Move(n > 0 ? bottom : top, 0, out);
    if (!many.empty() && (count > 1 || one.empty())) {
        const char* s = tiparm(many.c_str(), count);
        if (s) out->append(TermStripPadding(s));
    } else {
        for (int i = 0; i < count; ++i) *out += one;
    }
    region(0, termRows_ - 1);
    curRow_ = curCol_ = -1;
    // What the terminal now shows: the rows moved, the ones brought in unknown.
    const size_t rowBytes = size_t(stride_) * 2;
    uint8_t* f = frame_.data();
    if (n > 0) {
        std::memmove(f + size_t(top) * rowBytes, f + size_t(top + count) * rowBytes,
                     size_t(bottom - top + 1 - count) * rowBytes);
        std::memmove(&known_[size_t(top)], &known_[size_t(top + count)], size_t(bottom - top + 1 - count));
        std::memset(&known_[size_t(bottom - count + 1)], 0, size_t(count));
        std::memmove(&frameHash_[size_t(top)], &frameHash_[size_t(top + count)],
                     size_t(bottom - top + 1 - count) * sizeof(uint64_t));
    } else {
        std::memmove(f + size_t(top + count) * rowBytes, f + size_t(top) * rowBytes,
                     size_t(bottom - top + 1 - count) * rowBytes);
        std::memmove(&known_[size_t(top + count)], &known_[size_t(top)], size_t(bottom - top + 1 - count));
        std::memset(&known_[size_t(top)], 0, size_t(count));
        std::memmove(&frameHash_[size_t(top + count)], &frameHash_[size_t(top)],
                     size_t(bottom - top + 1 - count) * sizeof(uint64_t));
    }
}

bool TermRenderer::ScrollRows(const ScreenModel& m, int rows, const uint8_t* differ, std::string* out) {
    // The last row of a terminal that wraps at once keeps its corner cell
    // undrawn, so it never takes part.
    if (caps_.am && !caps_.xenl && rows >= termRows_) rows = termRows_ - 1;
    if (rows < 3) return false;
    const int W = stride_;
    const size_t rowBytes = size_t(W) * 2;
    // Rows that changed, and the fold of each row now and as last sent.
    uint64_t now[ScreenMaxRows];
    const uint64_t* was = frameHash_.data();
    bool diff[ScreenMaxRows];
    int changed = 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* a = m.cells + size_t(r) * rowBytes;
        diff[r] = !known_[r] || differ[r];
        if (diff[r]) {
            ++changed;
            now[r] = RowHash(a, W);
        } else {
            now[r] = was[r];
        }
    }
    // A highlight moving changes two rows; a scroll changes more.
    if (changed < 3) return false;
    // Each changed row votes for the shifts at which it equals a row last
    // sent; the longest run of the shift with the most votes is taken.
    int votes[2 * ScreenMaxRows];
    std::fill(votes + ScreenMaxRows - rows, votes + ScreenMaxRows + rows, 0);
    int sent[ScreenMaxRows], nSent = 0;   // the rows whose terminal picture is known
    for (int o = 0; o < rows; ++o)
        if (known_[o]) sent[nSent++] = o;
    for (int r = 0; r < rows; ++r) {
        if (!diff[r]) continue;
        const uint64_t h = now[r];
        for (int j = 0; j < nSent; ++j) {
            const int o = sent[j];
            if (was[o] == h && o != r) ++votes[o - r + ScreenMaxRows];
        }
    }
    int bestVotes = 0, bestK = 0;
    for (int k = 1; k < rows; ++k)
        for (int sk : {k, -k})
            if (votes[sk + ScreenMaxRows] > bestVotes) {
                bestVotes = votes[sk + ScreenMaxRows];
                bestK = sk;
            }
    if (bestVotes < 2) return false;
    int bestLen = 0, bestStart = 0, run = 0;
    for (int r = 0; r < rows; ++r) {
        const int o = r + bestK;
        const bool ok = o >= 0 && o < rows && diff[r] && known_[o] && now[r] == was[o];
        run = ok ? run + 1 : 0;
        if (run > bestLen) {
            bestLen = run;
            bestStart = r - run + 1;
        }
    }
    // Worth a scroll when more rows come for free than are brought in.
    const int count = bestK > 0 ? bestK : -bestK;
    if (bestLen < 2 || bestLen < count) return false;
    for (int r = bestStart; r < bestStart + bestLen; ++r)   // the fold can collide: check the cells
        if (std::memcmp(m.cells + size_t(r) * rowBytes, frame_.data() + size_t(r + bestK) * rowBytes, rowBytes) != 0)
            return false;
    // Rows next to the run that moved with it but changed a little (a
    // scroll mark, a highlight) move too when more of their cells match
    // the moved row than the row in place.
    auto alike = [&](int r, int o) {
        return SameCells(m.cells + size_t(r) * rowBytes, frame_.data() + size_t(o) * rowBytes, W);
    };
    auto movesToo = [&](int r) {
        const int o = r + bestK;
        if (r < 0 || r >= rows || o < 0 || o >= rows || !known_[o]) return false;
        const int moved = alike(r, o);
        return moved >= W / 2 && moved > (known_[r] ? alike(r, r) : 0);
    };
    while (movesToo(bestStart - 1)) {
        --bestStart;
        ++bestLen;
    }
    while (movesToo(bestStart + bestLen)) ++bestLen;
    const int end = bestStart + bestLen - 1;
    if (bestK > 0)
        Scroll(bestStart, end + bestK, bestK, out);
    else
        Scroll(bestStart + bestK, end, bestK, out);
    return true;
}

void TermRenderer::ShiftCells(const ScreenModel& m, int rows, uint8_t* differ, std::string* out) {
    if (caps_.am && !caps_.xenl && rows >= termRows_) rows = termRows_ - 1;
    const int W = stride_;
    const size_t rowBytes = size_t(W) * 2;
    // The cells of a that are cells of b shifted by sh (a[c] == b[c + sh]),
    // with c + sh within the row.  pad is b with kPad cells before and
    // after it, so that every shift reads within it.
    constexpr int kPad = 24;
    const RowBits whole = RowBits::First(W);
    auto shifted = [W](const uint8_t* a, const uint8_t* pad, int sh) {
        const RowBits eq = EqualCells(a, pad + size_t(kPad + sh) * 2, W);
        const int from = sh < 0 ? -sh : 0, to = sh > 0 ? W - sh : W;
        RowBits within = RowBits::First(to);
        for (int i = 0; i < RowBits::kWords; ++i) within.w[i] &= ~RowBits::First(from).w[i];
        return eq & within;
    };
    // Of the runs of cells in eq, the first with the most cells not already
    // in place (set in moved), from its start to the last such cell, is
    // [*start, *start + *len); returns that count.
    auto longest = [W](const RowBits& eq, const RowBits& moved, int* start, int* len) {
        int best = 0;
        for (int c = eq.Next(0, true); c < W;) {
            const int e = eq.Next(c, false);
            const int gain = moved.CountIn(c, e);
            if (gain > best) {
                best = gain;
                *start = c;
                *len = moved.LastIn(c, e) - c + 1;
            }
            c = eq.Next(e, true);
        }
        return best;
    };
    auto movedOf = [&whole, W](const uint8_t* a, const uint8_t* b) {
        const RowBits eq = EqualCells(a, b, W);
        RowBits r;
        for (int i = 0; i < RowBits::kWords; ++i) r.w[i] = ~eq.w[i] & whole.w[i];
        return r;
    };
    uint8_t pad[(ScreenMaxCols + 2 * kPad) * 2] = {};
    auto padOf = [&pad, W](const uint8_t* b) { std::memcpy(pad + kPad * 2, b, size_t(W) * 2); };
    // Cells move sideways in many rows at once (the grid's columns): only
    // with several rows changed is a shift looked for.
    bool rowDiffers[ScreenMaxRows];
    int changedRows = 0;
    for (int r = 0; r < rows; ++r) {
        rowDiffers[r] = known_[r] && differ[r];
        changedRows += rowDiffers[r];
    }
    if (changedRows < 4) return;
    // The shift: found once, on the first row with many changed cells.
    int shift = 0;
    for (int r = 0; r < rows && !shift; ++r) {
        if (!rowDiffers[r]) continue;
        const uint8_t* a = m.cells + size_t(r) * rowBytes;
        const uint8_t* b = frame_.data() + size_t(r) * rowBytes;
        const RowBits moved = movedOf(a, b);
        if (moved.Count() < 24) continue;
        padOf(b);
        // A shift is tried in full only where a sample of every fourth
        // cell finds it bringing several changed cells into place.
        const uint64_t q = 0x1111111111111111ull;
        const RowBits sampled = moved & RowBits{{q, q, q, q}};
        int bestGain = 0, start = 0, len = 0;
        for (int sh = -kPad; sh <= kPad; ++sh) {
            if (sh == 0) continue;
            const RowBits eq = shifted(a, pad, sh);
            if ((eq & sampled).Count() < 3) continue;
            const int gain = longest(eq, moved, &start, &len);
            if (gain > bestGain) {
                bestGain = gain;
                shift = sh;
            }
        }
        if (bestGain < 12) shift = 0;
        break;
    }
    if (!shift) return;
    const int n = shift > 0 ? shift : -shift;
    for (int r = 0; r < rows; ++r) {
        // A row already in place gains nothing from a shift.
        if (!rowDiffers[r]) continue;
        const uint8_t* a = m.cells + size_t(r) * rowBytes;
        uint8_t* b = frame_.data() + size_t(r) * rowBytes;
        int start = 0, len = 0;
        const RowBits moved = movedOf(a, b);
        const int before = moved.Count();
        padOf(b);
        // Worth it where more cells come for free than the two edits cost.
        const int gain = longest(shifted(a, pad, shift), moved, &start, &len);
        if (gain < 12 || len <= n) continue;
        // The run moves only where that leaves fewer cells to send than the
        // plain cell diff (the cells opened counted in): the run's cells
        // not in place come for free, the n opened ones are sent.
        if (before - gain + n >= before) continue;
        // Left (shift > 0): delete n at the run's start, insert n after it;
        // right: delete n after the run's source, insert n before it.
        const int del = shift > 0 ? start : start - n + len;
        const int ins = shift > 0 ? start + len : start - n;
        Move(r, del, out);
        Param(caps_.dch, ansiDch_, 'P', n, out);
        curRow_ = r;   // deleting and inserting leave the cursor where it is
        curCol_ = del;
        Move(r, ins, out);
        Param(caps_.ich, ansiIch_, '@', n, out);
        curCol_ = ins;
        // The terminal's row now: the run moved, n blank cells opened, which
        // are marked as differing from anything so that they are drawn.
        std::memmove(b + size_t(start) * 2, b + size_t(start + shift) * 2, size_t(len) * 2);
        const int open = shift > 0 ? start + len : start - n;
        for (int c = open; c < open + n; ++c) {
            b[c * 2] = uint8_t(~a[c * 2]);
            b[c * 2 + 1] = uint8_t(~a[c * 2 + 1]);
        }
        DrawRow(a, r, W, false, out);
        differ[r] = 0;   // the row is now as the model has it
    }
}

void TermRenderer::Render(const ScreenModel& m, std::string* out) {
    if (m.rows != lastRows_ || m.cols != lastCols_) full_ = true;
    // The frame keeps the model's row width.
    stride_ = m.cols;
    const int rows = m.rows < termRows_ ? m.rows : termRows_;
    const int cols = m.cols < termCols_ ? int(m.cols) : termCols_;
    const bool full = full_;
    // Per row: 1 where the model differs from what was last sent (only
    // worked out once for the line and character moves, which keep it up to date).
    uint8_t differ[ScreenMaxRows] = {};
    bool haveDiffer = false;
    const size_t rowBytes = size_t(stride_) * 2;
    const size_t span = size_t(cols) * 2;
    if (full) {
        if (state_.acs) *out += caps_.rmacs;
        if (caps_.glyphs == TermGlyphs::Acs) *out += caps_.enacs;
        *out += caps_.sgr0;
        *out += caps_.clear;
        state_ = State{};
        state_.attr = -1;
        cursorShown_ = -1;   // the terminal may have shown it meanwhile (after a stop)
        curRow_ = caps_.clear.empty() ? -1 : 0;
        curCol_ = caps_.clear.empty() ? -1 : 0;
        lastRows_ = m.rows;
        lastCols_ = m.cols;
        full_ = false;
        // As large as the model: a frame repainted whole fills what it uses.
        const size_t need = size_t(m.rows) * m.cols * 2;
        if (frame_.size() < need) frame_.resize(need);
    } else if (cols == int(m.cols) && cols == termCols_) {
        // The terminal's own moving of lines and characters works on whole
        // terminal lines: only where they are the model's.
        auto compare = [&] {
            for (int r = 0; r < rows; ++r)
                differ[r] = std::memcmp(m.cells + size_t(r) * rowBytes, frame_.data() + size_t(r) * rowBytes,
                                        rowBytes) != 0;
        };
        compare();
        haveDiffer = true;
        if (canScroll_ && ScrollRows(m, rows, differ, out)) compare();
        if (canShift_) ShiftCells(m, rows, differ, out);
    }
    for (int r = 0; r < rows; ++r) {
        const uint8_t* src = m.cells + size_t(r) * rowBytes;
        if (!full && known_[r] &&
            (haveDiffer ? !differ[r] : std::memcmp(src, frame_.data() + size_t(r) * rowBytes, span) == 0))
            continue;
        DrawRow(src, r, cols, full, out);
    }
    // The cursor: shown in the model's place when visible and on the terminal.
    bool show = m.cursor.attr != 0xFFFF && m.curRow < rows && m.curCol < cols;
    if (show) {
        Move(m.curRow, m.curCol, out);
        curRow_ = m.curRow;
        curCol_ = m.curCol;
    }
    if (int(show) != cursorShown_) {
        *out += show ? caps_.cnorm : caps_.civis;
        cursorShown_ = show;
    }
    if (bell_) {
        if (caps_.linuxConsole && bellFreq_ > 0)
            *out += "\x1b[10;" + std::to_string(bellFreq_) + "]\x1b[11;" + std::to_string(bellMs_) + "]";
        *out += caps_.bel;
        bell_ = false;
    }
}
