// The renderer's frame compare: the model held against the frame last sent,
// and only the runs of cells that changed written, one attribute change at
// a time, then the cursor and any tone.  Before the cells, rows and runs of
// cells that moved (found by the motion searches, motion.h) are moved by
// the terminal's scroll region and its character deletes and inserts.  The
// escapes come from the capabilities and their tables (caps.h).
#include "platform/term/render.h"

#include <cstring>

#include <term.h>
#undef lines
#undef columns

#include "platform/term/motion.h"
#include "platform/term/renderint.h"

namespace {

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Four cells as one word: per cell, its byte in the low half of a 16-bit
// lane and its attribute in the high half.
constexpr uint64_t kLaneChars = 0x00FF00FF00FF00FFull;
constexpr uint64_t kLaneLow15 = 0x7FFF7FFF7FFF7FFFull;
constexpr uint64_t kLaneTop = 0x8000800080008000ull;
constexpr uint64_t kLaneBlanks = 0x0020002000200020ull;

// Per lane of v: its top bit set where the lane is not zero.
uint64_t LanesSet(uint64_t v) { return (((v & kLaneLow15) + kLaneLow15) | v) & kLaneTop; }

// Of four cells of the model (s) against the frame (x: the two xored), the
// ones to draw, as LanesSet: a byte that differs, or an attribute that
// differs where the cell is not a blank or where the bits that show in a
// blank (look, per lane) differ.
uint64_t CellsToDraw(uint64_t s, uint64_t x, uint64_t look) {
    const uint64_t attrs = x & ~kLaneChars;
    return LanesSet((x & kLaneChars) | (x & look)) | (LanesSet(attrs) & LanesSet((s ^ kLaneBlanks) & kLaneChars));
}

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// The bytes of CSI n and a final byte, the count left out where it is 1.
size_t CsiCost(int n) { return 3 + size_t(n > 1 ? Digits(n) : 0); }

// A run of text in one attribute ends where the glyphs after its first
// cell come to more than this less four bytes; the next run goes on there.
constexpr size_t kRunBytes = 256;

// The most bytes PutCsi writes.
constexpr size_t kCsiBytes = 6;

// Writes CSI n and a final byte for a count of a screen (below 1000), the
// count left out where it is 1; returns its length.
size_t PutCsi(int n, char final, char* p) {
    p[0] = '\x1b';
    p[1] = '[';
    size_t i = 2;
    if (n > 1) {
        if (n >= 100) p[i++] = char('0' + n / 100);
        if (n >= 10) p[i++] = char('0' + n / 10 % 10);
        p[i++] = char('0' + n % 10);
    }
    p[i++] = final;
    return i;
}

void AppendCsi(int n, char final, std::string* out) {
    if (n < 1000) {   // every count of a screen: made in place, appended at once
        char buf[kCsiBytes];
        out->append(buf, PutCsi(n, final, buf));
        return;
    }
    out->append("\x1b[", 2);
    AppendNum(n, out);
    out->push_back(final);
}

}  // namespace

std::string TermRenderer::GlyphBytes(uint8_t ch) const { return std::string(tables_.GlyphOf(ch)); }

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
    // The attribute bits a blank shows (TermTables::blank): its background.
    // Monochrome's look is no such set, and only attributes alike are taken
    // as looking alike four cells at a time.
    blankLook_ = caps_.colors == TermColors::Sixteen ? 0xF000F000F000F000ull
                 : caps_.colors == TermColors::Eight ? 0x7000700070007000ull
                                                     : 0xFF00FF00FF00FF00ull;
    blankLookExact_ = caps_.colors != TermColors::Mono;
    acsUsed_ = caps_.glyphs == TermGlyphs::Acs;   // only there may a glyph be in the line-drawing set
    TermBuildTables(caps_, &tables_);
}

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

size_t TermRenderer::CufCost(int n) const {
    if (ansiCuf_) return CsiCost(n);
    if (caps_.cuf.empty()) return ~size_t(0);
    const char* s = tiparm(caps_.cuf.c_str(), n);
    return s && std::strlen(s) < 6 ? std::strlen(s) : ~size_t(0);
}

bool TermRenderer::RightAlongLine(int row, int col) const {
    return row == curRow_ && col > curCol_ && curCol_ >= 0 && curCol_ < termCols_ && ansiCuf_;
}

