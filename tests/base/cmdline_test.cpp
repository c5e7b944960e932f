// The program's command line: usage text, parse errors and the settings,
// each run in a child that parses one command line.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/platform.h"
#include "tests/support/child.h"

#include "quib_build.h"

namespace {

// The version the build gives the program (the project's one version).
const char* const kVersion = QUIB_TEST_VERSION;

const char* const kUsageBody =
    "USAGE: QUIB [options] [savefile]\n\n"
    "WHERE: [options]  Are 0 or more of:\n\n"
    "         /Lines=# .. Set Number of screen lines (25, 28, 50)\n"
    "         /old ...... Save files are from KRV ver 1.0 (default is auto detect)\n"
    "         /new ...... Save files are from KRV ver 1.2 or 1.3 (default is auto detect)\n"
    "         /? ........ This help\n\n"
    "       [savefile]  If specified is loaded immediately.  Korvane\n"
    "             save files are of the form save?.GAM where ? is 1 through 7.\n";

// Parses the words as the program's command line; when the parse returns,
// prints the settings.
ChildResult RunCommandLine(const std::vector<std::string>& words) {
    return RunInChild([&] {
        std::vector<char*> argv{const_cast<char*>("quib")};
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        const Settings settings = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
        std::printf("debug=%d release=%u lines=%u file=%s%s%s|screen=%d", settings.debug,
                    settings.releaseOption, settings.requestedLines,
                    settings.haveFile ? "yes:" : "no", settings.startupFile.c_str(),
                    settings.noMouse ? " nomouse" : "", PlatStarted() ? 1 : 0);
    });
}

// True when text has the shape: 'A' an upper-case letter, 'a' a lower-case
// one, '9' a digit, anything else itself.
bool MatchesShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (shape[i]) {
        case 'A': if (c < 'A' || c > 'Z') return false; break;
        case 'a': if (c < 'a' || c > 'z') return false; break;
        case '9': if (c < '0' || c > '9') return false; break;
        default: if (c != shape[i]) return false;
        }
    }
    return true;
}

void ExpectUsage(const ChildResult& r, int status = 0) {
    EXPECT_EQ(r.status, status);
    size_t banner = r.out.find("\n\n");
    ASSERT_NE(banner, std::string::npos) << r.out;
    // The banner carries the build date ("Jan 06 1994") and time ("14:03:26").
    const std::string title = "QUIB     Korvane Save File Editor          v" + std::string(kVersion) + "  ";
    EXPECT_EQ(r.out.substr(0, title.size()), title);
    EXPECT_TRUE(MatchesShape(r.out.substr(title.size(), banner + 2 - title.size()),
                             "Aaa 99 9999  99:99:99\n\n"))
        << r.out.substr(0, banner);
    EXPECT_EQ(r.out.substr(banner + 2), kUsageBody);
}

