// The video and kernel services on the memory backend: every operation cut
// to the screen whatever its counts and coordinates, the scroll family
// against a cell-by-cell reference, modes, the cursor, keys, tones, exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/memory/memscreen.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/vio.h"

namespace {

// This is the whole cell array, not just the rows in use, so comparing two snapshots also shows
// writes below the last visible row.
constexpr size_t kModelBytes = sizeof(ScreenModel::cells);

// Distinct cells on the screen, a sentinel past it.
void Pattern(uint16_t rows) {
    PlatStartMemory(rows, true);
    ScreenModel& m = PlatScreen();
    for (size_t i = 0; i < kModelBytes; i += 2) {
        bool on = i < size_t(rows) * 160;
        // The character names the row and the attribute the column, so a misplaced cell shows
        // where it came from: row 1, column 78 holds 'B' with attribute 78. The letters repeat
        // after 26 rows, so row 26 starts with 'A' again.
        m.cells[i] = on ? uint8_t('A' + (i / 160) % 26) : 0xA5;
        m.cells[i + 1] = on ? uint8_t((i / 2) % 80) : 0xA5;
    }
}

// Returns a copy, so a snapshot taken before a call stays unchanged while the call writes to the
// live model.
std::vector<uint8_t> Model() {
    return std::vector<uint8_t>(PlatScreen().cells, PlatScreen().cells + kModelBytes);
}

// Runs body in a child and returns its exit status (128 + signal).
template <class F>
int InChild(F body) {
    // Text still buffered here would be inherited by the child and could be printed twice, as
    // PlatExit flushes stdio.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // Reached only when body returns; 200 differs from each status the tests expect, so a body
        // that failed to exit can't pass for one that did.
        _exit(200);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

}  // namespace

TEST(Vio, WritesWrapAndStopAtTheEndOfTheScreen) {
    const uint8_t cell[2] = {'#', 0x1E};
    // Long enough for the largest 16-bit count, so a call that reads its full source stays inside
    // the buffer. As cells, each 'x' also serves as an attribute.
    std::vector<uint8_t> many(0x10000, 'x');
    struct Case {
        const char* name;
        uint16_t (*write)(const std::vector<uint8_t>&, uint16_t count, uint16_t row, uint16_t col);
        bool setsAttr;
    };
    // Static, so the lambda below can take its address without a capture; a capturing lambda would
    // not convert to the plain function pointer in Case.
    static const uint8_t kAttr = 0x1E;
    const Case cases[] = {
        {"cells", [](const std::vector<uint8_t>& b, uint16_t n, uint16_t r, uint16_t c) {
             // The count is in cells but this call takes bytes. The product is computed as int and
             // capped: 0xFFFF cells would be 131070 bytes, which becomes 65535 instead of wrapping
             // to 65534.
             return VioWrtCellStr(b.data(), uint16_t(n * 2 > 0xFFFF ? 0xFFFF : n * 2), r, c, 0); }, true},
        {"chars", [](const std::vector<uint8_t>& b, uint16_t n, uint16_t r, uint16_t c) {
             return VioWrtCharStr(reinterpret_cast<const char*>(b.data()), n, r, c, 0); }, false},
        {"chars+attr", [](const std::vector<uint8_t>& b, uint16_t n, uint16_t r, uint16_t c) {
             return VioWrtCharStrAtt(reinterpret_cast<const char*>(b.data()), n, r, c, &kAttr, 0); }, true},
        {"ncell", [](const std::vector<uint8_t>&, uint16_t n, uint16_t r, uint16_t c) {
             const uint8_t cl[2] = {'x', 'x'};
             return VioWrtNCell(cl, n, r, c, 0); }, true},
    };
    (void)cell;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Past the right edge onto the next row.
        Pattern(25);
        std::vector<uint8_t> want = Model();
        EXPECT_EQ(k.write(many, 4, 1, 78), 0);
        std::vector<uint8_t> got = Model();
        // Cells 158 to 161 change: the last two of row 1 and the first two of row 2.
        for (int i = 0; i < 4; ++i) want[(1 * 80 + 78 + i) * 2] = 'x';
        // The attributes of the written cells are taken over from the result. For a call that sets
        // none, want keeps the pattern's attributes, so the comparison demands that they survive.
        for (int i = 0; i < 4 && k.setsAttr; ++i) want[(1 * 80 + 78 + i) * 2 + 1] = got[(158 + i) * 2 + 1];
        EXPECT_EQ(got, want);
        // Any count stops at the last cell; nothing past the screen changes.
        Pattern(25);
        want = Model();
        EXPECT_EQ(k.write(many, 0xFFFF, 24, 78), 0);
        got = Model();
        // Only cells 1998 and 1999 are left from row 24, column 78, however large the count.
        for (int i = 0; i < 2; ++i) want[(24 * 80 + 78 + i) * 2] = 'x';
        for (int i = 0; i < 2 && k.setsAttr; ++i) want[(24 * 80 + 78 + i) * 2 + 1] = got[(1998 + i) * 2 + 1];
        EXPECT_EQ(got, want);
        // A start outside the screen is refused and writes nothing.
        Pattern(25);
        want = Model();
        // Row 25 and column 80 are the first values outside; each is tried with the other
        // coordinate valid, so both limits are tested separately.
        EXPECT_NE(k.write(many, 10, 25, 0), 0);
        EXPECT_NE(k.write(many, 10, 0, 80), 0);
        EXPECT_NE(k.write(many, 10, 0xFFFF, 0xFFFF), 0);
        EXPECT_EQ(Model(), want);
        // Count 0 writes nothing.
        EXPECT_EQ(k.write(many, 0, 3, 3), 0);
        EXPECT_EQ(Model(), want);
    }
}

