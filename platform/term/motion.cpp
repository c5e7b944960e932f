// The renderer's motion searches: rows that the model shows moved up or
// down, found by their folds voting for a shift (TermFindScroll), and runs
// of cells moved along their rows, found by comparing a row with its frame
// shifted (TermFindShift, TermShiftRun); and what the frame holds once the
// terminal has moved them.  Sends nothing: the renderer (render.cpp) turns
// what is found into the terminal's scrolls and character deletes and
// inserts, then draws what is left.
#include "platform/term/motion.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr int kPad = TermShiftReach;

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

}  // namespace

// Rows that moved and changed a little (a list moved to rows much like
// those it showed): no changed row is a row sent, but many are mostly one
// k rows on, and not in place.  Only rows whose first cells changed are
// looked at (rows moved sideways keep their first cells, a row label or a
// border, in place), each through the folds of its five parts: a row votes
// for k where three of them are the parts of the row k on and fewer are
// those of its own.  The shift with the most votes, and its longest run of
// rows whose cells mostly match (three quarters, and more than in place);
// false where there is no run of three.
bool NearScroll(const RowView& v, int* k, int* start, int* len) {
    constexpr int kParts = 5;
    const int part = v.W / kParts;
    if (part < 8) return false;
    // The first eight cells, which a sideways move keeps in place, as two words.
    auto lead = [](const uint8_t* p, int i) {
        uint64_t w;
        std::memcpy(&w, p + i * 8, 8);
        return w;
    };
    bool looked[ScreenMaxRows];
    int candidates = 0;
    for (int r = 0; r < v.rows; ++r) {
        const uint8_t* a = v.cells + size_t(r) * v.rowBytes;
        const uint8_t* b = v.frame + size_t(r) * v.rowBytes;
        looked[r] = v.diff[r] && v.known[r] && (lead(a, 0) != lead(b, 0) || lead(a, 1) != lead(b, 1));
        candidates += looked[r];
    }
    if (candidates < 3) return false;
    uint64_t nowPart[ScreenMaxRows][kParts], wasPart[ScreenMaxRows][kParts];
    for (int r = 0; r < v.rows; ++r)
        for (int i = 0; i < kParts; ++i) {
            const size_t at = size_t(r) * v.rowBytes + size_t(i * part) * 2;
            nowPart[r][i] = looked[r] ? RowHash(v.cells + at, part) : 0;
            wasPart[r][i] = v.known[r] ? RowHash(v.frame + at, part) : ~nowPart[r][i];
        }
    auto alike = [&](int r, int o) {
        int n = 0;
        for (int i = 0; i < kParts; ++i) n += nowPart[r][i] == wasPart[o][i];
        return n;
    };
    int votes[2 * ScreenMaxRows] = {};
    for (int r = 0; r < v.rows; ++r) {
        if (!looked[r] || alike(r, r) >= 3) continue;
        for (int o = 0; o < v.rows; ++o)
            if (o != r && v.known[o] && alike(r, o) >= 3) ++votes[o - r + ScreenMaxRows];
    }
    int best = 0;
    for (int sk = 1; sk < v.rows; ++sk)
        for (int kk : {sk, -sk})
            if (votes[kk + ScreenMaxRows] > best) {
                best = votes[kk + ScreenMaxRows];
                *k = kk;
            }
    if (best < 3) return false;
    *len = 0;
    int run = 0;
    for (int r = 0; r < v.rows; ++r) {
        const int o = r + *k;
        bool ok = o >= 0 && o < v.rows && v.diff[r] && v.known[o];
        if (ok) {
            const uint8_t* a = v.cells + size_t(r) * v.rowBytes;
            const int moved = SameCells(a, v.frame + size_t(o) * v.rowBytes, v.W);
            ok = 4 * moved >= 3 * v.W && moved > (v.known[r] ? SameCells(a, v.frame + size_t(r) * v.rowBytes, v.W) : 0);
        }
        run = ok ? run + 1 : 0;
        if (run > *len) {
            *len = run;
            *start = r - run + 1;
        }
    }
    return *len >= 3;
}

// The loose run at shift k: the longest run of changed rows, each either
// the row k on as last sent or one to be drawn anyway, from a row that
// matches to a row that matches; returns how many of its rows match (0
// where fewer than two do), with the run in [*start, *start + *len).
int LooseRun(const RowView& v, int k, int* start, int* len) {
    int best = 0;
    for (int r = 0; r < v.rows;) {
        if (!v.diff[r]) {
            ++r;
            continue;
        }
        int first = -1, last = -1, matches = 0, e = r;
        for (; e < v.rows && v.diff[e]; ++e) {
            const int o = e + k;
            if (o >= 0 && o < v.rows && v.known[o] && v.now[e] == v.was[o]) {
                if (first < 0) first = e;
                last = e;
                ++matches;
            }
        }
        if (matches >= 2 && matches > best) {
            best = matches;
            *start = first;
            *len = last - first + 1;
        }
        r = e;
    }
    return best;
}

