// The estimate of the least bytes from one frame to the next.  The
// terminal is xterm-256color in UTF-8, with what its terminfo entry gives:
//   cursor   cup "\e[r;cH" (1s left out), cuf1 "\e[C", cuf "\e[nC", cub1
//            "\b", cub "\e[nD", cud1 "\n", cud "\e[nB", cuu1 "\e[A", cuu
//            "\e[nA", "\r"; or the cells in between written again
//   colours  16-colour mode as the renderer sends it (SgrBytes)
//   erases   el "\e[K" and ech "\e[nX", in the pen's background (bce)
//   scrolls  csr "\e[t;br" (it homes the cursor), indn "\e[nS" or ind "\n"
//            at the region's bottom, rin "\e[nT" or ri "\eM" at its top,
//            csr reset "\e[r"; the rows brought in are blank in the pen's
//            background
//   shifts   dch1 "\e[P", dch "\e[nP", ich "\e[n@"
//   screen   "\e[2J" (the cursor stays), "\e[?25l" and "\e[?25h"
// A blank shows only its background, so a blank stands for any blank of
// that background and can be written in any foreground.
//
// The cells are written in row order (PlainBytes), and for that order the
// search is exact: the cheapest moves, colour changes and erases.  The
// scrolls and shifts are found greedily from the frames, each kept where
// it makes the whole cheaper (ScrollSearch, ShiftSearch).  Where a choice
// is not modelled the estimate takes the cheaper side, so that it stays an
// estimate of the least.
#include "tools/bench/estimate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kInf = size_t(1) << 40;

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// "\e[nX": a capability with one number, as terminfo expands it.
size_t CsiN(int n) { return size_t(3 + Digits(n)); }

bool Blank(const Cell& c) { return c.ch == ' '; }

// Two cells look the same: a blank shows only its background.
bool Same(const Cell& x, const Cell& y) { return x.ch == y.ch && x.bg == y.bg && (Blank(x) || x.fg == y.fg); }

// The parameter of a colour change in 16-colour mode, as setaf and setab
// give it (the renderer joins the two in one sequence):
//   foreground  0-7 "3N"  8-15 "9N"   16-255 "38;5;N"  default "39"
//   background  0-7 "4N"  8-15 "10N"  16-255 "48;5;N"  default "49"
int FgParam(int f) { return f < 16 ? 2 : 5 + Digits(f); }
int BgParam(int b) { return b < 8 ? 2 : b < 16 ? 3 : 5 + Digits(b); }

size_t CupBytes(int r, int c) { return size_t(3 + (r > 0 ? Digits(r + 1) : 0) + (c > 0 ? 1 + Digits(c + 1) : 0)); }

// The pens a frame's cells need: each foreground of its glyphs with each
// background of its cells, and the pen it starts with; with the cost of
// every change between two of them.
class Pens {
public:
    Pens(const Frame& b, Pen start) {
        std::fill(fgAt_, fgAt_ + kSpan, -1);
        std::fill(bgAt_, bgAt_ + kSpan, -1);
        Add(fgAt_, &fgs_, start.fg);
        Add(bgAt_, &bgs_, start.bg);
        for (const Cell& c : b.cells) {
            if (!Blank(c)) Add(fgAt_, &fgs_, c.fg);
            Add(bgAt_, &bgs_, c.bg);
        }
        const int n = size();
        cost_.resize(size_t(n) * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) cost_[size_t(i) * n + j] = SgrBytes(pen(i), pen(j));
    }
    int size() const { return int(fgs_.size() * bgs_.size()); }
    Pen pen(int i) const { return {fgs_[size_t(i) / bgs_.size()], bgs_[size_t(i) % bgs_.size()]}; }
    int index(int fg, int bg) const { return fgAt_[fg + 2] * int(bgs_.size()) + bgAt_[bg + 2]; }
    int index(Pen p) const { return index(p.fg, p.bg); }
    size_t cost(int from, int to) const { return cost_[size_t(from) * size() + to]; }
    const std::vector<int>& fgs() const { return fgs_; }

private:
    static constexpr int kSpan = 258;   // kPenUnknown, the default and 256 colours
    static void Add(int* at, std::vector<int>* list, int v) {
        if (at[v + 2] < 0) {
            at[v + 2] = int(list->size());
            list->push_back(v);
        }
    }
    int fgAt_[kSpan], bgAt_[kSpan];
    std::vector<int> fgs_, bgs_;
    std::vector<size_t> cost_;
};