TEST(Vio, ReadsStopAtTheEndAndReportWhatTheyRead) {
    Pattern(25);
    uint8_t buf[0x10000];
    std::memset(buf, 0, sizeof buf);
    uint16_t len = 0xFFFF;
    // The length goes in as the room in bytes and comes back as the bytes read: columns 77 to 79
    // of the last row are 3 cells, so 6.
    EXPECT_EQ(VioReadCellStr(buf, &len, 24, 77, 0), 0);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(std::memcmp(buf, PlatScreen().cells + (24 * 80 + 77) * 2, 6), 0);
    len = 5;   // an odd length reads the character of the last cell
    EXPECT_EQ(VioReadCellStr(buf, &len, 0, 79, 0), 0);
    EXPECT_EQ(len, 5);
    // Five bytes from row 0, column 79 are that cell, all of row 1, column 0, and the character of
    // row 1, column 1.
    EXPECT_EQ(buf[4], PlatScreen().cells[(1 * 80 + 1) * 2]);
    char chars[300];
    len = 300;
    EXPECT_EQ(VioReadCharStr(chars, &len, 23, 0, 0), 0);
    // Character reads count one byte per cell: rows 23 and 24 give 2 * 80 = 160, and index 80 is
    // the start of row 24.
    EXPECT_EQ(len, 160);
    EXPECT_EQ(chars[80], 'A' + 24);
    len = 10;
    EXPECT_NE(VioReadCharStr(chars, &len, 25, 0, 0), 0);
    EXPECT_EQ(len, 0);
}

namespace {

// Reference scroll: each cell of the cut rectangle takes the cell delta
// away when that one is inside the rectangle, else the fill cell.
std::vector<uint8_t> RefScroll(const std::vector<uint8_t>& in, uint16_t rows, int top, int left,
                               int bottom, int right, int dr, int dc, const uint8_t* fill) {
    std::vector<uint8_t> out = in;
    // The rectangle is cut before any cell is moved, so cells beyond the screen count as outside
    // and bring in the fill. Reading from in while writing to out makes the order of the loops
    // irrelevant.
    bottom = std::min(bottom, rows - 1);
    right = std::min(right, 79);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            int sr = r + dr, sc = c + dc;
            bool inside = sr >= top && sr <= bottom && sc >= left && sc <= right;
            for (int b = 0; b < 2; ++b)
                out[(r * 80 + c) * 2 + b] = inside ? in[(sr * 80 + sc) * 2 + b] : fill[b];
        }
    return out;
}

}  // namespace

