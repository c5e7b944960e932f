// The terminal renderer's bytes fed into a terminal emulator reproduce every
// cell of the model (glyph and colour) and the cursor after each update of a
// scripted series, in every colour and glyph mode, and send little when
// little changed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory/memscreen.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/term/render.h"
#include "platform/vio.h"
#include "tests/platform/vt.h"

namespace {

TermCaps LoadCaps(const char* term, TermColors colors, TermGlyphs glyphs) {
    TermCaps caps;
    std::string error;
    int fd = open("/dev/null", O_RDWR);
    EXPECT_TRUE(TermLoadCaps(term, fd, &caps, &error)) << term << ": " << error;
    close(fd);
    caps.colors = colors;
    caps.glyphs = glyphs;
    return caps;
}

uint32_t g_seed = 12345;
uint32_t Next() {
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

void Put(uint16_t row, uint16_t col, uint8_t ch, uint8_t attr) {
    const uint8_t cell[2] = {ch, attr};
    VioWrtNCell(cell, 1, row, col, 0);
}

void Box(uint16_t top, uint16_t left, uint16_t h, uint16_t w, uint8_t attr) {
    for (uint16_t r = 0; r < h; ++r)
        for (uint16_t c = 0; c < w; ++c) {
            bool t = r == 0, b = r == h - 1, l = c == 0, rt = c == w - 1;
            uint8_t ch = t && l ? 0xC9 : t && rt ? 0xBB : b && l ? 0xC8 : b && rt ? 0xBC
                         : t || b ? 0xCD : l || rt ? 0xBA : ' ';
            Put(uint16_t(top + r), uint16_t(left + c), ch, attr);
        }
}

// One scripted update of the model; returns false after the last.
struct Step {
    const char* name;
    void (*apply)();
};

const Step kSteps[] = {
    {"every byte in every attribute", [] {
         for (int i = 0; i < 25 * 80; ++i) Put(uint16_t(i / 80), uint16_t(i % 80), uint8_t(i), uint8_t(i * 7 / 3));
     }},
    {"grid-like screen", [] {
         const uint8_t blank[2] = {' ', 0x1E};
         VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blank, 0);
         Box(0, 0, 25, 80, 0x1F);
         for (uint16_t r = 2; r < 22; ++r) {
             char line[64];
             std::snprintf(line, sizeof line, "Planet %02u  Owner %u  %5u", r, r % 6, r * 37u);
             uint8_t a = uint8_t(0x10 | (r % 7 + 9));
             VioWrtCharStrAtt(line, uint16_t(std::strlen(line)), r, 2, &a, 0);
         }
     }},
    {"selection bar moves", [] {
         const uint8_t sel = 0x51, norm = 0x1E;
         uint16_t len = 60;
         uint8_t cells[160];
         VioReadCellStr(cells, &len, 5, 2, 0);
         for (int i = 1; i < 60; i += 2) cells[i] = norm;
         VioWrtCellStr(cells, 60, 5, 2, 0);
         len = 60;
         VioReadCellStr(cells, &len, 6, 2, 0);
         for (int i = 1; i < 60; i += 2) cells[i] = sel;
         VioWrtCellStr(cells, 60, 6, 2, 0);
     }},
    {"list scrolls one line", [] {
         const uint8_t fill[2] = {' ', 0x1E};
         VioScrollUp(2, 1, 21, 78, 1, fill, 0);
         VioWrtCharStr("New last line", 13, 21, 2, 0);
     }},
    {"block shifts nine columns left", [] {
         const uint8_t fill[2] = {' ', 0x17};
         VioScrollLf(3, 16, 17, 78, 9, fill, 0);
     }},
    {"centred window opens", [] {
         Box(8, 20, 9, 40, 0x4F);
         VioWrtCharStrAtt("Are you sure?", 13, 11, 33, reinterpret_cast<const uint8_t*>("\x4E"), 0);
     }},
    {"control bytes are shown, not obeyed", [] {
         const char nasty[] = "\x1b[2J\x1b]0;title\x07\r\n\x08\x7f\x9b\x00\x0e\x0f\x1b(0";
         VioWrtCharStr(nasty, uint16_t(sizeof nasty - 1), 12, 22, 0);
     }},
    {"cursor shows and moves", [] {
         VIOCURSORINFO c{6, 7, 1, 0};
         VioSetCurType(&c, 0);
         VioSetCurPos(11, 47, 0);
     }},
    {"random cells", [] {
         for (int i = 0; i < 300; ++i)
             Put(uint16_t(Next() % 25), uint16_t(Next() % 80), uint8_t(Next()), uint8_t(Next()));
     }},
    {"last column and last cell", [] {
         for (uint16_t r = 0; r < 25; ++r) Put(r, 79, uint8_t('a' + r), 0x2E);
         Put(24, 79, 0xDB, 0x0C);
         VioSetCurPos(24, 79, 0);
     }},
    {"cursor hides", [] {
         VIOCURSORINFO c{6, 7, 1, 0xFFFF};
         VioSetCurType(&c, 0);
     }},
    {"whole screen cleared", [] {
         const uint8_t blank[2] = {' ', 0x07};
         VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blank, 0);
     }},
};

