// The renderer's motion searches: rows that the model shows moved up or
// down are moved by the terminal's scroll region and index / reverse index
// (ScrollRows, Scroll), runs of cells moved along their rows by its
// character delete and insert (ShiftCells).  Each leaves frame_ as the
// terminal then shows it, for the frame compare (render.cpp) to finish.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <term.h>
#undef lines
#undef columns

#include "platform/term/render.h"
#include "platform/term/renderint.h"

namespace {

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

// What the scroll search reads of one frame: the model's rows and the
// frame last sent, and per row whether the terminal's picture of it is
// known, whether it changed, and the folds of both.
struct RowView {
    const uint8_t* cells;   // the model's rows
    const uint8_t* frame;   // the rows as last sent
    const uint8_t* known;   // per row: 1 when the frame is what the terminal shows
    const uint64_t* was;    // per row: the fold of the frame's row
    int rows, W;
    size_t rowBytes;
    uint64_t now[ScreenMaxRows];   // per row: the fold of the model's row
    bool diff[ScreenMaxRows];      // per row: changed, or its picture unknown
};

// Rows that changed, and the fold of each row now (a row unchanged keeps
// the fold it was sent with); returns how many changed.
int FoldRows(RowView* v, const uint8_t* differ) {
    int changed = 0;
    for (int r = 0; r < v->rows; ++r) {
        const uint8_t* a = v->cells + size_t(r) * v->rowBytes;
        v->diff[r] = !v->known[r] || differ[r];
        if (v->diff[r]) {
            ++changed;
            v->now[r] = RowHash(a, v->W);
        } else {
            v->now[r] = v->was[r];
        }
    }
    return changed;
}

// Each changed row votes for the shifts at which it equals a row last
// sent; returns the shift with the most votes (the smaller first, k before
// -k where they tie), and its votes in *bestVotes.
int MostVotedShift(const RowView& v, int* bestVotes) {
    const int rows = v.rows;
    int votes[2 * ScreenMaxRows];
    std::fill(votes + ScreenMaxRows - rows, votes + ScreenMaxRows + rows, 0);
    int sent[ScreenMaxRows], nSent = 0;   // the rows whose terminal picture is known
    for (int o = 0; o < rows; ++o)
        if (v.known[o]) sent[nSent++] = o;
    for (int r = 0; r < rows; ++r) {
        if (!v.diff[r]) continue;
        const uint64_t h = v.now[r];
        for (int j = 0; j < nSent; ++j) {
            const int o = sent[j];
            if (v.was[o] == h && o != r) ++votes[o - r + ScreenMaxRows];
        }
    }
    int best = 0, bestK = 0;
    for (int k = 1; k < rows; ++k)
        for (int sk : {k, -k})
            if (votes[sk + ScreenMaxRows] > best) {
                best = votes[sk + ScreenMaxRows];
                bestK = sk;
            }
    *bestVotes = best;
    return bestK;
}

// The longest run of changed rows whose folds equal those of the rows k
// further on as last sent: returns its length, and its first row in *start.
int LongestRun(const RowView& v, int k, int* start) {
    int bestLen = 0, run = 0;
    for (int r = 0; r < v.rows; ++r) {
        const int o = r + k;
        const bool ok = o >= 0 && o < v.rows && v.diff[r] && v.known[o] && v.now[r] == v.was[o];
        run = ok ? run + 1 : 0;
        if (run > bestLen) {
            bestLen = run;
            *start = r - run + 1;
        }
    }
    return bestLen;
}

// Whether the run's rows are, cell for cell, the rows k further on as last
// sent: the fold can collide.
bool RunMatches(const RowView& v, int k, int start, int len) {
    for (int r = start; r < start + len; ++r)
        if (std::memcmp(v.cells + size_t(r) * v.rowBytes, v.frame + size_t(r + k) * v.rowBytes, v.rowBytes) != 0)
            return false;
    return true;
}

// Rows next to the run that moved with it but changed a little (a scroll
// mark, a highlight) move too when more of their cells match the moved
// row than the row in place: the run [*start, *start + *len) grows by them.
void WidenRun(const RowView& v, int k, int* start, int* len) {
    auto alike = [&](int r, int o) {
        return SameCells(v.cells + size_t(r) * v.rowBytes, v.frame + size_t(o) * v.rowBytes, v.W);
    };
    auto movesToo = [&](int r) {
        const int o = r + k;
        if (r < 0 || r >= v.rows || o < 0 || o >= v.rows || !v.known[o]) return false;
        const int moved = alike(r, o);
        return moved >= v.W / 2 && moved > (v.known[r] ? alike(r, r) : 0);
    };
    while (movesToo(*start - 1)) {
        --*start;
        ++*len;
    }
    while (movesToo(*start + *len)) ++*len;
}

// The shifts along a row that are looked for: up to kPad cells either way.
constexpr int kPad = 24;

// The cells of a that are cells of b shifted by sh (a[c] == b[c + sh]),
// with c + sh within the row of W cells.  pad is b with kPad cells before
// and after it, so that every shift reads within it.
RowBits Shifted(const uint8_t* a, const uint8_t* pad, int sh, int W) {
    const RowBits eq = EqualCells(a, pad + size_t(kPad + sh) * 2, W);
    const int from = sh < 0 ? -sh : 0, to = sh > 0 ? W - sh : W;
    RowBits within = RowBits::First(to);
    for (int i = 0; i < RowBits::kWords; ++i) within.w[i] &= ~RowBits::First(from).w[i];
    return eq & within;
}

// Of the runs of cells in eq, the first with the most cells not already
// in place (set in moved), from its start to the last such cell, is
// [*start, *start + *len); returns that count.
int Longest(const RowBits& eq, const RowBits& moved, int W, int* start, int* len) {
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
}

// The cells of a row of W cells that differ between a and b; whole holds
// the row's W bits.
RowBits MovedOf(const uint8_t* a, const uint8_t* b, int W, const RowBits& whole) {
    const RowBits eq = EqualCells(a, b, W);
    RowBits r;
    for (int i = 0; i < RowBits::kWords; ++i) r.w[i] = ~eq.w[i] & whole.w[i];
    return r;
}

// The row b of W cells into pad, kPad cells in (the cells around it stay blank).
void PadOf(uint8_t* pad, const uint8_t* b, int W) { std::memcpy(pad + kPad * 2, b, size_t(W) * 2); }

// The shift of the cells: found once, on the first changed row (rowDiffers)
// with many changed cells; 0 when none brings enough of them into place.
// pad is the room for a padded row (PadOf).
int FindShift(const uint8_t* cells, const uint8_t* frame, const bool* rowDiffers, int rows, int W,
              const RowBits& whole, uint8_t* pad) {
    const size_t rowBytes = size_t(W) * 2;
    int shift = 0;
    for (int r = 0; r < rows && !shift; ++r) {
        if (!rowDiffers[r]) continue;
        const uint8_t* a = cells + size_t(r) * rowBytes;
        const uint8_t* b = frame + size_t(r) * rowBytes;
        const RowBits moved = MovedOf(a, b, W, whole);
        if (moved.Count() < 24) continue;
        PadOf(pad, b, W);
        // A shift is tried in full only where a sample of every fourth
        // cell finds it bringing several changed cells into place.
        const uint64_t q = 0x1111111111111111ull;
        const RowBits sampled = moved & RowBits{{q, q, q, q}};
        int bestGain = 0, start = 0, len = 0;
        for (int sh = -kPad; sh <= kPad; ++sh) {
            if (sh == 0) continue;
            const RowBits eq = Shifted(a, pad, sh, W);
            if ((eq & sampled).Count() < 3) continue;
            const int gain = Longest(eq, moved, W, &start, &len);
            if (gain > bestGain) {
                bestGain = gain;
                shift = sh;
            }
        }
        if (bestGain < 12) shift = 0;
        break;
    }
    return shift;
}

}  // namespace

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
    RowView v;
    v.cells = m.cells;
    v.frame = frame_.data();
    v.known = known_.data();
    v.was = frameHash_.data();
    v.rows = rows;
    v.W = stride_;
    v.rowBytes = size_t(stride_) * 2;
    // A highlight moving changes two rows; a scroll changes more.
    if (FoldRows(&v, differ) < 3) return false;
    int bestVotes = 0;
    const int bestK = MostVotedShift(v, &bestVotes);
    if (bestVotes < 2) return false;
    int bestStart = 0;
    int bestLen = LongestRun(v, bestK, &bestStart);
    // Worth a scroll when more rows come for free than are brought in.
    const int count = bestK > 0 ? bestK : -bestK;
    if (bestLen < 2 || bestLen < count) return false;
    if (!RunMatches(v, bestK, bestStart, bestLen)) return false;
    WidenRun(v, bestK, &bestStart, &bestLen);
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
    const RowBits whole = RowBits::First(W);
    uint8_t pad[(ScreenMaxCols + 2 * kPad) * 2] = {};
    // Cells move sideways in many rows at once (the grid's columns): only
    // with several rows changed is a shift looked for.
    bool rowDiffers[ScreenMaxRows];
    int changedRows = 0;
    for (int r = 0; r < rows; ++r) {
        rowDiffers[r] = known_[r] && differ[r];
        changedRows += rowDiffers[r];
    }
    if (changedRows < 4) return;
    const int shift = FindShift(m.cells, frame_.data(), rowDiffers, rows, W, whole, pad);
    if (!shift) return;
    const int n = shift > 0 ? shift : -shift;
    for (int r = 0; r < rows; ++r) {
        // A row already in place gains nothing from a shift.
        if (!rowDiffers[r]) continue;
        const uint8_t* a = m.cells + size_t(r) * rowBytes;
        uint8_t* b = frame_.data() + size_t(r) * rowBytes;
        int start = 0, len = 0;
        const RowBits moved = MovedOf(a, b, W, whole);
        const int before = moved.Count();
        PadOf(pad, b, W);
        // Worth it where more cells come for free than the two edits cost.
        const int gain = Longest(Shifted(a, pad, shift, W), moved, W, &start, &len);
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
