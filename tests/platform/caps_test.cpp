// The capabilities as loaded are what the terminfo library gives for each
// name, in every terminal type there is (and in an entry with numbers too
// large for a short); padding is removed exactly; the tables hold the
// escapes and glyph bytes of each attribute and byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/term/caps.h"

#include <term.h>
#undef lines
#undef columns

namespace {

// What the library gives for each name, after the terminal was loaded.
std::string ByName(const char* name) {
    // The lookup reads the terminal that was loaded last. An absent name comes back as null and a
    // name that is no string capability as -1; both become an empty string, as does a capability
    // that is padding alone.
    const char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<const char*>(-1)) return {};
    return TermStripPadding(s);
}

bool FlagByName(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// Loads the type and checks every capability against its lookup by name.
void ExpectAsByName(const char* term) {
    SCOPED_TRACE(term);
    TermCaps c;
    std::string error;
    const int fd = open("/dev/null", O_RDWR);
    const bool ok = TermLoadCaps(term, fd, &c, &error);
    close(fd);
    ASSERT_NE(cur_term, nullptr);
    // The load is expected to succeed only on a screen that can address its cursor and is neither
    // a hardcopy nor a generic type. The library's terminal must be there after a refusal too,
    // since this is worked out before ok is looked at.
    const bool fullScreen = !ByName("cup").empty() && !FlagByName("hc") && !FlagByName("gn");
    ASSERT_EQ(ok, fullScreen) << error;
    if (!ok) return;
    const struct {
        const char* name;
        const std::string& got;
    } strings[] = {
        {"cup", c.cup},     {"cuf", c.cuf},     {"clear", c.clear}, {"sgr0", c.sgr0}, {"bold", c.bold},
        {"rev", c.rev},     {"civis", c.civis}, {"cnorm", c.cnorm}, {"smacs", c.smacs}, {"rmacs", c.rmacs},
        {"acsc", c.acsc},   {"enacs", c.enacs}, {"smcup", c.smcup}, {"rmcup", c.rmcup}, {"csr", c.csr},
        {"ind", c.ind},     {"ri", c.ri},       {"indn", c.indn},   {"rin", c.rin},     {"dch", c.dch},
        {"ich", c.ich},     {"cud1", c.cud1},   {"cub1", c.cub1},   {"cuu", c.cuu},     {"cud", c.cud},
        {"cub", c.cub},     {"hpa", c.hpa},     {"vpa", c.vpa},     {"ech", c.ech},     {"el", c.el},
    };
    for (const auto& s : strings) EXPECT_EQ(s.got, ByName(s.name)) << s.name;
    EXPECT_EQ(c.bel, ByName("bel").empty() ? "\a" : ByName("bel"));
    EXPECT_EQ(c.bce, FlagByName("bce"));
    EXPECT_EQ(c.am, FlagByName("am"));
    EXPECT_EQ(c.xenl, FlagByName("xenl"));
    EXPECT_EQ(c.lines, tigetnum(const_cast<char*>("lines")));
    EXPECT_EQ(c.cols, tigetnum(const_cast<char*>("cols")));
    const int colors = tigetnum(const_cast<char*>("colors"));
    // Without a colour escape the number of colours counts for nothing; a missing number, which is
    // negative, falls below 8 as well. 8 to 15 give Eight, 16 and more Sixteen, so 256 and
    // 0x1000000 end up alike.
    const TermColors want = ByName("setaf").empty() || colors < 8 ? TermColors::Mono
                            : colors < 16                         ? TermColors::Eight
                                                                  : TermColors::Sixteen;
    EXPECT_EQ(c.colors, want);
}

TEST(Caps, EveryTerminalTypeAsTheLibraryGivesItByName) {
    const char* kTypes[] = {
        "xterm-256color", "xterm", "xterm-color", "xterm-mono", "xterm-r6", "xterm-vt220", "xterm-xfree86",
        "tmux-256color", "tmux", "screen", "screen-256color", "screen-256color-bce", "screen.xterm-256color",
        "screen-w", "rxvt", "rxvt-unicode-256color", "rxvt-m", "Eterm-color", "linux", "vt100", "vt102",
        "vt220", "vt52", "ansi", "pcansi", "cons25", "cygwin", "hurd", "mach-color", "sun", "wsvt25", "dumb",
    };
    int loaded = 0;
    for (const char* term : kTypes) {
        int err = 0;
        if (cur_term) del_curterm(cur_term);   // loading over a terminal would lose it
        // With somewhere to put its error the library returns a failure; given null it would print
        // a message and end the process.
        if (setupterm(const_cast<char*>(term), -1, &err) != 0) continue;   // not installed here
        ++loaded;
        ExpectAsByName(term);
    }
    // Types not installed are skipped, so without this bound a machine with none would pass having
    // checked nothing.
    EXPECT_GE(loaded, 5);
}

// An entry whose numbers do not fit a short, and whose colour escape is
// padding alone, compiled into a terminfo tree of the test's own.
TEST(Caps, NumbersBeyondAShortAndACapabilityOfPaddingAlone) {
    if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tic";
    char dir[] = "/tmp/quib-caps-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/big.src";
    FILE* f = std::fopen(src.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A short ends at 32767: lines just fits, while the columns, colours and pairs go beyond it.
    // The delays in clear and bold must vanish from the loaded strings. In quibpad setaf is
    // nothing but a delay, so it counts as no colour escape.
    std::fputs("quibbig|wide numbers,\n"
               "\tam, bce, xenl,\n"
               "\tcolors#0x1000000, cols#40000, lines#32767, pairs#0x10000,\n"
               "\tbel=^G, clear=\\E[H\\E[2J$<50>, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K,\n"
               "\tsetaf=\\E[38;5;%p1%dm, sgr0=\\E[m, bold=\\E[1m$<2/>, rev=\\E[7m,\n"
               "quibpad|padding for a colour,\n"
               "\tcolors#8, cols#80, lines#24,\n"
               "\tcup=\\E[%i%p1%d;%p2%dH, setaf=$<5>, sgr0=\\E[m,\n",
               f);
    std::fclose(f);
    const std::string tic = std::string("tic -x -o ") + dir + " " + src + " 2>/dev/null";
    ASSERT_EQ(std::system(tic.c_str()), 0);
    const char* was = std::getenv("TERMINFO");
    // The setenv below may invalidate the pointer, so the value is copied; afterwards was only
    // tells whether the variable was set at all.
    const std::string keep = was ? was : "";
    setenv("TERMINFO", dir, 1);
    ExpectAsByName("quibbig");
    ExpectAsByName("quibpad");
    TermCaps c;
    std::string error;
    const int fd = open("/dev/null", O_RDWR);
    ASSERT_TRUE(TermLoadCaps("quibbig", fd, &c, &error)) << error;
    EXPECT_EQ(c.cols, 40000);
    EXPECT_EQ(c.lines, 32767);
    EXPECT_EQ(c.colors, TermColors::Sixteen);
    EXPECT_EQ(c.clear, "\x1b[H\x1b[2J");
    EXPECT_EQ(c.bold, "\x1b[1m");
    // The same c is loaded again, so the Sixteen left by quibbig must be overwritten. Eight
    // colours are declared, but the escape is empty once stripped, which makes it Mono.
    ASSERT_TRUE(TermLoadCaps("quibpad", fd, &c, &error)) << error;
    EXPECT_EQ(c.colors, TermColors::Mono);
    close(fd);
    if (was)
        setenv("TERMINFO", keep.c_str(), 1);
    else
        unsetenv("TERMINFO");
    EXPECT_EQ(std::system((std::string("rm -rf ") + dir).c_str()), 0);
}

TEST(Caps, PaddingIsRemovedAndNothingElse) {
    // Only a dollar, an angle bracket, an optional delay and the closing bracket go, and only when
    // they stand together. In $$<3> the first dollar is not followed by the bracket and stays.
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"", ""},
        {"\x1b[H\x1b[2J", "\x1b[H\x1b[2J"},
        {"$<5>", ""},
        {"\x1b[H$<50>\x1b[2J", "\x1b[H\x1b[2J"},
        {"a$<2*/>b$<1.5*>c", "abc"},
        {"$<5", "$<5"},               // not closed
        {"$<5x>", "$<5x>"},           // not a delay
        {"$$<3>", "$"},               // a dollar before the padding stays
        {"50$", "50$"},
        {"$x$<>y", "$xy"},            // an empty delay is padding too
        {"\x1b[%p1%dm$<", "\x1b[%p1%dm$<"},
    };
    for (const auto& c : kCases) EXPECT_EQ(TermStripPadding(c.in), c.out) << c.in;
    EXPECT_EQ(TermStripPadding(nullptr), "");
}