TEST(Vio, ScrollsMatchTheReferenceAndStayInsideTheScreen) {
    struct Rect {
        uint16_t top, left, bottom, right, n;
    };
    // The counts cover a partial move, one equal to the height (rows 2 to 6 by 5), larger ones
    // that leave only fill, and 0. The rectangles include ones that overhang the screen, are
    // inverted, or start outside it; row 30 is outside with 25 rows but inside with 50.
    const Rect rects[] = {
        {1, 1, 3, 3, 1},        {0, 0, 24, 79, 1},   {5, 10, 20, 72, 3},  {2, 2, 6, 9, 5},
        {2, 2, 6, 9, 7},        {2, 2, 6, 9, 0xFFFF}, {0, 0, 0xFFFF, 0xFFFF, 0xFFFF},
        {20, 70, 0xFFFF, 0xFFFF, 2}, {24, 79, 24, 79, 1}, {3, 3, 3, 3, 0},
        {10, 10, 5, 5, 1},      {30, 0, 40, 79, 1},  {0, 85, 24, 90, 1},  {0, 17, 14, 79, 9},
    };
    const uint8_t fill[2] = {'.', 0x4F};
    struct Op {
        const char* name;
        uint16_t (*fn)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, const uint8_t*, uint16_t);
        int dr, dc;
    };
    // dr and dc point from a cell to its source: scrolling up by 1 fills row r from row r + 1,
    // hence +1 for up and -1 for down.
    const Op ops[] = {{"up", VioScrollUp, 1, 0}, {"down", VioScrollDn, -1, 0},
                      {"left", VioScrollLf, 0, 1}, {"right", VioScrollRt, 0, -1}};
    for (uint16_t rows : {uint16_t(25), uint16_t(50)})
        for (const Op& op : ops)
            for (const Rect& r : rects) {
                SCOPED_TRACE(testing::Message() << op.name << " rows " << rows << " rect " << r.top
                                                << "," << r.left << "-" << r.bottom << "," << r.right
                                                << " by " << r.n);
                Pattern(rows);
                std::vector<uint8_t> in = Model();
                std::vector<uint8_t> want = in;
                // For a zero count, an inverted rectangle or a start off the screen, want stays
                // equal to in; the call must still return 0.
                if (r.n != 0 && r.top < rows && r.left < 80 && r.top <= r.bottom && r.left <= r.right) {
                    int n = r.n;
                    want = RefScroll(in, rows, r.top, r.left, r.bottom, r.right, op.dr * n, op.dc * n,
                                     fill);
                }
                EXPECT_EQ(op.fn(r.top, r.left, r.bottom, r.right, r.n, fill, 0), 0);
                EXPECT_EQ(Model(), want);
            }
}