// The characters moved in a row by deleting and inserting, done when the
// writing comes to the row (n == 0: none): the pen's background set to bg
// (the cells the edits open take it), an edit of bytes1 at column at1,
// then, when at2 >= 0, one of bytes2 at at2, where the cursor stays.
struct RowShift {
    int n = 0;
    int bg = -1;
    int at1 = 0, at2 = -1;
    size_t bytes1 = 0, bytes2 = 0;
};

// Where the terminal is: its picture, cursor and pen, and the bytes spent
// to get there.
struct Term {
    std::vector<Cell> cells;
    int row = 0, col = 0;
    Pen pen;
    size_t bytes = 0;
};

struct Plain {
    size_t bytes = kInf;
    int row = 0, col = 0;
    Pen pen;
};

// The plain part: every cell of b that t does not show written, row after
// row, at the least cost for that order (a search over the pen in use at
// each column): the cheapest move between the cells, or the cells in
// between written again; the cheapest colour change; blanks of one
// background erased to the end of the row or n at a time where that is
// cheaper; then the cursor put where b has it.  shifts[r] is done on
// coming to row r (t already shows its outcome).
Plain PlainBytes(const Term& t, const Frame& b, const std::vector<RowShift>& shifts) {
    const int H = b.rows, W = b.cols;
    const Pens pens(b, t.pen);
    const int S = pens.size();
    // Per cursor column (W: waiting at the row's end) and pen, the least
    // bytes to have written everything before it: leaving the last row
    // worked on (exits), and within the current one (at).
    std::vector<size_t> exits(size_t(W + 1) * S, kInf), next(exits.size()), at(exits.size());
    int exitRow = t.row;
    exits[size_t(std::min(t.col, W)) * S + pens.index(t.pen)] = 0;
    auto relax = [](std::vector<size_t>& v, size_t i, size_t cost) {
        if (cost < v[i]) v[i] = cost;
    };
    std::vector<char> changed(static_cast<size_t>(W));
    std::vector<int> nextChanged(static_cast<size_t>(W) + 1), lastChanged(static_cast<size_t>(W)), blankEnd(static_cast<size_t>(W));
    for (int r = 0; r < H; ++r) {
        const Cell* have = t.cells.data() + size_t(r) * W;
        const Cell* want = b.cells.data() + size_t(r) * W;
        int first = -1, last = -1;
        for (int c = 0; c < W; ++c) {
            changed[c] = !Same(have[c], want[c]);
            if (changed[c]) {
                if (first < 0) first = c;
                last = c;
            }
            lastChanged[c] = last;
        }
        const RowShift* sh = size_t(r) < shifts.size() && shifts[size_t(r)].n ? &shifts[size_t(r)] : nullptr;
        if (first < 0 && !sh) continue;
        nextChanged[W] = -1;
        for (int c = W - 1; c >= 0; --c) nextChanged[c] = changed[c] ? c : nextChanged[c + 1];
        for (int c = W - 1; c >= 0; --c)   // the end of the run of blanks of one background from c
            blankEnd[c] = !Blank(want[c]) ? c
                          : c + 1 < W && Blank(want[c + 1]) && want[c + 1].bg == want[c].bg ? blankEnd[c + 1]
                                                                                          : c + 1;
        std::fill(at.begin(), at.end(), kInf);
        std::fill(next.begin(), next.end(), kInf);
        // Coming to the row: the shift first, then the first changed cell;
        // after the last column of the row above, writing goes on at once.
        for (int xc = 0; xc <= W; ++xc) {
            size_t move;
            int land = first;
            if (sh) {
                move = MoveBytes(exitRow, xc, r, sh->at1, W) + sh->bytes1;
                int end = sh->at1;
                if (sh->at2 >= 0) {
                    move += MoveBytes(r, sh->at1, r, sh->at2, W) + sh->bytes2;
                    end = sh->at2;
                }
                if (first >= 0)
                    move += MoveBytes(r, end, r, first, W);
                else
                    land = -1 - end;   // nothing to write: the row is left there
            } else {
                move = MoveBytes(exitRow, xc, r, first, W);
            }
            const bool wrap = !sh && exitRow == r - 1 && xc == W;
            for (int s = 0; s < S; ++s) {
                const size_t v = exits[size_t(xc) * S + s];
                if (v >= kInf) continue;
                const int p = sh ? pens.index(pens.pen(s).fg, sh->bg) : s;
                const size_t cost = v + move + pens.cost(s, p);
                if (land >= 0)
                    relax(at, size_t(land) * S + p, cost);
                else
                    relax(next, size_t(-1 - land) * S + p, cost);
                if (wrap) relax(at, size_t(s), v);
            }
        }
        for (int c = 0; c <= W; ++c) {
            if (c > last) {   // everything in the row written: the cursor may leave from here
                for (int s = 0; s < S; ++s) relax(next, size_t(c) * S + s, at[size_t(c) * S + s]);
                continue;
            }
            const Cell& w = want[c];
            const size_t glyph = Utf8Len(w.ch);
            const int q = nextChanged[c];   // the cell to go to when this one stays
            const size_t jump = changed[c] ? kInf : MoveBytes(r, c, r, q, W);
            int eraseTo = -1;   // the cell after an erase from here, W: none
            size_t erase = 0;
            if (Blank(w) && lastChanged[blankEnd[c] - 1] >= c) {
                const int e = blankEnd[c], l = lastChanged[e - 1];
                erase = e == W ? 3 : CsiN(l - c + 1);   // el, or ech up to the last changed cell
                eraseTo = l + 1 < W ? nextChanged[l + 1] : -1;
                if (eraseTo < 0) eraseTo = W;
            }
            const size_t eraseMove = eraseTo >= 0 && eraseTo < W ? MoveBytes(r, c, r, eraseTo, W) : 0;
            for (int s = 0; s < S; ++s) {
                const size_t v = at[size_t(c) * S + s];
                if (v >= kInf) continue;
                if (jump < kInf) relax(at, size_t(q) * S + s, v + jump);
                // Write the cell, or erase from it: in its pen, or for a blank
                // in any pen of its background.
                auto to = [&](int p) {
                    const size_t cost = v + pens.cost(s, p);
                    relax(at, size_t(c + 1) * S + p, cost + glyph);
                    if (eraseTo >= 0) {
                        if (eraseTo < W)
                            relax(at, size_t(eraseTo) * S + p, cost + erase + eraseMove);
                        else
                            relax(next, size_t(c) * S + p, cost + erase);   // done, the cursor still at c
                    }
                };
                if (!Blank(w)) {
                    to(pens.index(w.fg, w.bg));
                } else {
                    to(pens.index(pens.pen(s).fg, w.bg));
                    for (int fg : pens.fgs()) to(pens.index(fg, w.bg));
                }
            }
        }
        std::swap(exits, next);
        exitRow = r;
    }
    // The cursor put where the frame shows it.
    Plain best;
    for (int xc = 0; xc <= W; ++xc) {
        const size_t move = b.curShown ? MoveBytes(exitRow, xc, b.curRow, b.curCol, W) : 0;
        for (int s = 0; s < S; ++s) {
            const size_t v = exits[size_t(xc) * S + s];
            if (v < kInf && v + move < best.bytes) {
                best.bytes = v + move;
                best.pen = pens.pen(s);
                best.row = b.curShown ? b.curRow : exitRow;
                best.col = b.curShown ? b.curCol : xc;
            }
        }
    }
    return best;
}