// acsc holds pairs: the name of a line-drawing character, then the byte this terminal sends for
// it. Here each stands for itself, so an expected glyph byte is the name. The switches in and out
// are both set, which Acs glyphs need.
TermCaps CapsOf(TermColors colors, TermGlyphs glyphs) {
    TermCaps c;
    c.sgr0 = "\x1b[0m";
    c.bold = "\x1b[1m";
    c.rev = "\x1b[7m";
    c.smacs = "\x0e";
    c.rmacs = "\x0f";
    c.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    c.colors = colors;
    c.glyphs = glyphs;
    return c;
}

TEST(Caps, TablesHoldEachAttributesEscapes) {
    // The low half of an attribute is the foreground, the high half the background: 0x1F is 15 on
    // 1, thus 97;44. With eight colours a bright foreground becomes bold and a bright background
    // loses its brightness, so 0xF0 has blank 15 with sixteen colours but 7 with eight. In Mono
    // blank is 1 where the cell is reversed. The eight-colour and Mono strings begin with a reset,
    // without which bold or reverse from the cell before would carry over.
    const struct {
        TermColors colors;
        int attr;
        const char* sgr;
        int blank;
    } kCases[] = {
        {TermColors::Sixteen, 0x07, "\x1b[37;40m", 0},    {TermColors::Sixteen, 0x1F, "\x1b[97;44m", 1},
        {TermColors::Sixteen, 0x4E, "\x1b[93;41m", 4},    {TermColors::Sixteen, 0xF0, "\x1b[30;107m", 15},
        {TermColors::Sixteen, 0x8C, "\x1b[91;100m", 8},   {TermColors::Sixteen, 0x00, "\x1b[30;40m", 0},
        {TermColors::Eight, 0x07, "\x1b[0;37;40m", 0},    {TermColors::Eight, 0x1F, "\x1b[0;1;37;44m", 1},
        {TermColors::Eight, 0xF0, "\x1b[0;30;47m", 7},    {TermColors::Eight, 0x5A, "\x1b[0;1;32;45m", 5},
        {TermColors::Mono, 0x07, "\x1b[0m", 0},           {TermColors::Mono, 0x0F, "\x1b[0m\x1b[1m", 0},
        {TermColors::Mono, 0x70, "\x1b[0m\x1b[7m", 1},    {TermColors::Mono, 0x5F, "\x1b[0m\x1b[7m\x1b[1m", 1},
        {TermColors::Mono, 0x17, "\x1b[0m", 0},           {TermColors::Mono, 0x10, "\x1b[0m\x1b[7m", 1},
    };
    for (const auto& c : kCases) {
        TermTables t;
        TermBuildTables(CapsOf(c.colors, TermGlyphs::Utf8), &t);
        EXPECT_EQ(t.Sgr(c.attr), c.sgr) << int(c.colors) << " " << c.attr;
        EXPECT_EQ(t.blank[c.attr], c.blank) << int(c.colors) << " " << c.attr;
    }
    TermTables t;
    TermBuildTables(CapsOf(TermColors::Eight, TermGlyphs::Utf8), &t);
    // The PC numbers blue 1 and red 4, the escapes the other way round, hence 34 at index 1 and 31
    // at 4. These single colour strings reach the bright codes 90 to 97 even with eight-colour
    // capabilities. A background is the foreground code plus 10: 34 becomes 44, 97 becomes 107.
    const char* kFg[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                           "90", "94", "92", "96", "91", "95", "93", "97"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.FgSgr(i), std::string("\x1b[") + kFg[i] + "m") << i;
        EXPECT_EQ(t.BgSgr(i), "\x1b[" + std::to_string(std::atoi(kFg[i]) + 10) + "m") << i;
    }
}