size_t TermRenderer::PlanMove(int row, int col, MovePlan* p) const {
    *p = MovePlan{};
    // Right along the line (the common move): nothing is shorter than CSI n C.
    if (RightAlongLine(row, col)) {
        p->h = MovePlan::HCuf;
        p->m = col - curCol_;
        return CsiCost(p->m);
    }
    p->cup = true;
    size_t cup;
    if (ansiCup_) {
        cup = row == 0 && col == 0 ? 3 : col == 0 ? 3 + Digits(row + 1) : 4 + Digits(row + 1) + Digits(col + 1);
    } else {
        const char* s = tiparm(caps_.cup.c_str(), row, col);
        cup = s ? std::strlen(s) : 0;
    }
    if (curRow_ < 0 || curCol_ < 0) return cup;
    // Past the last column (a wrap pending) only a carriage return is sure
    // to take the cursor somewhere known: to the start of its line.
    const bool pending = curCol_ >= termCols_;
    const int from = pending ? 0 : curCol_;
    constexpr size_t kNone = ~size_t(0);
    MovePlan m;
    m.cr = pending;
    size_t cost = pending ? 1 : 0;
    const int dr = row - curRow_;
    if (dr != 0) {   // the line: by line feeds, up or down by n, or to the line
        const int a = dr > 0 ? dr : -dr;
        size_t v = kNone;
        if (dr > 0 && tables_.lf) {
            v = size_t(a);
            m.v = MovePlan::VLf;
        }
        if (dr > 0 ? tables_.cud : tables_.cuu) {
            const size_t c = CsiCost(a);
            if (c < v) {
                v = c;
                m.v = dr > 0 ? MovePlan::VCud : MovePlan::VCuu;
            }
        }
        if (v == kNone && !tables_.vpa) return cup;
        m.n = a;
        if (tables_.vpa && CsiCost(row + 1) < v) {
            v = CsiCost(row + 1);
            m.v = MovePlan::VVpa;
            m.n = row + 1;
        }
        cost += v;
    }
    const int dc = col - from;
    if (dc != 0) {   // the column: a return, right or left by n, to the column, or a return and right
        size_t h = kNone;
        bool cr = false;
        if (col == 0 && !pending) {
            h = 1;
            cr = true;
        } else if (dc > 0) {
            h = CufCost(dc);
            m.h = MovePlan::HCuf;
            m.m = dc;
        } else {
            if (tables_.bs) {
                h = size_t(-dc);
                m.h = MovePlan::HBs;
                m.m = -dc;
            }
            if (tables_.cub && CsiCost(-dc) < h) {
                h = CsiCost(-dc);
                m.h = MovePlan::HCub;
                m.m = -dc;
            }
            const size_t c = CufCost(col);
            if (c != kNone && c + 1 < h) {
                h = c + 1;
                m.h = MovePlan::HCuf;
                m.m = col;
                cr = true;
            }
        }
        if (tables_.hpa && CsiCost(col + 1) < h) {
            h = CsiCost(col + 1);
            m.h = MovePlan::HHpa;
            m.m = col + 1;
            cr = false;
        }
        if (h == kNone) return cup;
        cost += h;
        m.cr = m.cr || cr;
    }
    if (cost >= cup) return cup;
    *p = m;
    return cost;
}

void TermRenderer::Move(int row, int col, std::string* out) const {
    if (row == curRow_ && col == curCol_) return;
    if (RightAlongLine(row, col)) {
        AppendCsi(col - curCol_, 'C', out);   // right along the line: as PlanMove finds, without the search
        return;
    }
    MovePlan p;
    PlanMove(row, col, &p);
    if (p.cup) {
        Cup(row, col, out);
        return;
    }
    if (p.cr) out->push_back('\r');   // raw output leaves it alone
    switch (p.v) {
    case MovePlan::VNone: break;
    case MovePlan::VLf: out->append(size_t(p.n), '\n'); break;
    case MovePlan::VCud: AppendCsi(p.n, 'B', out); break;
    case MovePlan::VCuu: AppendCsi(p.n, 'A', out); break;
    case MovePlan::VVpa: AppendCsi(p.n, 'd', out); break;
    }
    switch (p.h) {
    case MovePlan::HNone: break;
    case MovePlan::HCuf:
        if (ansiCuf_) {
            AppendCsi(p.m, 'C', out);
        } else if (const char* s = tiparm(caps_.cuf.c_str(), p.m)) {
            out->append(s);
        }
        break;
    case MovePlan::HBs: out->append(size_t(p.m), '\b'); break;
    case MovePlan::HCub: AppendCsi(p.m, 'D', out); break;
    case MovePlan::HHpa: AppendCsi(p.m, 'G', out); break;
    }
}