// Rows [top, bottom] of t scrolled by k (up when k > 0) with the scroll
// region, from the cursor where t has it.
void ScrollBytes(Term* t, int rows, int cols, int top, int bottom, int k) {
    const bool whole = top == 0 && bottom == rows - 1;
    if (!whole) {   // csr, which homes the cursor
        t->bytes += size_t(4 + Digits(top + 1) + Digits(bottom + 1));
        t->row = t->col = 0;
    }
    const int n = std::abs(k), edge = k > 0 ? bottom : top;
    // indn or rin where the cursor is, or ind or ri n times at the edge.
    const int col = std::min(t->col, cols - 1);
    const size_t go = MoveBytes(t->row, t->col, edge, col, cols) + size_t(n) * (k > 0 ? 1 : 2);
    if (go < CsiN(n)) {
        t->bytes += go;
        t->row = edge;
        t->col = col;
    } else {
        t->bytes += CsiN(n);
    }
    if (!whole) {
        t->bytes += 3;
        t->row = t->col = 0;
    }
    // The picture: the rows moved, the ones brought in blank in the pen's background.
    const Cell blank{' ', -1, int8_t(t->pen.bg)};
    std::vector<Cell>& c = t->cells;
    const size_t W = size_t(cols);
    if (k > 0) {
        std::copy(c.begin() + (top + n) * W, c.begin() + (bottom + 1) * W, c.begin() + top * W);
        std::fill(c.begin() + (bottom + 1 - n) * W, c.begin() + (bottom + 1) * W, blank);
    } else {
        std::copy_backward(c.begin() + top * W, c.begin() + (bottom + 1 - n) * W, c.begin() + (bottom + 1) * W);
        std::fill(c.begin() + top * W, c.begin() + (top + n) * W, blank);
    }
}