TEST(Caps, TablesHoldEachBytesGlyph) {
    // acs tells whether the byte has to be sent with the line-drawing set switched on: 0xC9, a
    // double corner, is then l, the single corner, while Ascii shows +.
    const struct {
        TermGlyphs glyphs;
        uint8_t byte;
        const char* bytes;
        bool acs;
    } kCases[] = {
        {TermGlyphs::Utf8, 'A', "A", false},           {TermGlyphs::Utf8, 0xC9, "\xe2\x95\x94", false},
        {TermGlyphs::Utf8, 0x00, " ", false},          {TermGlyphs::Utf8, 0x01, "\xe2\x98\xba", false},
        {TermGlyphs::Utf8, 0xE1, "\xc3\x9f", false},   {TermGlyphs::Utf8, 0xB0, "\xe2\x96\x91", false},
        {TermGlyphs::Acs, 0xC9, "l", true},            {TermGlyphs::Acs, 0xCD, "q", true},
        {TermGlyphs::Acs, 0xB1, "a", true},            {TermGlyphs::Acs, 'A', "A", false},
        {TermGlyphs::Acs, 0xF8, "f", true},            {TermGlyphs::Ascii, 0xC9, "+", false},
        {TermGlyphs::Ascii, 0xCD, "-", false},         {TermGlyphs::Ascii, 'z', "z", false},
    };
    for (const auto& c : kCases) {
        TermTables t;
        TermBuildTables(CapsOf(TermColors::Sixteen, c.glyphs), &t);
        EXPECT_EQ(t.GlyphOf(c.byte), c.bytes) << int(c.glyphs) << " " << int(c.byte);
        EXPECT_EQ(t.glyphAcs[c.byte], c.acs) << int(c.glyphs) << " " << int(c.byte);
    }
    // In UTF-8 every byte's glyph is its code page 437 character.
    TermTables u;
    TermBuildTables(CapsOf(TermColors::Sixteen, TermGlyphs::Utf8), &u);
    for (int b = 0; b < 256; ++b) {
        std::string want;
        Cp437AppendUtf8(uint8_t(b), &want);
        EXPECT_EQ(u.GlyphOf(uint8_t(b)), want) << b;
        EXPECT_FALSE(u.glyphAcs[b]) << b;
    }
    // Without the switch to the line-drawing set, or without a character
    // in it, the plain stand-in shows.
    TermCaps noSwitch = CapsOf(TermColors::Sixteen, TermGlyphs::Acs);
    // Losing only the way back is enough to give up the set: once switched in, the terminal would
    // stay there.
    noSwitch.rmacs.clear();
    TermCaps noCorner = CapsOf(TermColors::Sixteen, TermGlyphs::Acs);
    // The fallback goes byte by byte: with no l pair the corner becomes +, while the horizontal
    // line still has its q pair and uses the set.
    noCorner.acsc = "qqxx";
    TermTables a, b;
    TermBuildTables(noSwitch, &a);
    TermBuildTables(noCorner, &b);
    EXPECT_EQ(a.GlyphOf(0xCD), "-");
    EXPECT_FALSE(a.glyphAcs[0xCD]);
    EXPECT_EQ(b.GlyphOf(0xC9), "+");
    EXPECT_FALSE(b.glyphAcs[0xC9]);
    EXPECT_EQ(b.GlyphOf(0xCD), "q");
    EXPECT_TRUE(b.glyphAcs[0xCD]);
}

}  // namespace