void TermRenderer::EmitCell(uint8_t ch, uint8_t attr, State* st, std::string* out) const {
    SetAttr(attr, st, out);
    if (tables_.glyphAcs[ch] != st->acs) {
        *out += tables_.glyphAcs[ch] ? caps_.smacs : caps_.rmacs;
        st->acs = tables_.glyphAcs[ch];
    }
    AppendGlyph(ch, out);
}

void TermRenderer::SetAttr(uint8_t attr, State* st, std::string* out) const {
    if (st->attr != attr) {
        // Leave the alternate set before an attribute change: sgr0 may or
        // may not leave it by itself.
        if (st->acs) {
            *out += caps_.rmacs;
            st->acs = false;
        }
        // From a known attribute of 16 colours, only the half that changes.
        if (st->attr >= 0 && caps_.colors == TermColors::Sixteen && (st->attr & 0xF0) == (attr & 0xF0))
            out->append(TermTables::FgSgr(attr & 15));
        else if (st->attr >= 0 && caps_.colors == TermColors::Sixteen && (st->attr & 15) == (attr & 15))
            out->append(TermTables::BgSgr(attr >> 4));
        else
            out->append(tables_.Sgr(attr));
        st->attr = attr;
    }
}

void TermRenderer::AppendGlyph(uint8_t ch, std::string* out) const {
    const TermTables::Glyph& g = tables_.glyph[ch];
    if (g.n == 1)
        out->push_back(g.b[0]);   // nearly every cell: one byte
    else
        out->append(g.b, g.n);
}

uint8_t TermRenderer::BlankPen(const uint8_t* src, const uint8_t* dst, int r, int c, int end, bool all,
                               uint8_t at) const {
    if (!((at ^ state_.attr) & 0x0F) || state_.attr < 0 || caps_.colors != TermColors::Sixteen ||
        (r == cursorRowNext_ && c == cursorColNext_))
        return at;
    const uint8_t keep = uint8_t((state_.attr & 0x0F) | (at & 0xF0));
    const int e = c + 1;
    const bool again = e >= end || (!all && std::memcmp(src + e * 2, dst + e * 2, 2) == 0) ||
                       (src[e * 2] != ' ' && (src[e * 2 + 1] & 0x0F) == (keep & 0x0F));
    return tables_.blank[keep] == tables_.blank[at] && again ? keep : at;
}