TEST(Vio, ModeSetChangesRowsOnlyWithinTheDisplay) {
    PlatStartMemory(25, true);
    VIOMODEINFO mode;
    ASSERT_EQ(VioGetMode(&mode, 0), 0);
    EXPECT_EQ(mode.cb, 34);
    EXPECT_EQ(mode.row, 25);
    EXPECT_EQ(mode.col, 80);
    mode.row = 50;
    EXPECT_NE(VioSetMode(&mode, 0), 0);   // the display shows 25
    EXPECT_EQ(PlatScreen().rows, 25);
    MemScrSetMaxRows(50);
    EXPECT_EQ(VioSetMode(&mode, 0), 0);
    VIOMODEINFO now;
    VioGetMode(&now, 0);
    EXPECT_EQ(now.row, 50);
    // Row 49 exists only after the switch to 50 rows, so this write shows that the new size
    // governs the bounds checks too.
    EXPECT_EQ(VioWrtNCell(reinterpret_cast<const uint8_t*>("x\x07"), 1, 49, 79, 0), 0);
    now.col = 132;
    EXPECT_NE(VioSetMode(&now, 0), 0);
    now.col = 80;
    now.row = ScreenMaxRows + 1;
    // The display limit is lifted out of the way, so the refusal must come from ScreenMaxRows.
    MemScrSetMaxRows(0xFFFF);
    EXPECT_NE(VioSetMode(&now, 0), 0);
    EXPECT_EQ(PlatScreen().rows, 50);
    now.row = 25;
    EXPECT_EQ(VioSetMode(&now, 0), 0);
    EXPECT_EQ(PlatScreen().rows, 25);

    VIOCONFIGINFO cfg;
    VioGetConfig(0, &cfg, 0);
    EXPECT_NE(cfg.adapter, 0);
    PlatStartMemory(25, false);
    VioGetConfig(0, &cfg, 0);
    EXPECT_EQ(cfg.adapter, 0);
    // The buffer handed back is the model's own cell array, so writes through it go straight to
    // the screen model.
    VIOPHYSBUF pb{0xB0000, 4000, nullptr};
    EXPECT_EQ(VioGetPhysBuf(&pb, 0), 0);
    EXPECT_EQ(pb.pScreen, PlatScreen().cells);
    // Starts at a value other than the expected 0, so the check fails if the call stores nothing.
    uint8_t machine = 9;
    DosGetMachineMode(&machine);
    EXPECT_EQ(machine, 0);
}

TEST(Vio, CursorPositionAndShape) {
    PlatStartMemory(25, true);
    EXPECT_EQ(VioSetCurPos(24, 79, 0), 0);
    EXPECT_NE(VioSetCurPos(25, 0, 0), 0);
    EXPECT_NE(VioSetCurPos(0, 80, 0), 0);
    uint16_t r = 0, c = 0;
    bool visible = false;
    // The position is still 24,79, so the two refused moves above left it alone.
    VioGetCurPos(&r, &c, 0);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 79);
    VIOCURSORINFO start;
    VioGetCurType(&start, 0);
    VIOCURSORINFO hidden = start;
    // Only attr differs from the saved shape; 0xFFFF hides the cursor, and setting the saved shape
    // again brings it back.
    hidden.attr = 0xFFFF;
    VioSetCurType(&hidden, 0);
    MemScrCursor(&r, &c, &visible);
    EXPECT_FALSE(visible);
    VioSetCurType(&start, 0);
    MemScrCursor(&r, &c, &visible);
    EXPECT_TRUE(visible);
}

TEST(MemBackend, KeysTonesAndClock) {
    PlatStartMemory(25, true);
    // Extended keys come as the terminal's decoder gives them: the cursor
    // block with the 0xE0 prefix, function keys with 0.
    MemScrQueueKeys({'a', 256 + 0x48, 256 + 0x3B, 256 + 0x74, 13});
    MemScrQueuePair(KeyPair{0xE0, 0x53});
    MemScrQueueText("Z");
    // The next two polls report no key although the queue is full; the third sees it.
    MemScrNoKeyPolls(2);
    EXPECT_FALSE(ConKeyWaiting());
    EXPECT_FALSE(ConKeyWaiting());
    EXPECT_TRUE(ConKeyWaiting());
    const KeyPair want[] = {{'a', 0}, {0xE0, 0x48}, {0, 0x3B}, {0xE0, 0x74}, {13, 0}, {0xE0, 0x53}, {'Z', 0}};
    for (const KeyPair& w : want) {
        KeyPair k{};
        ConReadKey(&k);
        EXPECT_EQ(k.ch, w.ch);
        EXPECT_EQ(k.scan, w.scan);
    }
    EXPECT_EQ(MemScrKeysLeft(), 0u);
    EXPECT_FALSE(ConKeyWaiting());
    DosBeep(123, 75);
    DosBeep(900, 75);
    ASSERT_EQ(MemScrTones().size(), 2u);
    EXPECT_EQ(MemScrTones()[0].freq, 123);
    EXPECT_EQ(MemScrTones()[1].freq, 900);
    DosSleep(40);
    DosSleep(2);
    // The clock moves by the requested sleeps, 40 + 2; the tones add nothing to it.
    EXPECT_EQ(MemScrClock(), 42u);
}

