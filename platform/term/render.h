// The renderer of the terminal backend: given the terminal's capabilities,
// it turns the screen model into the bytes that bring the terminal up to
// date, sending only what changed since the last frame.  It never touches a
// file descriptor, so tests can feed its output to a terminal emulator.
// It works from the capabilities and their tables (caps.h) and finds rows
// and cells that moved with the motion searches (motion.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/term/caps.h"

class TermRenderer {
public:
    explicit TermRenderer(const TermCaps& caps);

    // The terminal's size; the next frame repaints everything, clipped to it.
    void SetSize(int rows, int cols);
    int Rows() const { return termRows_; }
    int Cols() const { return termCols_; }
    // Forgets what the terminal shows: the next frame clears it and repaints
    // everything (a redraw asked for, a failed write, a stop or resize).
    void Invalidate() { full_ = true; }
    // A tone to sound with the next frame.
    void Bell(uint16_t freq, uint16_t ms);

    // Appends the bytes that make the terminal show the model.  With a
    // budget the frame is cut short, for a slow line while keys are coming:
    // it scrolls rows that moved, then draws the rows that need few cells
    // and the rows the scroll brought in (the newest first, which further
    // scrolling the same way keeps), until it holds that many bytes; the
    // other rows keep what the terminal shows, for a later frame.  False
    // when rows were left out.  A frame repainted whole is never cut.
    bool Render(const ScreenModel& model, std::string* out, size_t budget = SIZE_MAX);

    // The bytes of one cell's glyph as this renderer sends it (no attribute).
    std::string GlyphBytes(uint8_t ch) const;

    // Whether the terminal's own scrolling is used where rows moved.
    bool CanScroll() const { return canScroll_; }

private:
    struct State {
        int attr = -1;      // attribute in effect, -1 unknown
        bool acs = false;   // alternate character set selected
    };

    // A move of the cursor as sent: an optional carriage return, then a
    // vertical part, then a horizontal one; or the absolute move alone.
    struct MovePlan {
        enum V : uint8_t { VNone, VLf, VCud, VCuu, VVpa };
        enum H : uint8_t { HNone, HCuf, HBs, HCub, HHpa };
        bool cup = false, cr = false;
        V v = VNone;
        H h = HNone;
        int n = 0, m = 0;   // the vertical and horizontal counts
    };
    // The move to (row, col) is right along the cursor's line, which CSI n C
    // makes shorter than any other move.
    bool RightAlongLine(int row, int col) const;
    // The cheapest move from the cursor to (row, col) and its bytes.
    size_t PlanMove(int row, int col, MovePlan* p) const;
    // The bytes of a move right by n columns; ~0 where there is none.
    size_t CufCost(int n) const;
    // Appends the shortest move from the cursor to (row, col).
    void Move(int row, int col, std::string* out) const;
    void Cup(int row, int col, std::string* out) const;
    // A capability with one number: CSI n final directly where it has that form.
    void Param(const std::string& cap, bool ansi, char final, int n, std::string* out) const;
    void EmitCell(uint8_t ch, uint8_t attr, State* st, std::string* out) const;
    // The escapes that change the attribute in effect to attr, if it differs.
    void SetAttr(uint8_t attr, State* st, std::string* out) const;
    // The glyph's bytes alone, no attribute or character set switched.
    void AppendGlyph(uint8_t ch, std::string* out) const;
    // Moves rows that the model shows shifted by the terminal's scrolling;
    // true when it did.  differ: per row, 1 where the model differs from frame_.
    // The rows the scroll brought in are [*newFrom, *newTo), at the bottom
    // of its region when the rows moved up (*newAtBottom).  loose: the
    // search for a frame after or of a frame cut short.
    bool ScrollRows(const ScreenModel& m, int rows, const uint8_t* differ, bool loose, int* newFrom, int* newTo,
                    bool* newAtBottom, std::string* out);
    void Scroll(int top, int bottom, int n, std::string* out);
    // Moves runs of cells that the model shows shifted along their rows.
    // differ is kept up to date for the rows it draws.
    // Rows [newFrom, newTo), just brought in by a scroll, have nothing to move.
    void ShiftCells(const ScreenModel& m, int rows, uint8_t* differ, int newFrom, int newTo, std::string* out);
    void DrawRow(const uint8_t* src, int r, int cols, bool all, std::string* out);
    // The attribute to write a blank of attr `at` with at column c of row r
    // (src the model's row, dst the frame's): a blank shows only its
    // background, so a single blank where that is all that changes (a
    // shadow, a gap) keeps the foreground in effect when the cell after it
    // needs that foreground again or is not drawn.  Not under a cursor
    // shown, which may take the cell's own colours.
    uint8_t BlankPen(const uint8_t* src, const uint8_t* dst, int r, int c, int end, bool all, uint8_t at) const;
    // The rows a frame cut short draws, in order (see Render); returns how many.
    int CutOrder(const ScreenModel& m, int rows, int newFrom, int newTo, bool newAtBottom, int* order) const;
    // Erases the run of blanks from column c that look as the one at c,
    // where the terminal's erase fills them as the model has them and that is
    // cheaper than writing them; true when it did, with *last the run's last column.
    bool EraseBlanks(const uint8_t* src, int r, int c, int cols, bool all, std::string* out, int* last);
    // Whether the terminal's erasing (its clear, scrolling and erases)
    // leaves blanks in the background in effect, which the frame can count on.
    bool ErasesInColour() const { return caps_.bce && caps_.colors != TermColors::Mono; }
    // The frame's rows [from, to) as blanks in attr, what the terminal shows.
    void BlankRows(int from, int to, int attr);
    // Of the blanks in rows [from, to) and their first cols cells (rows of
    // stride_ cells), every other one counted: how many show each way (per
    // TermTables::blank), and the attribute of one that shows the commonest way.
    int CommonBlank(const uint8_t* cells, int from, int to, int cols, int shows[16]) const;

    TermCaps caps_;
    int termRows_ = 24, termCols_ = 80;
    bool full_ = true;
    bool cutLast_ = false;   // the last frame was cut short: rows were left out
    uint16_t lastRows_ = 0, lastCols_ = 0;
    int stride_ = ScreenCols;      // the model's columns: the row width of frame_
    std::vector<uint8_t> frame_;   // cells as last sent, rows x stride_ x 2
    std::vector<uint8_t> known_;   // per row: 1 when frame_ is what the terminal shows
    std::vector<uint64_t> frameHash_;   // per row: the fold of frame_'s cells
    State state_;
    int curRow_ = -1, curCol_ = -1;   // terminal cursor, -1 unknown
    int cursorRowNext_ = -1, cursorColNext_ = -1;   // where the frame shows the cursor, -1 hidden
    int cursorShown_ = -1;            // -1 unknown
    bool bell_ = false;
    uint16_t bellFreq_ = 0, bellMs_ = 0;
    bool ansiCup_ = false, ansiCuf_ = false, ansiCsr_ = false, ansiDch_ = false, ansiIch_ = false;
    bool canScroll_ = false, canShift_ = false;
    // Per cell of four in a word, the attribute bits that show in a blank,
    // and whether they are all that shows (else a blank is looked at alone).
    uint64_t blankLook_ = 0;
    bool blankLookExact_ = false;
    bool acsUsed_ = false;   // glyphs may be in the line-drawing set
    TermTables tables_;
};