void RunSeries(const char* term, TermColors colors, TermGlyphs glyphs) {
    SCOPED_TRACE(term);
    PlatStartMemory(25, colors != TermColors::Mono);
    TermCaps caps = LoadCaps(term, colors, glyphs);
    const bool canHide = !caps.civis.empty();   // vt100 cannot hide it
    TermRenderer r(caps);
    r.SetSize(25, 80);
    Vt vt(25, 80);
    g_seed = 12345;
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    EXPECT_EQ(CompareWithModel(vt, PlatScreen(), colors, glyphs, canHide), "") << "first frame";
    for (const Step& s : kSteps) {
        s.apply();
        out.clear();
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        EXPECT_EQ(CompareWithModel(vt, PlatScreen(), colors, glyphs, canHide), "") << s.name;
        out.clear();
        r.Render(PlatScreen(), &out);
        EXPECT_EQ(out, "") << "nothing changed after " << s.name;
    }
    EXPECT_EQ(vt.bells(), 0);
}

}  // namespace

TEST(Render, SixteenColoursUtf8) { RunSeries("xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8); }
TEST(Render, EightColoursBoldForBright) { RunSeries("xterm", TermColors::Eight, TermGlyphs::Utf8); }
TEST(Render, MonochromeNormalBoldReverse) { RunSeries("vt100", TermColors::Mono, TermGlyphs::Acs); }
TEST(Render, AlternateCharacterSet) { RunSeries("xterm", TermColors::Sixteen, TermGlyphs::Acs); }
TEST(Render, AsciiFallback) { RunSeries("xterm-256color", TermColors::Sixteen, TermGlyphs::Ascii); }
TEST(Render, LinuxConsole) { RunSeries("linux", TermColors::Eight, TermGlyphs::Utf8); }

// Without colours the grid's active cell (white on magenta) must still stand
// out from the cells around it (white or yellow on blue).
TEST(Render, MonochromeShowsTheActiveCell) {
    PlatStartMemory(25, false);
    TermRenderer r(LoadCaps("vt100", TermColors::Mono, TermGlyphs::Acs));
    r.SetSize(25, 80);
    Vt vt(25, 80);
    Put(5, 4, 'S', 0x1F);
    Put(5, 13, 'P', 0x5F);
    Put(5, 22, 'R', 0x1E);
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    EXPECT_FALSE(vt.Cell(5, 4).attrs.reverse);
    EXPECT_TRUE(vt.Cell(5, 13).attrs.reverse);
    EXPECT_FALSE(vt.Cell(5, 22).attrs.reverse);
}

TEST(Render, SmallChangesSendFewBytes) {
    PlatStartMemory(25, true);
    TermRenderer r(LoadCaps("xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8));
    r.SetSize(25, 80);
    VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
    VioSetCurType(&hidden, 0);
    std::string out;
    r.Render(PlatScreen(), &out);
    Put(10, 40, 'X', 0x1E);
    out.clear();
    r.Render(PlatScreen(), &out);
    EXPECT_EQ(out, "\x1b[11;41H\x1b[93;44mX");
    // A neighbour two cells on is reached by writing through the gap.
    Put(10, 43, 'Y', 0x1E);
    out.clear();
    r.Render(PlatScreen(), &out);
    EXPECT_LE(out.size(), 8u) << out;
    // A blank between two cells of one colour (a window's shadow) changes
    // only the background, and the text after it only the background back.
    Put(12, 10, 'a', 0x1E);
    Put(12, 11, ' ', 0x27);
    Put(12, 12, 'b', 0x1E);
    out.clear();
    r.Render(PlatScreen(), &out);
    EXPECT_NE(out.find("a\x1b[42m \x1b[44mb"), std::string::npos) << out;
    // Not under a cursor shown, which may take the cell's own colours.
    Put(14, 10, 'a', 0x1E);
    Put(14, 11, ' ', 0x27);
    VIOCURSORINFO shown{6, 7, 1, 0};
    VioSetCurType(&shown, 0);
    VioSetCurPos(14, 11, 0);
    out.clear();
    r.Render(PlatScreen(), &out);
    EXPECT_NE(out.find("\x1b[37;42m "), std::string::npos) << out;
}

TEST(Render, ResizeRepaintsClippedAndBack) {
    PlatStartMemory(25, true);
    TermRenderer r(LoadCaps("xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8));
    r.SetSize(25, 80);
    Vt vt(25, 80);
    kSteps[0].apply();
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    const int sizes[][2] = {{5, 10}, {1, 1}, {24, 79}, {60, 132}, {25, 80}};
    for (const auto& sz : sizes) {
        SCOPED_TRACE(testing::Message() << sz[1] << "x" << sz[0]);
        vt.Resize(sz[0], sz[1]);
        r.SetSize(sz[0], sz[1]);
        kSteps[8].apply();
        out.clear();
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        EXPECT_EQ(CompareWithModel(vt, PlatScreen(), TermColors::Sixteen, TermGlyphs::Utf8), "");
        // Beyond the model the terminal stays blank.
        if (sz[0] > 25) {
            EXPECT_EQ(vt.Cell(30, 5).chars[0], 0u);
        }
        if (sz[1] > 80) {
            EXPECT_EQ(vt.Cell(3, 100).chars[0], 0u);
        }
    }
}

TEST(Render, ModeChangesAndTones) {
    PlatStartMemory(25, true);
    MemScrSetMaxRows(50);
    TermRenderer r(LoadCaps("xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8));
    r.SetSize(50, 80);
    Vt vt(50, 80);
    std::string out;
    kSteps[0].apply();
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    for (uint16_t rows : {uint16_t(50), uint16_t(28), uint16_t(25)}) {
        VIOMODEINFO mode;
        VioGetMode(&mode, 0);
        mode.row = rows;
        ASSERT_EQ(VioSetMode(&mode, 0), 0);
        Put(uint16_t(rows - 1), 5, 'Z', 0x2F);
        out.clear();
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        EXPECT_EQ(CompareWithModel(vt, PlatScreen(), TermColors::Sixteen, TermGlyphs::Utf8), "") << rows;
        if (rows < 50) {
            EXPECT_EQ(vt.Cell(rows, 5).chars[0], 0u) << "rows past the mode are blank";
        }
    }
    r.Bell(123, 75);
    out.clear();
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    EXPECT_EQ(vt.bells(), 1);
    out.clear();
    r.Render(PlatScreen(), &out);
    EXPECT_EQ(out, "");
}

namespace {

// A grid-like screen: a frame, rows of distinct text between rows 2 and 21.
void ListScreen(int first) {
    const uint8_t blank[2] = {' ', 0x1E};
    VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blank, 0);
    Box(1, 0, 22, 80, 0x1B);
    for (uint16_t r = 2; r < 22; ++r) {
        char line[80];
        std::snprintf(line, sizeof line, "Planet %03d  Owner %d  %5d  %-30s", first + r, (first + r) % 6,
                      (first + r) * 37, (first + r) % 3 ? "Human" : "Nobody");
        uint8_t a = uint8_t(r + first == 12 ? 0x5F : 0x1E);
        VioWrtCharStrAtt(line, uint16_t(std::strlen(line)), r, 2, &a, 0);
    }
}

// A terminal type's renderer over the memory screen of 25 rows, drawing
// into an emulator one row taller, so that no corner cell is left out; the
// cursor hidden.
TermCaps StartCaps(const char* term, TermColors colors, TermGlyphs glyphs) {
    PlatStartMemory(25, colors != TermColors::Mono);
    return LoadCaps(term, colors, glyphs);
}

struct Rig {
    Rig(const char* term, TermColors colors, TermGlyphs glyphs) : caps(StartCaps(term, colors, glyphs)), r(caps) {
        r.SetSize(26, 80);
        VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
        VioSetCurType(&hidden, 0);
    }
    const TermCaps caps;
    TermRenderer r;
    Vt vt{26, 80};
};

// Whether the bytes set a scroll region (CSI top ; bottom r).
bool SetsRegion(const std::string& out) {
    for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        size_t j = i + 2;
        while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';')) ++j;
        if (j > i + 2 && j < out.size() && out[j] == 'r') return true;
    }
    return false;
}

}  // namespace

// Rows of the new frame that are rows of the last one shifted go by the
// terminal's own scrolling and only what is new is drawn; a terminal
// without a scroll region gets the cell diff.  Every frame must show the
// model exactly.
TEST(Render, MovedRowsScrollWhereTheTerminalCan) {
    struct Case {
        const char* term;
        TermColors colors;
        TermGlyphs glyphs;
        bool scrolls;
    };
    const Case cases[] = {
        {"xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8, true},
        {"tmux-256color", TermColors::Sixteen, TermGlyphs::Utf8, true},
        {"vt100", TermColors::Mono, TermGlyphs::Acs, true},   // index and reverse index only
        {"ansi", TermColors::Eight, TermGlyphs::Ascii, false},  // no scroll region
    };
    const int firsts[] = {0, 1, 2, 1, 0, 4, 10, 3, 3, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        Rig rig(c.term, c.colors, c.glyphs);
        const TermCaps& caps = rig.caps;
        TermRenderer& r = rig.r;
        Vt& vt = rig.vt;
        EXPECT_EQ(r.CanScroll(), c.scrolls);
        ListScreen(0);
        std::string out;
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        int prev = 0;
        for (int first : firsts) {
            SCOPED_TRACE(testing::Message() << prev << " -> " << first);
            ListScreen(first);
            out.clear();
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, c.glyphs, !caps.civis.empty()), "");
            // One row moved: the new row and the moved highlight, not the list.
            if (c.scrolls && (first - prev == 1 || prev - first == 1)) {
                EXPECT_LE(out.size(), 250u) << out;
            }
            if (first != prev) {
                EXPECT_EQ(c.scrolls, SetsRegion(out)) << out;
            }
            prev = first;
        }
        // Columns shift left and back right inside the rows, as the grid
        // scrolls sideways: deleted and inserted where the terminal can.
        for (int dir : {1, -1, 1}) {
            const uint8_t fill[2] = {'.', 0x17};
            if (dir > 0)
                VioScrollLf(3, 2, 20, 77, 9, fill, 0);
            else
                VioScrollRt(3, 2, 20, 77, 9, fill, 0);
            out.clear();
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, c.glyphs, !caps.civis.empty()), "") << dir;
            EXPECT_EQ(!caps.dch.empty(), out.find("\x1b[9P") != std::string::npos) << out;
        }
        // The region is the whole screen again: a line feed on the last row
        // scrolls everything.
        vt.Feed("\x1b[26;1H\n");
        EXPECT_EQ(vt.Cell(0, 0).chars[0], uint32_t(ExpectedGlyph(0xC9, c.glyphs))) << "row 1 moved up";
    }
}

// Frames cut short (a slow line while keys come) keep the terminal's
// picture known and follow the keys: each moves the rows that moved and
// brings in the newest row first, and the frame that completes the picture
// shows exactly the model.
TEST(Render, FramesCutShortFollowTheKeysAndEndExact) {
    for (const char* term : {"xterm-256color", "vt100"}) {
        SCOPED_TRACE(term);
        const bool mono = std::string(term) == "vt100";
        const TermColors colors = mono ? TermColors::Mono : TermColors::Sixteen;
        const TermGlyphs glyphs = mono ? TermGlyphs::Acs : TermGlyphs::Utf8;
        Rig rig(term, colors, glyphs);
        const TermCaps& caps = rig.caps;
        TermRenderer& r = rig.r;
        Vt& vt = rig.vt;
        ListScreen(0);
        std::string out;
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        auto rowShown = [&](int row) {
            std::string text;
            for (int c = 2; c < 40; ++c) {
                const uint32_t ch = vt.Cell(row, c).chars[0];
                text += ch ? char(ch) : ' ';
            }
            return text;
        };
        auto rowModel = [&](int row) {
            std::string text;
            for (int c = 2; c < 40; ++c) text += char(PlatScreen().cells[(row * PlatScreen().cols + c) * 2]);
            return text;
        };
        // A key held down: the list moves two rows at a time, and only
        // pieces of the frames go out.
        for (int first = 2; first <= 12; first += 2) {
            SCOPED_TRACE(first);
            ListScreen(first);
            out.clear();
            EXPECT_FALSE(r.Render(PlatScreen(), &out, 64));
            vt.Feed(out);
            EXPECT_EQ(rowShown(21), rowModel(21));   // the newest row, at the bottom
            EXPECT_EQ(rowShown(2), rowModel(2));     // the rows that moved, scrolled
        }
        out.clear();
        EXPECT_TRUE(r.Render(PlatScreen(), &out));
        vt.Feed(out);
        ASSERT_EQ(CompareWithModel(vt, PlatScreen(), colors, glyphs, !caps.civis.empty()), "");
    }
}

// Rows that moved and changed a little on the way (a list moved to rows
// much like those it showed, each with a mark of its own) still go by the
// terminal's scrolling, and only what changed in them is drawn.
TEST(Render, RowsMovedAndChangedALittleScroll) {
    Rig rig("xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8);
    TermRenderer& r = rig.r;
    Vt& vt = rig.vt;
    auto list = [](int first, char mark) {
        const uint8_t blank[2] = {' ', 0x1E};
        VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, blank, 0);
        Box(1, 0, 22, 80, 0x1B);
        for (uint16_t row = 2; row < 22; ++row) {
            const int n = first + row;
            char line[80];
            std::snprintf(line, sizeof line, "%03d Planet  Owner %d  %5d  %-24s%c", n * 7, n % 6, n * 37,
                          n % 3 ? "Human" : "Nobody", mark);
            uint8_t a = 0x1E;
            VioWrtCharStrAtt(line, uint16_t(std::strlen(line)), row, 2, &a, 0);
        }
    };
    list(0, ' ');
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    const size_t repaint = out.size();
    list(3, '*');
    out.clear();
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    ASSERT_EQ(CompareWithModel(vt, PlatScreen(), TermColors::Sixteen, TermGlyphs::Utf8, true), "");
    EXPECT_TRUE(SetsRegion(out)) << out;
    EXPECT_LT(out.size(), repaint / 2) << out;
}

// A redraw forgets what the terminal is believed to show: whatever garbled
// the terminal meanwhile, the next frame repaints every cell.
TEST(Render, InvalidateRepairsAGarbledTerminal) {
    PlatStartMemory(25, true);
    TermRenderer r(LoadCaps("xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8));
    r.SetSize(25, 80);
    Vt vt(25, 80);
    ListScreen(0);
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    vt.Feed("\x1b[H\x1b[2Jnoise from another program\x1b[7;5Hmore");
    ASSERT_NE(CompareWithModel(vt, PlatScreen(), TermColors::Sixteen, TermGlyphs::Utf8), "");
    out.clear();
    r.Render(PlatScreen(), &out);
    EXPECT_EQ(out, "") << "nothing changed in the model";
    r.Invalidate();
    out.clear();
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    EXPECT_EQ(CompareWithModel(vt, PlatScreen(), TermColors::Sixteen, TermGlyphs::Utf8), "");
}

// A terminal that wraps as soon as the last column is written (automatic
// margins without the delayed wrap, as TERM=ansi) would scroll the whole
// screen up by writing the bottom-right cell: that cell stays unwritten and
// everything else is in place.
TEST(Render, BottomRightCornerOfAnImmediateWrapTerminal) {
    PlatStartMemory(25, true);
    TermCaps caps = LoadCaps("ansi", TermColors::Eight, TermGlyphs::Ascii);
    ASSERT_TRUE(caps.am);
    ASSERT_FALSE(caps.xenl);
    TermRenderer r(caps);
    r.SetSize(25, 80);
    Vt vt(25, 80);
    for (int i = 0; i < 25 * 80; ++i) Put(uint16_t(i / 80), uint16_t(i % 80), uint8_t('A' + i % 26), 0x1E);
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    // Then the last row changes, corner included.
    for (uint16_t c = 0; c < 80; ++c) Put(24, c, 'z', 0x2F);
    out.clear();
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    for (int row : {0, 12, 24})
        for (int col = 0; col < 80; ++col) {
            if (row == 24 && col == 79) continue;
            const uint8_t want = PlatScreen().cells[(row * 80 + col) * 2];
            ASSERT_EQ(vt.Cell(row, col).chars[0], uint32_t(want)) << row << "," << col;
        }
    EXPECT_EQ(vt.Cell(24, 79).chars[0], 0u);
}

namespace {

struct RandomCase {
    const char* term;
    TermColors colors;
    TermGlyphs glyphs;
};

// Random frames of the kinds a session makes (bands of rows scrolled by a
// few lines, runs of cells shifted sideways in many rows, a moved bar,
// scattered cells) on a rows x cols screen each show exactly, whatever the
// renderer chose to send for them: the terminal's scrolling, its deleting
// and inserting, or cells.
void RandomFrames(const RandomCase& c, uint16_t rows, uint16_t cols, int steps) {
    SCOPED_TRACE(testing::Message() << c.term << " " << cols << "x" << rows);
    PlatStartMemory(25, c.colors != TermColors::Mono);
    MemScrResizeDisplay(rows, cols);
    VIOMODEINFO mode;
    VioGetMode(&mode, 0);
    mode.row = rows;
    mode.col = cols;
    ASSERT_EQ(VioSetMode(&mode, 0), 0);
    const TermCaps caps = LoadCaps(c.term, c.colors, c.glyphs);
    TermRenderer r(caps);
    r.SetSize(rows, cols);
    Vt vt(rows, cols);
    // A terminal that wraps at once never gets its corner cell: the
    // frames leave its last row alone.
    const uint16_t last = uint16_t(caps.am && !caps.xenl ? rows - 2 : rows - 1);
    const uint16_t right = uint16_t(cols - 1);
    VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
    VioSetCurType(&hidden, 0);
    g_seed = 20261224u + (cols == 80 ? 0u : cols);
    auto text = [cols](uint16_t row, uint16_t from) {
        char line[96];
        std::snprintf(line, sizeof line, "%-9s%8u%8u %s", Next() % 3 ? "Sirius" : "", Next() % 700,
                      Next() % 90, Next() % 2 ? "Gaia   Rich" : "Hostile");
        const uint8_t a = uint8_t(Next() % 4 ? 0x1E : 0x10 | (Next() % 16));
        // Across the row, as the grid's columns run on a wide screen.
        for (uint16_t at = from; at < cols; at = uint16_t(at + 80)) {
            const size_t room = size_t(cols - at);
            const uint16_t n = uint16_t(std::strlen(line) < room ? std::strlen(line) : room);
            VioWrtCharStrAtt(line, n, row, at, &a, 0);
        }
    };
    for (uint16_t row = 0; row <= last; ++row) text(row, uint16_t(row % 9));
    std::string out;
    r.Render(PlatScreen(), &out);
    vt.Feed(out);
    static ScreenModel shown;   // the rows the frames use
    for (int step = 0; step < steps; ++step) {
        const uint8_t fill[2] = {' ', uint8_t(Next() % 2 ? 0x1E : 0x17)};
        uint16_t top = uint16_t(Next() % (last + 1)), bottom = uint16_t(Next() % (last + 1));
        if (top > bottom) std::swap(top, bottom);
        switch (Next() % 5) {
        case 0: {   // a band of rows scrolls by one to three lines
            const uint16_t n = uint16_t(1 + Next() % 3);
            if (Next() % 2)
                VioScrollUp(top, 0, bottom, right, n, fill, 0);
            else
                VioScrollDn(top, 0, bottom, right, n, fill, 0);
            for (uint16_t row = top; row <= bottom && row < top + n; ++row) text(row, 0);
            break;
        }
        case 1: {   // cells shift sideways in every row of a band
            const uint16_t left = uint16_t(Next() % 12), end = uint16_t(right - Next() % 12);
            const uint16_t n = uint16_t(1 + Next() % 12);
            if (Next() % 2)
                VioScrollLf(top, left, bottom, end, n, fill, 0);
            else
                VioScrollRt(top, left, bottom, end, n, fill, 0);
            break;
        }
        case 2: {   // a bar of another attribute over part of a row
            std::vector<uint8_t> cells(size_t(cols) * 2);
            uint16_t len = uint16_t(cells.size());
            VioReadCellStr(cells.data(), &len, top, 0, 0);
            for (size_t i = 1; i < cells.size(); i += 2) cells[i] = i < cells.size() / 2 ? 0x5F : cells[i];
            VioWrtCellStr(cells.data(), uint16_t(cells.size()), top, 0, 0);
            break;
        }
        case 3:
            for (int i = 0; i < 12; ++i)
                Put(uint16_t(Next() % (last + 1)), uint16_t(Next() % cols), uint8_t(Next()), uint8_t(Next()));
            break;
        default: text(top, uint16_t(Next() % 40)); break;
        }
        out.clear();
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        shown = PlatScreen();
        shown.rows = uint16_t(last + 1);
        ASSERT_EQ(CompareWithModel(vt, shown, c.colors, c.glyphs, !caps.civis.empty()), "") << "step " << step;
        out.clear();
        r.Render(PlatScreen(), &out);
        ASSERT_EQ(out, "") << "nothing changed after step " << step;
    }
}


TEST(Render, RandomFramesOfScrollsAndShiftsShowExactly) {
    const RandomCase cases[] = {
        {"xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8},
        {"tmux-256color", TermColors::Sixteen, TermGlyphs::Utf8},
        {"vt100", TermColors::Mono, TermGlyphs::Acs},
        {"linux", TermColors::Eight, TermGlyphs::Utf8},
        {"ansi", TermColors::Eight, TermGlyphs::Ascii},
    };
    for (const RandomCase& c : cases) RandomFrames(c, 25, 80, 400);
}

// The same on wider screens, where the terminal's moves work too: widths
// that are and are not a multiple of the renderer's blocks of 16 cells,
// up to the widest mode.
TEST(Render, RandomFramesAtEveryWidthShowExactly) {
    const RandomCase cases[] = {
        {"xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8},
        {"vt100", TermColors::Mono, TermGlyphs::Acs},
        {"linux", TermColors::Eight, TermGlyphs::Utf8},
        {"ansi", TermColors::Eight, TermGlyphs::Ascii},
    };
    const uint16_t sizes[][2] = {{30, 97}, {50, 160}, {60, 250}};
    for (const RandomCase& c : cases)
        for (const auto& sz : sizes) RandomFrames(c, sz[0], sz[1], 120);
}

// The cursor taken along a series of places by every kind of move the
// renderer may choose (line feeds, backspaces, a carriage return, the
// relative moves, to a line or a column, from just past the last column)
// ends exactly there on each terminal type, and on one that has them the
// short forms are what is sent.
TEST(Render, EveryCursorMoveLandsWhereItShould) {
    struct Place {
        uint16_t row, col;
        bool writeLast;        // a cell is written in the last column of the row before first
        size_t xtermBytes;     // at most this many bytes on xterm-256color (0: not checked)
    };
    const Place places[] = {
        {3, 10, false, 0},  {4, 10, false, 1}, {4, 7, false, 3},  {4, 0, false, 1},  {2, 0, false, 4},
        {2, 30, false, 5},  {20, 30, false, 5}, {20, 75, false, 5}, {20, 2, false, 4}, {21, 60, false, 6},
        {5, 60, false, 5},  {6, 0, true, 2},   {8, 40, true, 7},  {24, 79, false, 0}, {0, 0, false, 3},
        {1, 1, false, 4},   {1, 0, false, 1},  {0, 78, false, 7},
    };
    for (const char* term : {"xterm-256color", "tmux-256color", "vt100", "ansi", "linux"}) {
        SCOPED_TRACE(term);
        PlatStartMemory(25, true);
        const TermCaps caps = LoadCaps(term, TermColors::Eight, TermGlyphs::Ascii);
        TermRenderer r(caps);
        // One row more than the model, so that no corner cell is left out.
        r.SetSize(26, 80);
        Vt vt(26, 80);
        VIOCURSORINFO shown{6, 7, 1, 0};
        VioSetCurType(&shown, 0);
        VioSetCurPos(0, 0, 0);
        std::string out;
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        char mark = 'a';
        for (const Place& p : places) {
            SCOPED_TRACE(testing::Message() << p.row << "," << p.col);
            size_t wrote = 0;
            if (p.writeLast) {
                Put(uint16_t(p.row - 1), 79, uint8_t(mark++), 0x07);
                out.clear();
                r.Render(PlatScreen(), &out);
                vt.Feed(out);
                wrote = out.size();
                VioSetCurPos(p.row, p.col, 0);
                out.clear();
                r.Render(PlatScreen(), &out);
                vt.Feed(out);
            } else {
                VioSetCurPos(p.row, p.col, 0);
                out.clear();
                r.Render(PlatScreen(), &out);
                vt.Feed(out);
            }
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), TermColors::Eight, TermGlyphs::Ascii), "") << out;
            if (std::string(term) == "xterm-256color" && p.xtermBytes) {
                EXPECT_LE(out.size(), p.xtermBytes) << out << " (after " << wrote << " bytes)";
            }
        }
    }
}

// Where the terminal erases in the background in effect, the screen is
// cleared in the colours of most of the model's blanks, and the lines a
// scroll brings in and the cells an insert opens are blank in the colours
// in effect: those blanks are not sent, and the picture is exact.
// Elsewhere every blank is sent.
TEST(Render, BlanksTheTerminalErasedAreNotSent) {
    struct Case {
        const char* term;
        TermColors colors;
        bool erasesInColour;
    };
    const Case cases[] = {
        {"xterm-256color", TermColors::Sixteen, true},
        {"linux", TermColors::Eight, true},
        {"tmux-256color", TermColors::Sixteen, false},
    };
    auto spaces = [](const std::string& s) { return std::count(s.begin(), s.end(), ' '); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        Rig rig(c.term, c.colors, TermGlyphs::Utf8);
        ASSERT_EQ(rig.caps.bce, c.erasesInColour);
        TermRenderer& r = rig.r;
        Vt& vt = rig.vt;
        ListScreen(0);
        size_t blanks = 0;
        for (int i = 0; i < 25 * 80; ++i) blanks += PlatScreen().cells[i * 2] == ' ';
        for (int pass = 0; pass < 2; ++pass) {   // the first frame, then a redraw
            std::string out;
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, TermGlyphs::Utf8), "") << pass;
            if (c.erasesInColour)
                EXPECT_LT(size_t(spaces(out)), blanks / 4) << pass;
            else
                EXPECT_GE(size_t(spaces(out)), blanks) << pass;
            vt.Feed("\x1b[31;42m");   // the next frame may not count on what the terminal was left in
            r.Invalidate();
        }
        std::string out;
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        for (int first : {1, 2, 1}) {   // the list scrolls: a row brought in with 30 blanks in it
            SCOPED_TRACE(first);
            ListScreen(first);
            out.clear();
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, TermGlyphs::Utf8), "");
            ASSERT_TRUE(SetsRegion(out)) << out;
            EXPECT_EQ(out.find("          ") == std::string::npos, c.erasesInColour) << out;
        }
        // Columns shift left inside the rows: the cells the inserts open
        // are blanks in the colours in effect, as the model has them.
        const uint8_t fill[2] = {' ', 0x1E};
        VioScrollLf(3, 2, 20, 77, 9, fill, 0);
        out.clear();
        r.Render(PlatScreen(), &out);
        vt.Feed(out);
        ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, TermGlyphs::Utf8), "");
        ASSERT_NE(out.find("\x1b[9@"), std::string::npos) << out;
        EXPECT_EQ(out.find("         ") == std::string::npos, c.erasesInColour) << out;
    }
}