void TermRenderer::DrawRow(const uint8_t* src, int r, int cols, bool all, std::string* out) {
    uint8_t* dst = frame_.data() + size_t(r) * stride_ * 2;
    if (!known_[r]) all = true;
    // The bottom-right cell scrolls a terminal that wraps at once.
    const int end = (caps_.am && !caps_.xenl && r == termRows_ - 1 && cols == termCols_) ? cols - 1 : cols;
    // Runs of blanks may be erased where the erase leaves what the model shows.
    const bool erases = ErasesInColour() && cols == termCols_ && (tables_.ech || tables_.el);
    // The tables, read through locals: the frame's cells are written as
    // bytes, which could be anything as far as the compiler knows.
    const TermTables::Glyph* const glyph = tables_.glyph;
    const bool* const glyphAcs = tables_.glyphAcs;
    const uint8_t* const blank = tables_.blank;
    const uint64_t look = blankLook_;
    const bool lookExact = blankLookExact_;
    const bool acsUsed = acsUsed_;
    // The bytes of the moves right along the line and of the glyphs in the
    // attribute in effect gather here and go out at once, before anything
    // that appends to out itself.  A glyph is copied as its four bytes.
    char buf[512];
    size_t n = 0;
    auto flush = [&] {
        if (n) out->append(buf, n);
        n = 0;
    };
    auto put = [&](uint8_t ch) {
        std::memcpy(buf + n, &glyph[ch], 4);
        n += glyph[ch].n;
    };
    for (int c = 0; c < end; ++c) {
        const uint8_t* sc = src + c * 2;
        uint8_t* dc = dst + c * 2;
        if (!all) {
            // Cells that look as sent are passed over four at a time, the
            // frame taking their attributes (a blank looks the same in any
            // colour on the same background); the search stops at the
            // first cell to draw.
            bool toDraw = false;
            while (c + 4 <= end) {
                const uint64_t sw = Load64(sc), dw = Load64(dc), x = sw ^ dw;
                if (x != 0) {
                    const uint64_t draw = CellsToDraw(sw, x, look);
                    const int k = draw ? __builtin_ctzll(draw) >> 4 : 4;
                    const uint64_t before = k == 4 ? ~0ull : (1ull << (k * 16)) - 1;   // the cells before it
                    const uint64_t taken = (dw & ~before) | (sw & before);
                    std::memcpy(dc, &taken, 8);
                    if (k < 4) {
                        c += k;
                        sc += k * 2;
                        dc += k * 2;
                        toDraw = lookExact;
                        break;
                    }
                }
                c += 4;
                sc += 8;
                dc += 8;
            }
            if (c >= end) break;
            if (!toDraw && dc[0] == sc[0] && (dc[1] == sc[1] || (sc[0] == ' ' && blank[dc[1]] == blank[sc[1]]))) {
                dc[1] = sc[1];
                continue;
            }
        }
        const uint8_t ch = sc[0], at = sc[1];
        if (ch == ' ' && erases) {
            flush();
            if (EraseBlanks(src, r, c, cols, all, out, &c)) continue;
        }
        if (r != curRow_ || c != curCol_) {
            // A short gap of unchanged cells in the attribute in effect is
            // cheaper to write again than to move over.
            bool through = false;
            if (r == curRow_ && curCol_ >= 0 && c > curCol_ && c - curCol_ <= 8) {
                size_t cost = 0;
                through = true;
                for (int g = curCol_; g < c && through; ++g) {
                    const uint8_t ga = src[g * 2 + 1];
                    if ((ga != state_.attr && !(src[g * 2] == ' ' && blank[ga] == blank[state_.attr] &&
                                                !(r == cursorRowNext_ && g == cursorColNext_))) ||
                        glyphAcs[src[g * 2]] != state_.acs)
                        through = false;
                    cost += glyph[src[g * 2]].n;
                }
                if (through) {
                    MovePlan plan;
                    if (cost <= (ansiCuf_ ? CsiCost(c - curCol_) : PlanMove(r, c, &plan))) {
                        if (n + 8 * 3 + 1 > sizeof buf) flush();
                        for (int g = curCol_; g < c; ++g) put(src[g * 2]);
                    } else {
                        through = false;
                    }
                }
            }
            if (!through) {
                if (RightAlongLine(r, c)) {
                    // Right along the line: as Move sends it.
                    if (n + kCsiBytes > sizeof buf) flush();
                    n += PutCsi(c - curCol_, 'C', buf + n);
                } else {
                    flush();
                    Move(r, c, out);
                }
            }
        }
        // A blank may go in the foreground in effect (BlankPen); the frame
        // keeps it as the model has it, which looks the same.
        if (at == state_.attr && glyphAcs[ch] == state_.acs) [[likely]] {   // the common case: nothing to switch
            if (n + 4 > sizeof buf) flush();
            put(ch);
        } else {
            flush();
            EmitCell(ch, ch == ' ' ? BlankPen(src, dst, r, c, end, all, at) : at, &state_, out);
        }
        dc[0] = ch;
        dc[1] = at;
        // The cells after it that are to be sent in the same attribute and
        // character set (a run of text) go out with it, up to kRunBytes of
        // them; the cell after a run cut there starts the next.
        int e = c + 1;
        const int attr = state_.attr;
        const bool acs = state_.acs;
        if (n + kRunBytes > sizeof buf) flush();   // room for the whole run
        for (const size_t last = n + kRunBytes - 4; e < end && n <= last; ++e) {
            const uint8_t ch2 = src[e * 2], at2 = src[e * 2 + 1];
            if (at2 != attr || (acsUsed && glyphAcs[ch2] != acs)) break;
            if (!all && dst[e * 2] == ch2 && (dst[e * 2 + 1] == at2 || (ch2 == ' ' && blank[dst[e * 2 + 1]] == blank[at2])))
                break;   // as sent: passed over as above
            put(ch2);
            dst[e * 2] = ch2;
            dst[e * 2 + 1] = at2;
        }
        c = e - 1;
        curRow_ = r;
        curCol_ = e;
        // Past the last column a wrap is pending: the cursor is sure only
        // to come back to its line's start, and only where the wrap waits
        // for the next character.
        if (curCol_ >= termCols_ && !(caps_.am && caps_.xenl)) curRow_ = curCol_ = -1;
    }
    flush();
    // The corner left undrawn is counted as drawn: the row is not looked at
    // again for it, and such a row never scrolls.
    if (end < cols) {
        dst[end * 2] = src[end * 2];
        dst[end * 2 + 1] = src[end * 2 + 1];
    }
    known_[r] = 1;
    frameHash_[r] = RowHash(dst, stride_);
}