// The background most of the cells of rows [from, to] of b have.
int CommonBg(const Frame& b, int from, int to) {
    int count[258] = {};
    int best = -1;
    for (int r = from; r <= to; ++r)
        for (int c = 0; c < b.cols; ++c) {
            const int bg = b.at(r, c).bg;
            if (++count[bg + 2] > count[best + 2]) best = bg;
        }
    return best;
}

// The scrolls: where a band of rows of b is (mostly) a band of t moved by k
// rows, the scroll of that band (its region widened by a row either way or
// to the screen's edge, the pen's background set first for the rows brought
// in or not), kept greedily while it makes the whole cheaper.  *t becomes
// the terminal after the scrolls.
size_t ScrollSearch(Term* t, const Frame& b, size_t plain) {
    const int H = b.rows, W = b.cols;
    size_t best = plain;
    for (int round = 0; round < 3; ++round) {
        // alike[rb * H + ra]: the cells row rb of b has as row ra of t.
        std::vector<int> alike(size_t(H) * H);
        for (int rb = 0; rb < H; ++rb)
            for (int ra = 0; ra < H; ++ra) {
                int same = 0;
                for (int c = 0; c < W; ++c) same += Same(t->cells[size_t(ra) * W + c], b.at(rb, c));
                alike[size_t(rb) * H + ra] = same;
            }
        // The bands: runs of rows of b that are rows of t k rows on, all
        // their cells, or most (a mark or a highlight that moved within
        // them); weighed by the rows the move brings nearer.
        struct Band {
            int top, bottom, k, weight;
        };
        std::vector<Band> bands;
        for (int k = -(H - 1); k < H; ++k) {
            if (!k) continue;
            for (const int need : {W, W * 3 / 4}) {
                int start = -1, weight = 0;
                for (int rb = 0; rb <= H; ++rb) {
                    const int ra = rb + k;
                    const int moved = rb < H && ra >= 0 && ra < H ? alike[size_t(rb) * H + ra] : 0;
                    if (rb < H && moved >= need) {
                        if (start < 0) start = rb, weight = 0;
                        weight += moved > alike[size_t(rb) * H + rb];
                    } else if (start >= 0) {
                        if (weight)
                            bands.push_back({k > 0 ? start : start + k, k > 0 ? rb - 1 + k : rb - 1, k, weight});
                        start = -1;
                    }
                }
            }
        }
        std::sort(bands.begin(), bands.end(), [](const Band& x, const Band& y) { return x.weight > y.weight; });
        if (bands.size() > 6) bands.resize(6);
        Term kept;
        for (const Band& band : bands)
            for (int up = 0; up <= 2; ++up)
                for (int down = 0; down <= 2; ++down)
                    for (int setBg = 0; setBg <= 1; ++setBg) {
                        const int top = up == 2 ? 0 : band.top - up, bottom = down == 2 ? H - 1 : band.bottom + down;
                        if (top < 0 || bottom >= H || bottom - top < std::abs(band.k)) continue;
                        Term s = *t;
                        if (setBg) {
                            const int n = std::abs(band.k);
                            const int bg = band.k > 0 ? CommonBg(b, bottom + 1 - n, bottom) : CommonBg(b, top, top + n - 1);
                            if (bg == s.pen.bg) continue;
                            const Pen p{s.pen.fg, bg};
                            s.bytes += SgrBytes(s.pen, p);
                            s.pen = p;
                        }
                        ScrollBytes(&s, H, W, top, bottom, band.k);
                        const size_t total = s.bytes + PlainBytes(s, b, {}).bytes;
                        if (total < best) {
                            best = total;
                            kept = std::move(s);
                        }
                    }
        if (kept.cells.empty()) break;
        *t = std::move(kept);
    }
    return best;
}