// Runs of blanks that replace text are erased, by the erase of n characters
// and of the rest of the line, only where erasing fills with the background
// in effect; the picture is exact on each terminal, and elsewhere the blanks
// are written.
TEST(Render, RunsOfBlanksAreErasedWhereTheEraseFillsInColour) {
    struct Case {
        const char* term;
        TermColors colors;
        bool erases;
    };
    const Case cases[] = {
        {"xterm-256color", TermColors::Sixteen, true},
        {"linux", TermColors::Eight, true},
        {"tmux-256color", TermColors::Sixteen, false},   // no bce
        {"ansi", TermColors::Eight, false},              // the erases, but no bce
    };
    auto fillText = [](uint16_t row, uint8_t attr) {
        static const char kText[] = "Sirius    412    77 Gaia   Rich   Hostile  Terran  Mining  Tech 3  Pop 12";
        for (uint16_t c = 0; c < 80; ++c) Put(row, c, uint8_t(kText[c % (sizeof kText - 1)]), attr);
    };
    auto blanks = [](uint16_t row, uint16_t from, uint16_t n, uint8_t attr) {
        for (uint16_t c = from; c < from + n; ++c) Put(row, c, ' ', attr);
    };
    struct Change {
        const char* name;
        void (*apply)(decltype(blanks));
        bool ech, el;   // what a terminal that erases in colour is sent
    };
    const Change changes[] = {
        {"the middle of a row in its colours", [](decltype(blanks) b) { b(3, 10, 30, 0x1E); }, true, false},
        {"the rest of a row in its colours", [](decltype(blanks) b) { b(4, 20, 60, 0x1E); }, false, true},
        {"the rest of a row in another background", [](decltype(blanks) b) { b(5, 0, 80, 0x40); }, false, true},
        {"blanks of another foreground, the same background", [](decltype(blanks) b) { b(6, 5, 20, 0x1A); }, true, false},
        {"the last row to its corner", [](decltype(blanks) b) { b(24, 30, 50, 0x1E); }, false, true},
        {"runs in several rows and backgrounds", [](decltype(blanks) b) {
             b(8, 0, 12, 0x70); b(8, 50, 20, 0x1E); b(9, 60, 20, 0x20); b(10, 1, 78, 0x1E);
         }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        PlatStartMemory(25, true);
        const TermCaps caps = LoadCaps(c.term, c.colors, TermGlyphs::Utf8);
        ASSERT_EQ(caps.bce, c.erases);
        // A terminal that wraps at once gets a row more, so that no corner cell is left out.
        const int rows = caps.am && !caps.xenl ? 26 : 25;
        TermRenderer r(caps);
        r.SetSize(rows, 80);
        Vt vt(rows, 80);
        VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
        VioSetCurType(&hidden, 0);
        for (const Change& ch : changes) {
            SCOPED_TRACE(ch.name);
            for (uint16_t row = 0; row < 25; ++row) fillText(row, row % 3 ? 0x1E : 0x17);
            std::string out;
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, TermGlyphs::Utf8, !caps.civis.empty()), "");
            ch.apply(blanks);
            out.clear();
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            ASSERT_EQ(CompareWithModel(vt, PlatScreen(), c.colors, TermGlyphs::Utf8, !caps.civis.empty()), "") << out;
            const bool sentEch = out.find('X') != std::string::npos, sentEl = out.find("\x1b[K") != std::string::npos;
            EXPECT_EQ(sentEch, c.erases && ch.ech) << out;
            EXPECT_EQ(sentEl, c.erases && ch.el) << out;
            if (!c.erases) {
                EXPECT_NE(out.find("  "), std::string::npos) << out;
            }
            out.clear();
            r.Render(PlatScreen(), &out);
            EXPECT_EQ(out, "") << "nothing changed";
        }
    }
}