bool TermRenderer::EraseBlanks(const uint8_t* src, int r, int c, int cols, bool all, std::string* out, int* last) {
    uint8_t* dst = frame_.data() + size_t(r) * stride_ * 2;
    const uint8_t look = tables_.blank[src[c * 2 + 1]];
    auto same = [&](int i) { return src[i * 2] == ' ' && tables_.blank[src[i * 2 + 1]] == look; };
    auto drawn = [&](int i) { return !all && dst[i * 2] == ' ' && tables_.blank[dst[i * 2 + 1]] == look; };
    // The run of blanks that look alike, and the last of them not shown yet.
    int e = c + 1, lastNew = c;
    while (e < cols && same(e)) {
        if (!drawn(e)) lastNew = e;
        ++e;
    }
    const int n = lastNew - c + 1;
    // The next cell of the row still to draw, if any.
    int next = -1;
    for (int i = e; i < cols && next < 0; ++i)
        if (all || dst[i * 2] != src[i * 2] ||
            (dst[i * 2 + 1] != src[i * 2 + 1] && !(src[i * 2] == ' ' && tables_.blank[dst[i * 2 + 1]] == tables_.blank[src[i * 2 + 1]])))
            next = i;
    const bool toEnd = next < 0 && e == cols && tables_.el;
    if (!toEnd && !tables_.ech) return false;
    // Written, the blanks cost a byte each and leave the cursor after them;
    // erased, the escape and, with more to draw, a longer move from the run's start.
    size_t erase = toEnd ? 3 : CsiCost(n);
    if (next >= 0) {   // a short gap after written blanks may be written again rather than moved over
        const int gap = next - c - n;
        erase += CsiCost(next - c) - (gap == 0 ? 0 : gap < 3 ? size_t(gap) : CsiCost(gap));
    }
    // A change of attribute is not counted: the cells after the run are
    // mostly in the run's attribute, so it is made either way.
    if (erase >= size_t(n)) return false;
    const uint8_t at = src[c * 2 + 1];
    const bool penFits = state_.attr >= 0 && tables_.blank[state_.attr] == look;
    if (r != curRow_ || c != curCol_) Move(r, c, out);
    if (!penFits) SetAttr(at, &state_, out);
    const int to = toEnd ? cols : c + n;
    if (toEnd)
        out->append("\x1b[K", 3);
    else
        AppendCsi(n, 'X', out);
    std::memcpy(dst + c * 2, src + c * 2, size_t(to - c) * 2);
    curRow_ = r;   // erasing leaves the cursor where it is
    curCol_ = c;
    *last = to - 1;
    return true;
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
    TermScrollFrame(TermFrame{frame_.data(), known_.data(), frameHash_.data(), stride_}, TermScroll{top, bottom, n});
    // Where the lines brought in are blank in the colours in effect, only
    // what is not blank in them is drawn.
    if (ErasesInColour() && state_.attr >= 0) {
        const int first = n > 0 ? bottom - count + 1 : top;
        BlankRows(first, first + count, state_.attr);
    }
}

void TermRenderer::BlankRows(int from, int to, int attr) {
    uint8_t eight[16];   // eight blank cells, copied along the row
    for (int i = 0; i < 16; i += 2) {
        eight[i] = ' ';
        eight[i + 1] = uint8_t(attr);
    }
    if (from >= to) return;
    // The first row is made and folded; the others are copies of it.
    const size_t rowBytes = size_t(stride_) * 2;
    uint8_t* first = frame_.data() + size_t(from) * rowBytes;
    int c = 0;
    for (; c + 8 <= stride_; c += 8) std::memcpy(first + c * 2, eight, 16);
    std::memcpy(first + c * 2, eight, size_t(stride_ - c) * 2);
    const uint64_t hash = RowHash(first, stride_);
    for (int r = from; r < to; ++r) {
        if (r > from) std::memcpy(frame_.data() + size_t(r) * rowBytes, first, rowBytes);
        known_[r] = 1;
        frameHash_[r] = hash;
    }
}