// The banner's date and time are the sources' (SOURCE_DATE_EPOCH, else the
// last commit's date, as the build found them), in UTC, not the build's.
TEST(CommandLine, BannerCarriesTheSourcesDate) {
    const std::string epoch = QUIB_SOURCE_EPOCH;
    if (epoch.empty()) GTEST_SKIP() << "built without a commit date or SOURCE_DATE_EPOCH";
    const time_t t = static_cast<time_t>(std::stoll(epoch));
    struct tm utc {};
    gmtime_r(&t, &utc);
    char want[64];
    std::strftime(want, sizeof want, "v%%s  %b %d %Y  %H:%M:%S\n", &utc);
    char line[80];
    std::snprintf(line, sizeof line, want, kVersion);
    ChildResult r = RunCommandLine({"--help"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "QUIB     Korvane Save File Editor          " + std::string(line));
}

// A usage or version that cannot be written is a failure: a message on
// standard error and status 1 (a parse error keeps its 2).
TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
    struct Case {
        const char* word;
        int status;
    };
    for (const Case& c : {Case{"--version", 1}, Case{"--help", 1}, Case{"/bogus", 2}}) {
        SCOPED_TRACE(c.word);
        ChildResult r = RunInChild([&] {
            ASSERT_NE(std::freopen("/dev/full", "w", stdout), nullptr);
            char* argv[] = {const_cast<char*>("quib"), const_cast<char*>(c.word), nullptr};
            ParseCommandLine(2, argv);
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find("quib: cannot write to standard output: No space left on device\n"),
                  std::string::npos)
            << r.err;
    }
}

TEST(CommandLine, HelpPrintsTheUsageAndEnds) {
    const std::vector<std::vector<std::string>> lines = {
        {"/?"}, {"/help"}, {"-?"}, {"/h"}, {"/HELP"}, {"save1.gam", "/old", "/?"}, {"/old", "/he"},
    };
    for (const auto& words : lines) {
        SCOPED_TRACE(words.front());
        ChildResult r = RunCommandLine(words);
        ExpectUsage(r);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, ParseErrorPrintsTheReasonThenTheUsage) {
    struct Case {
        std::vector<std::string> words;
        const char* err;
    };
    const Case cases[] = {
        {{"/lines"}, "Parameter in bad form : \"lines\"\n"},
        {{"/lines", "/old"}, "Value expected but not found : \"lines\"\n"},
        {{"/debugger"}, "Unknown Parameter, or, argument required for : \"debugger\"\n"},
        {{"save1.gam", "/x"}, "Unknown Parameter, or, argument required for : \"x\"\n"},
        // A value may not begin with a switch character.
        {{"/lines=-1"}, "Value expected but not found : \"lines=-1\"\n"},
        // An error is reported even when help was asked for first.
        {{"/?", "/zzz"}, "Unknown Parameter, or, argument required for : \"zzz\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        ChildResult r = RunCommandLine(c.words);
        EXPECT_EQ(r.err, c.err);
        ExpectUsage(r, 2);
    }
}

// The conventions beside the parser's own forms, as a script sees them:
// exit status, standard output, standard error.
TEST(CommandLine, VersionLongOptionsAndUnusableValues) {
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out;   // the settings line when the parse returns
        std::string err;
    };
    const std::string version = "quib " + std::string(kVersion) + "\n";
    const std::string noRow = "quib: /lines=%s leaves no room for a planet row; give at least 11 lines\n";
    auto refused = [&](const char* n) {
        std::string t = noRow;
        t.replace(t.find("%s"), 2, n);
        return t;
    };
    const Case cases[] = {
        {{"-V"}, 0, version, ""},
        {{"--version"}, 0, version, ""},
        {{"save1.gam", "/old", "--version"}, 0, version, ""},
        // The version wins over a word the parser would refuse.
        {{"--bogus", "-V"}, 0, version, ""},
        {{"--old"}, kChildReturned, "debug=0 release=1 lines=0 file=no|screen=0", ""},
        {{"--new", "--lines=50"}, kChildReturned, "debug=0 release=2 lines=50 file=no|screen=0", ""},
        {{"--lines", "28", "x.gam"}, kChildReturned,
         "debug=0 release=0 lines=28 file=yes:x.gam|screen=0", ""},
        {{"/lines=11"}, kChildReturned, "debug=0 release=0 lines=11 file=no|screen=0", ""},
        {{"/lines=5"}, 2, "", refused("5")},
        {{"/l=1"}, 2, "", refused("1")},
        {{"--lines=10"}, 2, "", refused("10")},
        // Values that change nothing stay accepted.
        {{"/lines=0"}, kChildReturned, "debug=0 release=0 lines=0 file=no|screen=0", ""},
        {{"/lines=61"}, kChildReturned, "debug=0 release=0 lines=61 file=no|screen=0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        ChildResult r = RunCommandLine(c.words);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // A mistake in the GNU form: one line and a hint on standard error,
    // nothing on standard output, 2.  The original forms keep the parser's
    // message and the usage.
    const std::string hint = "Try 'quib --help' for more information.\n";
    const Case gnu[] = {
        {{"--bogus"}, 2, "", "quib: unrecognized option '--bogus'\n" + hint},
        {{"save1.gam", "--d"}, 2, "", "quib: unrecognized option '--d'\n" + hint},   // ambiguous
        {{"--lines=abc"}, 2, "", "quib: --lines needs a number of lines, not 'abc'\n" + hint},
        {{"--lines="}, 2, "", "quib: --lines needs a number of lines, not ''\n" + hint},
        {{"--lin=30"}, kChildReturned, "debug=0 release=0 lines=30 file=no|screen=0", ""},
    };
    for (const Case& c : gnu) {
        SCOPED_TRACE(c.words.back());
        ChildResult r = RunCommandLine(c.words);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    ChildResult r = RunCommandLine({"/bogus"});
    EXPECT_EQ(r.err, "Unknown Parameter, or, argument required for : \"bogus\"\n");
    ExpectUsage(r, 2);
}

// --help: the usage as designed, then every long option; the / and single -
// forms give the usage alone.
TEST(CommandLine, LongHelpListsEveryOption) {
    ChildResult r = RunCommandLine({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("QUIB     Korvane Save File Editor", 0), 0u) << r.out;
    for (const char* option : {"--csv", "--json", "--no-mouse", "--version", "--lines=N", "--diff", "--dump",
                               "--versions", "--apply", "--set", "--where", "--dry-run", "--fields", "--check"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    for (const char* word : {"/?", "/help", "-h", "-?"}) {
        ChildResult plain = RunCommandLine({word});
        EXPECT_EQ(plain.out.find("--csv"), std::string::npos) << word;
        EXPECT_EQ(plain.out, r.out.substr(0, plain.out.size())) << word;
    }
}

TEST(CommandLine, Settings) {
    struct Case {
        std::vector<std::string> words;
        const char* settings;
    };
    const Case cases[] = {
        {{}, "debug=0 release=0 lines=0 file=no"},
        {{"/old"}, "debug=0 release=1 lines=0 file=no"},
        {{"/new"}, "debug=0 release=2 lines=0 file=no"},
        {{"/old", "/new"}, "debug=0 release=2 lines=0 file=no"},
        {{"/new", "/old"}, "debug=0 release=2 lines=0 file=no"},
        {{"/debug"}, "debug=1 release=0 lines=0 file=no"},
        {{"/d", "/DEBUG"}, "debug=2 release=0 lines=0 file=no"},
        {{"/l=50"}, "debug=0 release=0 lines=50 file=no"},
        {{"/lines", "28"}, "debug=0 release=0 lines=28 file=no"},
        {{"/Lines=25", "/lines=50"}, "debug=0 release=0 lines=25 file=no"},
        {{"/lines=+43"}, "debug=0 release=0 lines=43 file=no"},
        {{"/lines=abc"}, "debug=0 release=0 lines=0 file=no"},
        {{"/lines=12abc"}, "debug=0 release=0 lines=12 file=no"},
        {{"/lines=70000"}, "debug=0 release=0 lines=4464 file=no"},
        {{"/lines=99999999999999999999"}, "debug=0 release=0 lines=65535 file=no"},
        {{"save1.gam"}, "debug=0 release=0 lines=0 file=yes:save1.gam"},
        {{"save1.gam", "save2.gam", "/new"}, "debug=0 release=2 lines=0 file=yes:save1.gam"},
        {{"/o", "DIR/SAVE3.GAM", "/l:50"}, "debug=0 release=1 lines=50 file=yes:DIR/SAVE3.GAM"},
        // An absolute path is a file name, not an option.
        {{"/home/me/SAVE1.GAM"}, "debug=0 release=0 lines=0 file=yes:/home/me/SAVE1.GAM"},
        {{"/o", "/games/krv/save2.gam", "/l=50"},
         "debug=0 release=1 lines=50 file=yes:/games/krv/save2.gam"},
        {{"save1.gam", "/tmp/save2.gam"}, "debug=0 release=0 lines=0 file=yes:save1.gam"},
        // --no-mouse is taken out before the options; the file stays the file.
        {{"--no-mouse"}, "debug=0 release=0 lines=0 file=no nomouse"},
        {{"--no-mouse", "/games/krv/save2.gam", "/old"},
         "debug=0 release=1 lines=0 file=yes:/games/krv/save2.gam nomouse"},
        {{"/o", "save1.gam", "--no-mouse"}, "debug=0 release=1 lines=0 file=yes:save1.gam nomouse"},
    };
    for (const Case& c : cases) {
        ChildResult r = RunCommandLine(c.words);
        EXPECT_EQ(r.status, kChildReturned);
        // Nothing is printed, and the screen is left alone.
        EXPECT_EQ(r.out, std::string(c.settings) + "|screen=0");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