// Blanks given another foreground on the same background look as they did
// and are not sent; a blank whose background changes is sent alone, in
// whichever of the cells compared together it falls.  In each colour mode:
// what looks alike in one (a bright background with eight colours, most
// colours on a terminal without any) differs in another.
TEST(Render, RecolouredBlanksAreSentOnlyWhereTheyLookOtherwise) {
    const struct {
        const char* term;
        TermColors colors;
        TermGlyphs glyphs;
        uint8_t sameLook, otherLook;   // blanks that look as those of 0x1E, and one that does not
    } kCases[] = {
        {"xterm-256color", TermColors::Sixteen, TermGlyphs::Utf8, 0x1F, 0x4E},
        {"xterm", TermColors::Eight, TermGlyphs::Utf8, 0x9F, 0x4E},
        {"vt100", TermColors::Mono, TermGlyphs::Acs, 0x17, 0x4E},
    };
    for (const auto& k : kCases) {
        for (uint16_t col = 8; col < 16; ++col) {
            SCOPED_TRACE(std::string(k.term) + " column " + std::to_string(col));
            PlatStartMemory(25, true);
            VIOCURSORINFO hidden{6, 7, 1, 0xFFFF};
            VioSetCurType(&hidden, 0);
            for (uint16_t r = 0; r < 25; ++r)
                for (uint16_t c = 0; c < 80; ++c) Put(r, c, ' ', 0x1E);
            Put(10, 2, 'A', 0x1E);
            Put(10, 30, 'B', 0x1E);
            const TermCaps caps = LoadCaps(k.term, k.colors, k.glyphs);
            const bool canHide = !caps.civis.empty();
            TermRenderer r(caps);
            r.SetSize(25, 80);
            Vt vt(25, 80);
            std::string out;
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            for (uint16_t c = 3; c < 30; ++c) Put(10, c, ' ', k.sameLook);
            out.clear();
            r.Render(PlatScreen(), &out);
            EXPECT_EQ(out, "");
            Put(10, col, ' ', k.otherLook);
            out.clear();
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            EXPECT_EQ(CompareWithModel(vt, PlatScreen(), k.colors, k.glyphs, canHide), "");
            EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 1) << out;
            // And back: the frame holds the blank as sent, not as it was.
            Put(10, col, ' ', k.sameLook);
            out.clear();
            r.Render(PlatScreen(), &out);
            vt.Feed(out);
            EXPECT_EQ(CompareWithModel(vt, PlatScreen(), k.colors, k.glyphs, canHide), "");
            EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 1) << out;
        }
    }
}

}  // namespace