int TermRenderer::CommonBlank(const uint8_t* cells, int from, int to, int cols, int shows[16]) const {
    int attrOf[16] = {};   // per way of showing: an attribute of its blanks
    for (int i = 0; i < 16; ++i) shows[i] = 0;
    // Every other cell is looked at: enough to choose by.
    for (int r = from; r < to; ++r) {
        const uint8_t* p = cells + size_t(r) * stride_ * 2;
        for (int c = 0; c < cols; c += 2)
            if (p[c * 2] == ' ') {
                const int k = tables_.blank[p[c * 2 + 1]];
                ++shows[k];
                attrOf[k] = p[c * 2 + 1];
            }
    }
    int best = 0;
    for (int k = 1; k < 16; ++k)
        if (shows[k] > shows[best]) best = k;
    return attrOf[best];
}

bool TermRenderer::ScrollRows(const ScreenModel& m, int rows, const uint8_t* differ, bool loose, int* newFrom,
                              int* newTo, bool* newAtBottom, std::string* out) {
    // The last row of a terminal that wraps at once keeps its corner cell
    // undrawn, so it never takes part.
    if (caps_.am && !caps_.xenl && rows >= termRows_) rows = termRows_ - 1;
    TermScroll s;
    if (!TermFindScroll(m.cells, TermFrame{frame_.data(), known_.data(), frameHash_.data(), stride_}, rows, differ, &s,
                        loose))
        return false;
    const int count = s.n > 0 ? s.n : -s.n;
    const int first = s.n > 0 ? s.bottom - count + 1 : s.top;
    *newFrom = first;
    *newTo = first + count;
    *newAtBottom = s.n > 0;
    // The lines brought in are blank in the colours in effect: in those of
    // most of their blanks where that saves more than the change costs.
    if (ErasesInColour()) {
        int shows[16];
        const int attr = CommonBlank(m.cells, first, first + count, stride_, shows);
        if (state_.attr < 0 || (tables_.blank[attr] != tables_.blank[state_.attr] &&
                                shows[tables_.blank[attr]] - shows[tables_.blank[state_.attr]] > 4))
            SetAttr(uint8_t(attr), &state_, out);
    }
    Scroll(s.top, s.bottom, s.n, out);
    return true;
}

void TermRenderer::ShiftCells(const ScreenModel& m, int rows, uint8_t* differ, int newFrom, int newTo,
                              std::string* out) {
    if (caps_.am && !caps_.xenl && rows >= termRows_) rows = termRows_ - 1;
    const int W = stride_;
    const size_t rowBytes = size_t(W) * 2;
    uint8_t pad[TermShiftPadBytes] = {};
    // Cells move sideways in many rows at once (the grid's columns): only
    // with several rows changed is a shift looked for.
    bool rowDiffers[ScreenMaxRows];
    int changedRows = 0;
    for (int r = 0; r < rows; ++r) {
        rowDiffers[r] = known_[r] && differ[r] && (r < newFrom || r >= newTo);
        changedRows += rowDiffers[r];
    }
    if (changedRows < 4) return;
    const int shift =
        TermFindShift(m.cells, TermFrame{frame_.data(), known_.data(), frameHash_.data(), W}, rows, rowDiffers, pad);
    if (!shift) return;
    const int n = shift > 0 ? shift : -shift;
    for (int r = 0; r < rows; ++r) {
        // A row already in place gains nothing from a shift.
        if (!rowDiffers[r]) continue;
        const uint8_t* a = m.cells + size_t(r) * rowBytes;
        uint8_t* b = frame_.data() + size_t(r) * rowBytes;
        int start = 0, len = 0;
        if (!TermShiftRun(a, b, W, shift, pad, &start, &len)) continue;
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
        TermShiftFrameRow(b, a, shift, start, len);
        // Where inserting fills with the background in effect, the cells
        // opened are blanks in it.
        if (ErasesInColour() && state_.attr >= 0)
            for (int c = ins; c < ins + n; ++c) {
                b[c * 2] = ' ';
                b[c * 2 + 1] = uint8_t(state_.attr);
            }
        DrawRow(a, r, W, false, out);
        differ[r] = 0;   // the row is now as the model has it
    }
}

