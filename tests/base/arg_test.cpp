// The argument parser: the program's own option table, every value form,
// abbreviations, errors and their texts, and inputs of any length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "lib/Arg0/arg0.h"
#include "tests/support/child.h"

namespace {

constexpr const char* kProgram = "*^debug ? *^help *^lines% *^new *^old";

// Builds the table from the option string and parses the words (the
// program's name is added in front).
uint16_t Parse(const char* optionString, const std::vector<std::string>& words) {
    EXPECT_EQ(ArgBuildBlk(optionString), 0);
    std::vector<char*> argv{const_cast<char*>("quib")};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    return ArgParseCmdLine(argv.data());
}

using Count = std::pair<const char*, int>;
using Value = std::tuple<const char*, int, const char*>;   // name, index, value (null: none)

struct Case {
    const char* optionString;
    std::vector<std::string> words;
    uint16_t code;
    const char* err;   // ArgGetErr after the parse, when checked
    std::vector<Count> counts;
    std::vector<Value> values;
};

void Check(const Case& c) {
    std::string line;
    for (const std::string& w : c.words) line += "[" + w + "]";
    SCOPED_TRACE(std::string(c.optionString) + " with " + line);
    EXPECT_EQ(Parse(c.optionString, c.words), c.code);
    EXPECT_EQ(ArgGetErrNum(), c.code);
    if (c.err) {
        EXPECT_STREQ(ArgGetErr(), c.err);
    }
    for (const Count& n : c.counts) EXPECT_EQ(ArgIs(n.first), n.second) << (n.first ? n.first : "free");
    for (const Value& v : c.values) {
        const char* got = ArgGet(std::get<0>(v), static_cast<int16_t>(std::get<1>(v)));
        if (std::get<2>(v)) {
            EXPECT_STREQ(got, std::get<2>(v));
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
}

TEST(Args, ProgramOptionTable) {
    const char* unknown = "Unknown Parameter, or, argument required for";
    const std::string debugger = std::string(unknown) + " : \"debugger\"";
    const std::string queryX = std::string(unknown) + " : \"?x\"";
    const Case cases[] = {
        {kProgram, {}, 0, "No Error : \"\"", {{nullptr, 0}, {"old", 0}, {"lines", 0}}, {}},
        {kProgram, {"/"}, 0, nullptr, {{nullptr, 0}, {"old", 0}}, {}},
        {kProgram, {"/old"}, 0, nullptr, {{"old", 1}, {"new", 0}}, {{"old", 0, nullptr}}},
        {kProgram, {"/OLD"}, 0, nullptr, {{"old", 1}, {"OlD", 1}}, {}},
        {kProgram, {"/o"}, 0, nullptr, {{"old", 1}}, {}},
        {kProgram, {"-o"}, 0, nullptr, {{"old", 1}}, {}},
        {kProgram, {"/ol"}, 0, nullptr, {{"old", 1}}, {}},
        {kProgram, {"/n"}, 0, nullptr, {{"new", 1}, {"old", 0}}, {}},
        {kProgram, {"/d", "/H"}, 0, nullptr, {{"debug", 1}, {"help", 1}}, {}},
        {kProgram, {"/l=50"}, 0, nullptr, {{"lines", 1}}, {{"lines", 0, "50"}}},
        {kProgram, {"/lines:50"}, 0, nullptr, {{"lines", 1}}, {{"lines", 0, "50"}}},
        {kProgram, {"/lines", "50"}, 0, nullptr, {{"lines", 1}, {nullptr, 0}}, {{"lines", 0, "50"}}},
        {kProgram, {"/LINES50"}, 0, nullptr, {{"lines", 1}}, {{"lines", -1, "50"}}},
        {kProgram, {"/lin=:28"}, 0, nullptr, {{"lines", 1}}, {{"lines", 0, "28"}}},
        // The vector's grouping is lost: one argument with a blank is two words.
        {kProgram, {"/lines 25"}, 0, nullptr, {{"lines", 1}}, {{"lines", 0, "25"}}},
        {kProgram, {"a b"}, 0, nullptr, {{nullptr, 2}}, {{nullptr, 0, "a"}, {nullptr, 1, "b"}}},
        {kProgram, {"/lines"}, 2, "Parameter in bad form : \"lines\"", {}, {}},
        {kProgram, {"/lines", "/old"}, 5, "Value expected but not found : \"lines\"", {}, {}},
        {kProgram, {"/debugger"}, 1, debugger.c_str(), {}, {}},
        {kProgram, {"/?"}, 0, nullptr, {{"?", 1}}, {}},
        {kProgram, {"/?x"}, 1, queryX.c_str(), {}, {}},
        // An error stops the parse; what came before stays recorded.
        {kProgram, {"x.gam", "/new", "/zz", "/old"}, 1, nullptr, {{"new", 1}, {"old", 0}, {nullptr, 1}}, {}},
        {kProgram,
         {"/old", "/old"},
         0,
         nullptr,
         {{"old", 2}},
         {{"old", 0, nullptr}, {"old", 1, nullptr}, {"old", -1, nullptr}}},
        {kProgram,
         {"save1.gam", "/new", "other.gam"},
         0,
         nullptr,
         {{nullptr, 2}, {"new", 1}},
         {{nullptr, -1, "other.gam"}, {nullptr, 0, "save1.gam"}}},
    };
    for (const Case& c : cases) Check(c);
}

TEST(Args, ValueForms) {
    const char* forms = "s$ p% h# c: e= q? t@ *^Long% *a- *b-";
    const std::string atX = "Unknown Parameter, or, argument required for : \"x\"";
    const Case cases[] = {
        {forms, {"/s", "file"}, 0, nullptr, {{"s", 1}}, {{"s", 0, "file"}}},
        {forms, {"/sfile"}, 1, nullptr, {}, {}},
        {forms, {"/s", "-x"}, 5, nullptr, {}, {}},
        {forms, {"/s"}, 1, nullptr, {}, {}},   // no value, and "s" may not be abbreviated
        {forms, {"/p:=: v"}, 0, nullptr, {}, {{"p", 0, "v"}}},
        {forms, {"/p", "/v"}, 5, nullptr, {}, {}},
        {forms, {"/h", "-5"}, 0, nullptr, {}, {{"h", 0, "-5"}}},
        {forms, {"/h/x"}, 0, nullptr, {}, {{"h", 0, "/x"}}},
        {forms, {"/c:v"}, 0, nullptr, {}, {{"c", 0, "v"}}},
        {forms, {"/c", ":", "v"}, 0, nullptr, {}, {{"c", 0, "v"}}},
        {forms, {"/c=v"}, 1, nullptr, {}, {}},   // not ':' and no abbreviation allowed
        {forms, {"/c:-v"}, 5, nullptr, {}, {}},
        {forms, {"/e=v"}, 0, nullptr, {}, {{"e", 0, "v"}}},
        {forms, {"/e"}, 1, nullptr, {}, {}},
        {forms, {"/q"}, 0, nullptr, {{"q", 1}}, {{"q", 0, nullptr}}},
        {forms, {"/q:v", "/q=w"}, 0, nullptr, {{"q", 2}}, {{"q", 0, "v"}, {"q", 1, "w"}}},
        {forms, {"/qv"}, 1, nullptr, {}, {}},
        {forms, {"/tvalue"}, 0, nullptr, {}, {{"t", 0, "value"}}},
        {forms, {"/t-x"}, 0, nullptr, {}, {{"t", 0, "-x"}}},
        {forms, {"/t"}, 1, nullptr, {}, {}},
        {forms, {"/LONG=9", "/lo", "7"}, 0, nullptr, {{"long", 2}}, {{"LoNg", -1, "7"}}},
        // Options of type '-' may follow one another inside one word.
        {forms, {"/ab"}, 0, nullptr, {{"a", 1}, {"b", 1}}, {}},
        {forms, {"/aab", "/b"}, 0, nullptr, {{"a", 2}, {"b", 2}}, {}},
        {forms, {"/ax"}, 1, atX.c_str(), {{"a", 1}}, {}},
        // Letter case counts unless the option says otherwise.
        {forms, {"/S", "x"}, 1, nullptr, {}, {}},
        {forms, {"/Q"}, 1, nullptr, {}, {}},
        // An abbreviation of several names is ambiguous, marked or not.
        {"*abc abd", {"/ab"}, 7, "Ambiguous Parameter : \"ab\"", {}, {}},
        {"*abc abd", {"/abc"}, 0, nullptr, {{"abc", 1}}, {}},
        {"*abc abd", {"/abd"}, 0, nullptr, {{"abd", 1}}, {}},
        {"*abc abd", {"/abx"}, 1, nullptr, {}, {}},
        // A quoted option string loses its first and last characters.
        {"\"*x y\"", {"/x", "/y"}, 0, nullptr, {{"x", 1}, {"y", 1}}, {}},
        // '^' before '*' makes the '*' part of the name.
        {"^*x", {"/*X"}, 0, nullptr, {{"*x", 1}}, {}},
    };
    for (const Case& c : cases) Check(c);
    // Types are tried in a fixed order, not in table order; a query finds
    // the first definition of a name.
    Check({"v: v=", {"/v=3"}, 0, nullptr, {{"v", 0}}, {}});
}

TEST(Args, BuildErrorsAndQueries) {
    EXPECT_EQ(ArgBuildBlk("a *"), 4);
    EXPECT_EQ(ArgGetErrNum(), 4);
    EXPECT_STREQ(ArgGetErr(), "EOL Encountered before Param name read : \"\"");
    EXPECT_EQ(ArgIs("a"), 0);   // the definitions before the fault are kept
    EXPECT_EQ(ArgBuildBlk("b ^"), 4);
    EXPECT_EQ(ArgIs("b"), 0);

    // A successful build keeps the last code.
    EXPECT_EQ(ArgBuildBlk(kProgram), 0);
    EXPECT_EQ(ArgGetErrNum(), 4);
    EXPECT_EQ(ArgBuildBlk(nullptr), 3);
    EXPECT_STREQ(ArgGetErr(), "ArgBuildBlk must be called first : \"\"");

    EXPECT_EQ(Parse(kProgram, {"save1.gam", "/old"}), 0);
    EXPECT_EQ(ArgIs("zzz"), -1);
    EXPECT_EQ(ArgGetErrNum(), 6);
    EXPECT_STREQ(ArgGetErr(), "Requested Parameter not defined : \"zzz\"");
    EXPECT_EQ(ArgGet("zzz", 0), nullptr);
    EXPECT_EQ(ArgGetErrNum(), 6);
    EXPECT_EQ(ArgGet(nullptr, 1), nullptr);
    EXPECT_STREQ(ArgGetErr(), "Requested Parameter not defined : \"\"");
    EXPECT_EQ(ArgGet(nullptr, -2), nullptr);
    EXPECT_EQ(ArgGetErrNum(), 6);
    EXPECT_EQ(ArgGet("old", 1), nullptr);
    EXPECT_STREQ(ArgGetErr(), "Requested Parameter not Entered : \"old\"");
    EXPECT_EQ(ArgGet("lines", -1), nullptr);
    EXPECT_EQ(ArgGetErrNum(), 9);
    // Successful queries leave the last code alone.
    EXPECT_EQ(ArgIs("OLD"), 1);
    EXPECT_STREQ(ArgGet(nullptr, 0), "save1.gam");
    EXPECT_EQ(ArgGetErrNum(), 9);
    // A second build starts from empty tables.
    EXPECT_EQ(ArgBuildBlk(kProgram), 0);
    EXPECT_EQ(ArgIs("old"), 0);
    EXPECT_EQ(ArgIs(nullptr), 0);
}

// A query finds the first definition of its whole name, of one length with
// it, with or without case as the definition says; names ended by their
// type characters inside one word are each their own.
TEST(Args, AQueryFindsAWholeNameOnly) {
    Check({"ab ^AB abc a ^x-y%z", {"/ab", "/AB", "/AB", "/abc", "/a", "/x", "/y", "3", "/z"}, 0, nullptr,
           {{"ab", 1}, {"AB", 2}, {"Ab", 2}, {"aB", 2}, {"abc", 1}, {"ABC", -1}, {"a", 1}, {"A", -1}, {"abcd", -1},
            {"", -1}, {"X", 1}, {"y", 1}, {"z", 1}, {"x-y", -1}},
           {{"y", 0, "3"}}});
}

// What the parser answers before any table is built, taken when the test
// program starts, before any test has touched the parser.
const std::string g_beforeBuild = [] {
    char* argv[] = {const_cast<char*>("quib"), const_cast<char*>("/old"), nullptr};
    int is = ArgIs("old");
    std::string s = std::to_string(is) + " " + std::to_string(ArgGetErrNum()) + "|";
    const char* got = ArgGet("old", 0);
    s += std::string(got ? "value" : "null") + " " + std::to_string(ArgGetErrNum()) + "|";
    int rc = ArgParseCmdLine(argv);
    s += std::to_string(rc) + " " + ArgGetErr();
    return s;
}();

TEST(Args, NothingWorksBeforeTheFirstBuild) {
    EXPECT_EQ(g_beforeBuild, "-1 3|null 3|3 ArgBuildBlk must be called first : \"\"");
}

TEST(Args, DumpShowsPositionsAndValues) {
    ChildResult r = RunInChild([] {
        Parse("*^lines% *a- *b-", {"save1.gam", "/lines=25", "/ab", "x", "/a"});
        ArgDump();
    });
    EXPECT_EQ(r.status, kChildReturned);
    size_t heading = r.out.find('\n');
    ASSERT_NE(heading, std::string::npos);
    // Positions count on from earlier parses; the first item here is p.
    const std::string freeLine = "Free: Index: ";
    size_t at = r.out.find(freeLine);
    ASSERT_NE(at, std::string::npos);
    int p = std::atoi(r.out.c_str() + at + freeLine.size());
    char want[600];
    std::snprintf(want, sizeof want,
                  "bMin: 1   bNoCase: 1   cType: %%   uCount: 1   Param: lines\n"
                  "   Index: %d   Val : 25\n"
                  "\n"
                  "bMin: 1   bNoCase: 0   cType: -   uCount: 2   Param: a\n"
                  "   Index: %d   Val : (null)\n"
                  "   Index: %d   Val : (null)\n"
                  "\n"
                  "bMin: 1   bNoCase: 0   cType: -   uCount: 1   Param: b\n"
                  "   Index: %d   Val : (null)\n"
                  "\n"
                  "Free: Index: %d    Val: save1.gam\n"
                  "Free: Index: %d    Val: x\n",
                  p + 1, p + 2, p + 5, p + 3, p, p + 4);
    EXPECT_EQ(r.out.substr(heading + 1), want);
}

TEST(Args, OverlongAndUnusualInput) {
    const std::string longWord(100000, 'w');
    // A long free argument, a long value and a long unknown option are kept whole.
    EXPECT_EQ(Parse(kProgram, {longWord, "/lines=" + longWord}), 0);
    EXPECT_EQ(ArgGet(nullptr, 0), longWord);
    EXPECT_EQ(ArgGet("lines", 0), longWord);
    EXPECT_EQ(Parse(kProgram, {"/" + longWord}), 1);
    EXPECT_EQ(std::string(ArgGetErr()),
              "Unknown Parameter, or, argument required for : \"" + longWord + "\"");
    // A long option string.
    std::string optionString = "*^" + longWord + "% x";
    EXPECT_EQ(Parse(optionString.c_str(), {"/" + longWord.substr(0, 500) + "=3", "/x"}), 0);
    EXPECT_STREQ(ArgGet(longWord.c_str(), 0), "3");
    EXPECT_EQ(ArgIs("x"), 1);

    // Thousands of arguments.
    std::vector<std::string> many;
    for (int i = 0; i < 5000; ++i) {
        many.push_back("f" + std::to_string(i));
        many.push_back("/o");
    }
    EXPECT_EQ(Parse(kProgram, many), 0);
    EXPECT_EQ(ArgIs(nullptr), 5000);
    EXPECT_EQ(ArgIs("old"), 5000);
    EXPECT_STREQ(ArgGet(nullptr, -1), "f4999");
    EXPECT_STREQ(ArgGet(nullptr, 1234), "f1234");

    // More occurrences than a count can show: the count stays at its
    // largest and the last value is the newest.
    std::vector<std::string> flood(40000, "/lines=1");
    flood.push_back("/lines=2");
    EXPECT_EQ(Parse(kProgram, flood), 0);
    EXPECT_EQ(ArgIs("lines"), 32767);
    EXPECT_STREQ(ArgGet("lines", -1), "2");
    EXPECT_STREQ(ArgGet("lines", 0), "1");

    // Bytes outside ASCII are ordinary characters.
    EXPECT_EQ(Parse(kProgram, {"sav\xe9\xff.gam", "/l=\x80\x81"}), 0);
    EXPECT_STREQ(ArgGet(nullptr, 0), "sav\xe9\xff.gam");
    EXPECT_STREQ(ArgGet("lines", 0), "\x80\x81");
    EXPECT_EQ(Parse(kProgram, {"/\xc9t\xe9"}), 1);
    EXPECT_STREQ(ArgGetErr(), "Unknown Parameter, or, argument required for : \"\xc9t\xe9\"");
    EXPECT_EQ(Parse("^\xc9t\xe9", {"/\xc9t\xe9"}), 0);
    EXPECT_EQ(ArgIs("\xc9t\xe9"), 1);
    // Tabs and newlines inside an argument separate words like blanks.
    EXPECT_EQ(Parse(kProgram, {"a\tb\nc"}), 0);
    EXPECT_EQ(ArgIs(nullptr), 3);
}

}  // namespace