// The plain bytes of row r alone, the terminal's row being have and the
// cursor coming from elsewhere, after the shift e.
size_t RowBytes(const std::vector<Cell>& have, const Frame& b, int r, const RowShift& e, Pen pen) {
    Frame one;
    one.rows = 1;
    one.cols = b.cols;
    one.cells.assign(b.cells.begin() + r * b.cols, b.cells.begin() + (r + 1) * b.cols);
    Term t;
    t.cells = have;
    t.row = -1;
    t.pen = pen;
    return PlainBytes(t, one, {e}).bytes;
}

// The shifts: in each row where a run of b's cells are t's moved by k
// columns, the delete and insert that move them (the rest of the row put
// back where it was, or not), where they leave fewer bytes for the row;
// kept when they make the whole cheaper.  *t and *shifts become the
// terminal after them and the edits.
size_t ShiftSearch(Term* t, const Frame& b, size_t plain, std::vector<RowShift>* shifts) {
    const int H = b.rows, W = b.cols;
    Term s = *t;
    std::vector<RowShift> found(static_cast<size_t>(H));
    bool any = false;
    for (int r = 0; r < H; ++r) {
        std::vector<Cell> row(s.cells.begin() + r * W, s.cells.begin() + (r + 1) * W);
        bool differs = false;
        for (int c = 0; c < W && !differs; ++c) differs = !Same(row[size_t(c)], b.at(r, c));
        if (!differs) continue;
        const size_t before = RowBytes(row, b, r, RowShift{}, s.pen);
        size_t best = before;
        std::vector<Cell> bestRow;
        for (int k = -W / 2; k <= W / 2; ++k) {
            if (!k) continue;
            const int n = std::abs(k);
            for (int c = std::max(0, -k); c < std::min(W, W - k);) {
                if (!Same(row[size_t(c + k)], b.at(r, c))) {
                    ++c;
                    continue;
                }
                const int start = c;
                while (c < std::min(W, W - k) && Same(row[size_t(c + k)], b.at(r, c))) ++c;
                const int end = c;   // b's cells [start, end) are t's [start + k, end + k)
                if (end - start < 4) continue;
                // The cells the edits open are blank in the background b
                // wants there, the pen's set to it first.
                for (int back = 0; back <= 1; ++back) {
                    std::vector<Cell> now = row;
                    RowShift e;
                    e.n = n;
                    int open;
                    if (k > 0) {   // delete at the run's start; insert after it to put the rest back
                        if (back && end + n > W) continue;
                        std::copy(row.begin() + start + n, row.begin() + (back ? end + n : W), now.begin() + start);
                        open = back ? end : W - n;
                        e.at1 = start;
                        e.bytes1 = n == 1 ? 3 : CsiN(n);
                        if (back) e.at2 = end, e.bytes2 = CsiN(n);
                    } else {   // delete after the run's source to keep the rest; insert before it
                        std::copy_backward(row.begin() + start - n, row.begin() + (back ? end - n : W - n),
                                           now.begin() + (back ? end : W));
                        open = start - n;
                        if (back)
                            e.at1 = end - n, e.bytes1 = n == 1 ? 3 : CsiN(n), e.at2 = start - n, e.bytes2 = CsiN(n);
                        else
                            e.at1 = start - n, e.bytes1 = CsiN(n);
                    }
                    e.bg = b.at(r, open).bg;
                    for (int o = open; o < open + n; ++o) now[size_t(o)] = {' ', -1, int8_t(e.bg)};
                    const size_t cost = RowBytes(now, b, r, e, s.pen);
                    if (cost < best) {
                        best = cost;
                        bestRow = now;
                        found[size_t(r)] = e;
                    }
                }
            }
        }
        if (!bestRow.empty()) {
            std::copy(bestRow.begin(), bestRow.end(), s.cells.begin() + r * W);
            any = true;
        }
    }
    if (!any) return plain;
    const size_t total = s.bytes + PlainBytes(s, b, found).bytes;
    if (total >= plain) return plain;
    *t = std::move(s);
    *shifts = std::move(found);
    return total;
}