int TermRenderer::CutOrder(const ScreenModel& m, int rows, int newFrom, int newTo, bool newAtBottom,
                           int* order) const {
    constexpr int kFewCells = 12;
    const size_t rowBytes = size_t(stride_) * 2;
    int n = 0;
    for (int r = 0; r < rows; ++r) {
        if ((r >= newFrom && r < newTo) || !known_[r]) continue;
        const int differ =
            stride_ - TermSameCells(m.cells + size_t(r) * rowBytes, frame_.data() + size_t(r) * rowBytes, stride_);
        if (differ > 0 && differ <= kFewCells) order[n++] = r;
    }
    for (int i = 0; i < newTo - newFrom; ++i) order[n++] = newAtBottom ? newTo - 1 - i : newFrom + i;
    return n;
}

bool TermRenderer::Render(const ScreenModel& m, std::string* out, size_t budget) {
    if (m.rows != lastRows_ || m.cols != lastCols_) full_ = true;
    // The frame keeps the model's row width.
    stride_ = m.cols;
    const int rows = m.rows < termRows_ ? m.rows : termRows_;
    const int cols = m.cols < termCols_ ? int(m.cols) : termCols_;
    const bool full = full_;
    bool blanked = false;   // a full frame's screen cleared to blanks the frame holds
    // Per row: 1 where the model differs from what was last sent (only
    // worked out once for the line and character moves, which keep it up to date).
    uint8_t differ[ScreenMaxRows] = {};
    bool haveDiffer = false;
    const bool cut = budget != SIZE_MAX && !full;
    // The cell under a cursor shown keeps its own colours: a block cursor
    // may take them, a blank's foreground included.
    const bool showsCursor = m.cursor.attr != 0xFFFF;
    cursorRowNext_ = showsCursor ? m.curRow : -1;
    cursorColNext_ = showsCursor ? m.curCol : -1;
    int newFrom = 0, newTo = 0;   // the rows a scroll brings in
    bool newAtBottom = false;
    const size_t rowBytes = size_t(stride_) * 2;
    const size_t span = size_t(cols) * 2;
    if (full) {
        if (state_.acs) *out += caps_.rmacs;
        if (caps_.glyphs == TermGlyphs::Acs) *out += caps_.enacs;
        *out += caps_.sgr0;
        state_ = State{};
        state_.attr = -1;
        // Cleared in the colours of the most blanks, those need not be drawn.
        blanked = ErasesInColour() && !caps_.clear.empty();
        if (blanked) {
            int shows[16];
            state_.attr = CommonBlank(m.cells, 0, rows, cols, shows);
            out->append(tables_.Sgr(uint8_t(state_.attr)));
        }
        *out += caps_.clear;
        cursorShown_ = -1;   // the terminal may have shown it meanwhile (after a stop)
        curRow_ = caps_.clear.empty() ? -1 : 0;
        curCol_ = caps_.clear.empty() ? -1 : 0;
        lastRows_ = m.rows;
        lastCols_ = m.cols;
        full_ = false;
        // As large as the model: a frame repainted whole fills what it uses.
        const size_t need = size_t(m.rows) * m.cols * 2;
        if (frame_.size() < need) frame_.resize(need);
        if (blanked) BlankRows(0, rows, state_.attr);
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
        if (canScroll_ && ScrollRows(m, rows, differ, cut || cutLast_, &newFrom, &newTo, &newAtBottom, out))
            compare();
        // A frame cut short leaves rows that moved sideways for the frame
        // that completes the picture: shifting them draws each whole.
        if (canShift_ && !cut) ShiftCells(m, rows, differ, newFrom, newTo, out);
    }
    bool whole = true;   // the terminal shows the whole model
    if (cut) {
        int order[ScreenMaxRows];
        const int n = CutOrder(m, rows, newFrom, newTo, newAtBottom, order);
        for (int i = 0; i < n && out->size() < budget; ++i)
            DrawRow(m.cells + size_t(order[i]) * rowBytes, order[i], cols, false, out);
        for (int r = 0; r < rows && whole; ++r)
            whole = known_[r] && std::memcmp(m.cells + size_t(r) * rowBytes, frame_.data() + size_t(r) * rowBytes,
                                             span) == 0;
    } else {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* src = m.cells + size_t(r) * rowBytes;
            if (!full && known_[r] &&
                (haveDiffer ? !differ[r] : std::memcmp(src, frame_.data() + size_t(r) * rowBytes, span) == 0))
                continue;
            DrawRow(src, r, cols, full && !blanked, out);
        }
    }
    cutLast_ = !whole;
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
    return whole;
}