namespace {
// Adds 1 so that the status shows the hook ran: PlatExit(6) ends as 7, where a plain exit would
// give 6.
void ExitHook(int status) { _exit(status + 1); }
void NoKeysHook() { _exit(55); }
}  // namespace

TEST(MemBackend, ExitAndEmptyKeyQueueEndThroughTheHooks) {
    EXPECT_EQ(InChild([] {
        PlatStartMemory(25, true);
        KeyPair k;
        ConReadKey(&k);   // nothing queued, no hook: PlatExit(99)
    }), 99);
    EXPECT_EQ(InChild([] {
        PlatStartMemory(25, true);
        MemScrSetNoKeysHook(NoKeysHook);
        KeyPair k;
        ConReadKey(&k);
    }), 55);
    EXPECT_EQ(InChild([] {
        PlatStartMemory(25, true);
        MemScrSetExitHook(ExitHook);
        PlatExit(6);
    }), 7);
}

TEST(Platform, ExitBeforeAnyBackendFlushesStdio) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child is reaped before the pipe is read, which works because the short text fits in the
    // pipe's buffer.
    int status = InChild([&] {
        close(fds[0]);
        dup2(fds[1], 1);
        std::fputs("unflushed text", stdout);   // no newline, still buffered
        PlatExit(3);
    });
    // With the parent's write end closed, read returns 0 if the child wrote nothing, rather than
    // waiting forever.
    close(fds[1]);
    char buf[64] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "unflushed text");
}

TEST(Cp437, GlyphsRoundTripAndAsciiStandIns) {
    EXPECT_EQ(Cp437ToUnicode(0x01), 0x263Au);
    EXPECT_EQ(Cp437ToUnicode(0x1B), 0x2190u);
    EXPECT_EQ(Cp437ToUnicode(0x7F), 0x2302u);
    EXPECT_EQ(Cp437ToUnicode(0xC9), 0x2554u);
    EXPECT_EQ(Cp437ToUnicode(0xCD), 0x2550u);
    EXPECT_EQ(Cp437ToUnicode(0xFF), 0x00A0u);
    EXPECT_EQ(Cp437ToUnicode('A'), uint32_t('A'));
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        uint32_t u = Cp437ToUnicode(uint8_t(b));
        EXPECT_GE(u, 0x20u);   // never a control character
        EXPECT_FALSE(u >= 0x7F && u < 0xA0);
        // The way back must give the same byte, so no two bytes from 1 to 255 may share a glyph.
        EXPECT_EQ(Cp437FromUnicode(u), b);
        char a = Cp437ToAscii(uint8_t(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F);
    }
    // Byte 0x1B shows as U+2190, so the code point U+001B itself belongs to no byte.
    EXPECT_EQ(Cp437FromUnicode(0x1B), -1);
    EXPECT_EQ(Cp437FromUnicode(0x20AC), -1);   // the euro sign has no glyph
    EXPECT_EQ(Cp437ToAscii(0xC9), '+');
    EXPECT_EQ(Cp437ToAscii(0xCD), '-');
    EXPECT_EQ(Cp437ToAscii(0xBA), '|');
    EXPECT_EQ(Cp437ToAscii(0xC4), '-');
    EXPECT_EQ(Cp437ToAscii(0xB3), '|');
}