// The screen erased ("\e[2J", the pen's background; set first to the one
// most of b has, or not) and b drawn on it.
Plain ClearedBytes(const Term& t, const Frame& b) {
    Plain best;
    for (int setBg = 0; setBg <= 1; ++setBg) {
        Term s = t;
        if (setBg) {
            const Pen p{s.pen.fg, CommonBg(b, 0, b.rows - 1)};
            if (p == s.pen) continue;
            s.bytes += SgrBytes(s.pen, p);
            s.pen = p;
        }
        s.bytes += 4;
        std::fill(s.cells.begin(), s.cells.end(), Cell{' ', -1, int8_t(s.pen.bg)});
        Plain p = PlainBytes(s, b, {});
        p.bytes += s.bytes;
        if (p.bytes < best.bytes) best = p;
    }
    return best;
}

}  // namespace

// The colour change: the parts that change in one sequence ("\e[32m",
// "\e[32;44m"), or everything reset first ("\e[m", "\e[0;32;44m").  A
// colour of to that is kPenUnknown is left as it is.
size_t SgrBytes(Pen from, Pen to) {
    const bool fg = to.fg != kPenUnknown && to.fg != from.fg;
    const bool bg = to.bg != kPenUnknown && to.bg != from.bg;
    if (!fg && !bg) return 0;
    const size_t change = size_t(3 + (fg ? FgParam(to.fg) : 0) + (bg ? BgParam(to.bg) : 0) + (fg && bg ? 1 : 0));
    size_t reset = 3;
    if (to.fg >= 0) reset += size_t(1 + FgParam(to.fg));
    if (to.bg >= 0) reset += size_t(1 + BgParam(to.bg));
    if (reset > 3) reset += 1;   // the "0" before them
    return std::min(change, reset);
}

// The cheapest of cup and a vertical and a horizontal move (cuu/cud or
// "\n"s, then cuf/cub, "\b"s or "\r" and cuf).  From the end of a row the
// relative moves start from its last column.
size_t MoveBytes(int r0, int c0, int r1, int c1, int cols) {
    const bool waiting = c0 >= cols;
    if (r0 == r1 && c0 == c1 && !waiting) return 0;
    const size_t cup = CupBytes(r1, c1);
    if (r0 < 0) return cup;
    const int from = waiting ? cols - 1 : c0;
    const int dv = r1 - r0, dh = c1 - from;
    const size_t v = dv == 0 ? 0 : dv > 0 ? std::min(size_t(dv), CsiN(dv)) : dv == -1 ? 3 : CsiN(-dv);
    auto right = [](int n) -> size_t { return n == 0 ? 0 : n == 1 ? 3 : CsiN(n); };
    size_t h = dh >= 0 ? right(dh) : std::min(size_t(-dh), CsiN(-dh));
    if (waiting && dv == 0 && dh == 0) h = 4;   // "\b" and cuf1: off the end and back
    h = std::min(h, 1 + right(c1));
    return std::min(cup, v + h);
}

// The estimate: the cheapest of the plain writing of every changed cell,
// that after the scrolls, and that after the shifts too (or a cleared
// screen drawn, the only way for a frame asked to be redrawn); and the
// cursor shown or hidden.
size_t EstimateBytes(const Frame& a, const Frame& b, EstimateState* st) {
    Term t;
    t.cells = a.cells;
    t.row = st->row >= 0 ? st->row : a.curRow;
    t.col = st->row >= 0 ? st->col : a.curCol;
    t.pen = st->pen;
    const size_t cursor = a.curShown != b.curShown ? 6 : 0;   // "\e[?25l" or "\e[?25h"
    Plain best = ClearedBytes(t, b);
    if (!b.redraw) {
        const Plain plain = PlainBytes(t, b, {});
        size_t total = std::min(plain.bytes, best.bytes);
        Term moved = t;
        total = ScrollSearch(&moved, b, total);
        std::vector<RowShift> shifts;
        total = ShiftSearch(&moved, b, total, &shifts);
        if (total < best.bytes) {   // the cheapest, for where it leaves the terminal
            if (moved.bytes == 0 && shifts.empty()) {
                best = plain;
            } else {
                best = PlainBytes(moved, b, shifts);
                best.bytes = total;
            }
        }
    }
    st->pen = best.pen;
    st->row = best.row;
    st->col = best.col;
    return best.bytes + cursor;
}