bool TermFindScroll(const uint8_t* model, const TermFrame& f, int rows, const uint8_t* differ, TermScroll* found,
                    bool loose) {
    if (rows < 3) return false;
    RowView v;
    v.cells = model;
    v.frame = f.cells;
    v.known = f.known;
    v.was = f.folds;
    v.rows = rows;
    v.W = f.W;
    v.rowBytes = size_t(f.W) * 2;
    // A highlight moving changes two rows; a scroll changes more.
    const int changed = FoldRows(&v, differ);
    if (changed < 3) return false;
    int bestVotes = 0;
    int bestK = MostVotedShift(v, &bestVotes);
    int bestStart = 0, bestLen = 0;
    if (bestVotes >= 2 && loose) {
        if (!LooseRun(v, bestK, &bestStart, &bestLen)) return false;
        // Rows to be drawn anyway on the far side from the rows brought in
        // move with the run: the region then spans them, and one scroll
        // keeps moving them all in later frames.
        if (bestK > 0)
            while (bestStart > 0 && v.diff[bestStart - 1]) --bestStart, ++bestLen;
        else
            while (bestStart + bestLen < rows && v.diff[bestStart + bestLen]) ++bestLen;
    } else if (bestVotes >= 2) {
        bestLen = LongestRun(v, bestK, &bestStart);
        // Worth a scroll when more rows come for free than are brought in.
        const int count = bestK > 0 ? bestK : -bestK;
        if (bestLen < 2 || bestLen < count) return false;
        if (!RunMatches(v, bestK, bestStart, bestLen)) return false;
        WidenRun(v, bestK, &bestStart, &bestLen);
    } else if (changed < 4 || !NearScroll(v, &bestK, &bestStart, &bestLen) ||
               bestLen < (bestK > 0 ? bestK : -bestK)) {
        // (A list moved changes more rows than a highlight moved with its
        // marks: only then are rows that changed a little looked for.)
        return false;
    }
    const int end = bestStart + bestLen - 1;
    if (bestK > 0)
        *found = TermScroll{bestStart, end + bestK, bestK};
    else
        *found = TermScroll{bestStart + bestK, end, bestK};
    return true;
}


int TermSameCells(const uint8_t* a, const uint8_t* b, int n) { return SameCells(a, b, n); }

void TermScrollFrame(const TermFrame& fr, const TermScroll& s) {
    const int top = s.top, bottom = s.bottom, n = s.n;
    const int count = n > 0 ? n : -n;
    const size_t rowBytes = size_t(fr.W) * 2;
    uint8_t* f = fr.cells;
    if (n > 0) {
        std::memmove(f + size_t(top) * rowBytes, f + size_t(top + count) * rowBytes,
                     size_t(bottom - top + 1 - count) * rowBytes);
        std::memmove(&fr.known[size_t(top)], &fr.known[size_t(top + count)], size_t(bottom - top + 1 - count));
        std::memset(&fr.known[size_t(bottom - count + 1)], 0, size_t(count));
        std::memmove(&fr.folds[size_t(top)], &fr.folds[size_t(top + count)],
                     size_t(bottom - top + 1 - count) * sizeof(uint64_t));
    } else {
        std::memmove(f + size_t(top + count) * rowBytes, f + size_t(top) * rowBytes,
                     size_t(bottom - top + 1 - count) * rowBytes);
        std::memmove(&fr.known[size_t(top + count)], &fr.known[size_t(top)], size_t(bottom - top + 1 - count));
        std::memset(&fr.known[size_t(top)], 0, size_t(count));
        std::memmove(&fr.folds[size_t(top + count)], &fr.folds[size_t(top)],
                     size_t(bottom - top + 1 - count) * sizeof(uint64_t));
    }
}

int TermFindShift(const uint8_t* model, const TermFrame& f, int rows, const bool* rowDiffers, uint8_t* pad) {
    const int W = f.W;
    const size_t rowBytes = size_t(W) * 2;
    const RowBits whole = RowBits::First(W);
    int shift = 0;
    for (int r = 0; r < rows && !shift; ++r) {
        if (!rowDiffers[r]) continue;
        const uint8_t* a = model + size_t(r) * rowBytes;
        const uint8_t* b = f.cells + size_t(r) * rowBytes;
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

bool TermShiftRun(const uint8_t* a, const uint8_t* b, int W, int shift, uint8_t* pad, int* start, int* len) {
    const int n = shift > 0 ? shift : -shift;
    const RowBits moved = MovedOf(a, b, W, RowBits::First(W));
    const int before = moved.Count();
    PadOf(pad, b, W);
    // Worth it where more cells come for free than the two edits cost.
    const int gain = Longest(Shifted(a, pad, shift, W), moved, W, start, len);
    if (gain < 12 || *len <= n) return false;
    // The run moves only where that leaves fewer cells to send than the
    // plain cell diff (the cells opened counted in): the run's cells
    // not in place come for free, the n opened ones are sent.
    return before - gain + n < before;
}

void TermShiftFrameRow(uint8_t* b, const uint8_t* a, int shift, int start, int len) {
    const int n = shift > 0 ? shift : -shift;
    std::memmove(b + size_t(start) * 2, b + size_t(start + shift) * 2, size_t(len) * 2);
    const int open = shift > 0 ? start + len : start - n;
    for (int c = open; c < open + n; ++c) {
        b[c * 2] = uint8_t(~a[c * 2]);
        b[c * 2 + 1] = uint8_t(~a[c * 2 + 1]);
    }
}
