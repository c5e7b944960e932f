// The command line: declares the options to the argument parser, prints the
// usage text when asked or when the line is wrong, and records the settings
// that start-up needs.  Runs before anything touches the screen.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/app.h"
#include "lib/Arg0/arg0.h"
#include "platform/platform.h"

#if __has_include("quib_build.h")
#include "quib_build.h"
#endif


namespace {

// csv, json (the exports) and versions are taken only in full, so that no
// old abbreviation changes its meaning.
constexpr const char* kOptions = "*^debug ? *^help *^lines% *^new *^old ^csv ^json ^versions";

// The build writes these from the sources' date (never the build time), so
// that two builds of one commit are identical.
#ifndef QUIB_VERSION
#define QUIB_VERSION "0.0"
#endif
#ifndef QUIB_BUILD_DATE
#define QUIB_BUILD_DATE "Jan 01 1970"
#endif
#ifndef QUIB_BUILD_TIME
#define QUIB_BUILD_TIME "00:00:00"
#endif

// Exit statuses: a command line the program cannot use ends with 2.
constexpr int kExitUsage = 2;

// The fewest screen lines that still show one planet row under the title,
// the headers, the grid frame, the file line, the status row and the key
// lines.
constexpr uint16_t kFewestLines = 11;

// The banner's date with its day zero-padded ("Jan 06 1994").
std::string BuildDate() {
    std::string date = QUIB_BUILD_DATE;
    if (date.size() > 4 && date[4] == ' ') date[4] = '0';
    return date;
}

// Decimal conversion: optional leading blanks and sign, then digits; no
// digits give 0.  Only the low 16 bits of the number are kept.
uint16_t ToLines(const char* text) {
    if (!text) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint16_t value = 0;
    for (; std::isdigit(*p); ++p) value = static_cast<uint16_t>(value * 10u + (*p - '0'));
    return negative ? static_cast<uint16_t>(0u - value) : value;
}

// On this system a file name may begin with '/', the parser's switch
// character.  A word that starts with '/' and holds a further '/' is an
// absolute path, never an option: it reaches the parser as a stand-in free
// argument that names its place in the vector.
constexpr char kPathMark = '\x01';

constexpr const char* kNoMouse = "--no-mouse";

bool IsAbsolutePath(const char* word) {
    return word[0] == '/' && std::strchr(word + 1, '/') != nullptr;
}

// The exports are also asked for in the usual long form, --csv and --json.
const char* LongForm(const char* word) {
    if (strcasecmp(word, "--csv") == 0) return "/csv";
    if (strcasecmp(word, "--json") == 0) return "/json";
    if (strcasecmp(word, "--versions") == 0) return "/versions";
    return nullptr;
}

// The name of an option word (after /, - or --), or null.
const char* OptionName(const char* word) {
    return word[0] == '/' ? word + 1 : word[0] == '-' ? word + (word[1] == '-' ? 2 : 1) : nullptr;
}

// --diff, --dump, --apply, --set, --where, --fields and --check (also /diff,
// -diff, ...) are taken out before the parser, like --no-mouse: as its
// options they would make /d, the short form of /debug, ambiguous, and the
// words after --apply, --set and --where are theirs whatever they look like.
uint16_t BatchWord(const char* word) {
    const char* name = OptionName(word);
    if (!name) return 0;
    if (strcasecmp(name, "diff") == 0) return BatchDiff;
    if (strcasecmp(name, "dump") == 0) return BatchDump;
    if (strcasecmp(name, "apply") == 0) return BatchApply;
    if (strcasecmp(name, "set") == 0 || strcasecmp(name, "where") == 0) return BatchSet;
    if (strcasecmp(name, "fields") == 0) return BatchFields;
    if (strcasecmp(name, "check") == 0) return BatchCheck;
    return 0;
}

bool IsDryRun(const char* word) {
    const char* name = OptionName(word);
    return name && strcasecmp(name, "dry-run") == 0;
}

// The long-option spellings beside the parser's own: "--name" is the
// parser's "-name" (so "--lines=50", "--old", "--help"), and "-V" and
// "--version" ask for the version.
bool IsVersionWord(const char* word) {
    return std::strcmp(word, "-V") == 0 || std::strcmp(word, "--version") == 0;
}
bool IsLongOption(const char* word) {
    return word[0] == '-' && word[1] == '-' && word[2] != '\0' && word[2] != '-';
}

// The long options, as --help lists them: a word "--name" or "--name=value"
// of another name is a mistake of the GNU form, told in one line.
const char* const kLongNames[] = {"help",     "version", "old",   "new",    "lines",   "debug",
                                  "no-mouse", "csv",     "json",  "diff",   "dump",    "versions",
                                  "apply",    "set",     "where", "dry-run", "fields", "check"};

// The long name a word gives (its unambiguous beginning will do), or null.
const char* KnownLongName(const char* word) {
    const char* name = word + 2;
    const size_t len = std::strcspn(name, "=");
    const char* found = nullptr;
    for (const char* known : kLongNames) {
        if (std::strlen(known) == len && strncasecmp(known, name, len) == 0) return known;
        if (len > 0 && strncasecmp(known, name, len) == 0) {
            if (found) return nullptr;   // ambiguous
            found = known;
        }
    }
    return found;
}

// A mistake in a GNU-form option: one line and a hint on standard error,
// nothing on standard output.
[[noreturn]] void LongFormError(const std::string& line) {
    std::fprintf(stderr, "quib: %s\nTry 'quib --help' for more information.\n", line.c_str());
    std::fflush(stderr);
    PlatExit(2);
}

// Checks the GNU-form words before the parser sees them.
void CheckLongForms(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* word = argv[i];
        if (!IsLongOption(word)) continue;
        const char* name = KnownLongName(word);
        if (!name) LongFormError(std::string("unrecognized option '") + word + "'");
        const char* value = std::strchr(word, '=');
        if (std::strcmp(name, "lines") == 0 && value) {
            const char* v = value + 1;
            bool digits = *v != '\0';
            for (const char* c = v; *c; ++c) digits = digits && std::isdigit(static_cast<unsigned char>(*c));
            if (!digits) LongFormError(std::string("--lines needs a number of lines, not '") + v + "'");
        }
    }
}

// Ends after printing on standard output: a text that could not be
// written (a full disk, a closed pipe) is a failure, not a success.
[[noreturn]] void EndPrinted(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quib: cannot write to standard output: %s\n", std::strerror(errno));
        std::fflush(stderr);
        if (status == 0) status = 1;
    }
    PlatExit(status);
}

[[noreturn]] void Version() {
    std::printf("quib %s\n", QUIB_VERSION);
    EndPrinted(0);
}

// --help: after the usage as designed, every option of the long form.
void LongOptions() {
    std::printf("\n       Long options (GNU form):\n\n");
    std::printf("         --help ............ This help, with the long options\n");
    std::printf("         -V, --version ..... Print the version and exit\n");
    std::printf("         --lines=N, --old, --new, --debug  As /lines, /old, /new, /debug\n");
    std::printf("         --no-mouse ........ Leave the mouse to the terminal\n");
    std::printf("         --csv FILE ........ Print the planets of FILE as CSV\n");
    std::printf("         --json FILE ....... Print the whole of FILE as JSON\n");
    std::printf("         --diff A B ........ Print the differences of two saves (with --json: as JSON)\n");
    std::printf("         --dump FILE ....... Print every field of FILE, then its other bytes\n");
    std::printf("         --versions [FILE] . List the kept versions of FILE, or every save kept\n");
    std::printf("         --apply PATCH FILE  Apply a JSON or CSV patch (PATCH - for standard input)\n");
    std::printf("         --set T.F=V FILE .. Set field F of T to V (again for more; --where F=V\n");
    std::printf("                             picks the planets of a --set F=V without T)\n");
    std::printf("         --dry-run ......... With --apply or --set: print the changes only\n");
    std::printf("         --fields .......... List every field a patch may name\n");
    std::printf("         --check FILE ...... Check FILE for values the game may reject\n");
    std::printf("\n       Exit status: 0 done, 1 a file that is not a save or a failed command,\n");
    std::printf("       2 a command line that cannot be used (--diff and --check: 1 differences\n");
    std::printf("       or problems found).  The manual page, man quib, says more.\n");
}

}  // namespace

namespace {

// The usage text as designed, without ending.
void UsageText();

}  // namespace

void UsageWithLongOptions() {
    UsageText();
    LongOptions();
    EndPrinted(0);
}

void Usage(int status) {
    UsageText();
    EndPrinted(status);
}

namespace {

void UsageText() {
    std::printf("QUIB     Korvane Save File Editor          v%s  %s  %s\n\n", QUIB_VERSION,
                BuildDate().c_str(), QUIB_BUILD_TIME);
    std::printf("USAGE: QUIB [options] [savefile]\n\n");
    std::printf("WHERE: [options]  Are 0 or more of:\n\n");
    std::printf("         /Lines=# .. Set Number of screen lines (25, 28, 50)\n");
    std::printf("         /old ...... Save files are from KRV ver 1.0 (default is auto detect)\n");
    std::printf("         /new ...... Save files are from KRV ver 1.2 or 1.3 (default is auto detect)\n");
    std::printf("         /? ........ This help\n\n");
    std::printf("       [savefile]  If specified is loaded immediately.  Korvane\n");
    std::printf("             save files are of the form save?.GAM where ? is 1 through 7.\n");
}

}  // namespace

namespace {

// The command line's words as the option parser takes them: the words of
// the batch commands, --dry-run and --no-mouse go into the settings, long
// forms become the parser's, and an absolute path is stood in for by its
// place (a word beginning with '/' would read as an option).
struct ParserWords {
    std::vector<char*> args;
    std::vector<std::string> standIns;
};

// The word after --apply, --set or --where, whatever it looks like.
void TakeBatchValue(uint16_t word, int argc, char** argv, int* i, Settings* settings) {
    if (*i + 1 >= argc || !argv[*i + 1]) {
        settings->missingValue = true;
        return;
    }
    const char* value = argv[++*i];
    if (word == BatchApply) {
        settings->havePatch = true;
        settings->patch = value;
    } else if (strcasecmp(OptionName(argv[*i - 1]), "where") == 0) {
        settings->wheres.push_back(value);
    } else {
        settings->sets.push_back(value);
    }
}

void SortWords(int argc, char** argv, ParserWords* words, Settings* settings) {
    words->standIns.reserve(argc > 0 ? argc : 0);
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        if (i > 0 && BatchWord(argv[i])) {
            const uint16_t word = BatchWord(argv[i]);
            settings->batchCommand |= word;
            if (word == BatchApply || word == BatchSet) TakeBatchValue(word, argc, argv, &i, settings);
        } else if (i > 0 && IsDryRun(argv[i])) {
            settings->dryRun = true;
        } else if (i > 0 && std::strcmp(argv[i], kNoMouse) == 0) {
            // Not a word of the parser's option syntax; taken out before it.
            settings->noMouse = true;
        } else if (i > 0 && LongForm(argv[i])) {
            words->args.push_back(const_cast<char*>(LongForm(argv[i])));
        } else if (i > 0 && IsLongOption(argv[i])) {
            words->standIns.push_back(argv[i] + 1);
            words->args.push_back(words->standIns.back().data());
        } else if (i > 0 && IsAbsolutePath(argv[i])) {
            words->standIns.push_back(kPathMark + std::to_string(i));
            words->args.push_back(words->standIns.back().data());
        } else {
            words->args.push_back(argv[i]);
        }
    }
    if (words->args.empty()) words->args.push_back(const_cast<char*>("quib"));
    words->args.push_back(nullptr);
}

// The parsed options into the settings; a combination that cannot be run
// ends with exit status 2.
void TakeOptions(Settings* settings) {
    settings->debug = ArgIs("debug");
    if (ArgIs("old")) settings->releaseOption = 1;
    if (ArgIs("new")) settings->releaseOption = 2;
    settings->requestedLines = ArgIs("lines") ? ToLines(ArgGet("lines", 0)) : 0;
    if (ArgIs("csv") > 0) settings->exportFormat |= ExportCsv;
    if (ArgIs("json") > 0) settings->exportFormat |= ExportJson;
    settings->listVersions = ArgIs("versions") > 0;
    if (settings->listVersions && settings->exportFormat) {
        std::fprintf(stderr, "quib: --versions lists the store; it does not go with an export\n");
        std::fflush(stderr);
        PlatExit(kExitUsage);
    }
    // 0 and values past 60 change nothing; a value in range that leaves no
    // planet row would give a screen on which edits act on rows no one sees.
    if (settings->requestedLines >= 1 && settings->requestedLines < kFewestLines) {
        std::fprintf(stderr,
                     "quib: /lines=%u leaves no room for a planet row; give at least %u lines\n",
                     unsigned(settings->requestedLines), unsigned(kFewestLines));
        std::fflush(stderr);
        PlatExit(kExitUsage);
    }
}

// A free argument as typed (an absolute path stood in for by its place).
const char* FreeArgument(int16_t n, int argc, char** argv) {
    const char* file = ArgIs(nullptr) > n ? ArgGet(nullptr, n) : nullptr;
    if (file && file[0] == kPathMark) {
        const int i = std::atoi(file + 1);
        if (i > 0 && i < argc && IsAbsolutePath(argv[i])) file = argv[i];
    }
    return file;
}

}  // namespace

Settings ParseCommandLine(int argc, char** argv) {
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        if (i > 0 && IsVersionWord(argv[i])) Version();
    }
    CheckLongForms(argc, argv);
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) UsageWithLongOptions();
    }
    Settings settings;
    ParserWords words;
    SortWords(argc, argv, &words, &settings);
    ArgBuildBlk(kOptions);
    if (ArgParseCmdLine(words.args.data()) != 0) {
        std::fprintf(stderr, "%s\n", ArgGetErr());
        std::fflush(stderr);
        Usage(kExitUsage);
    }
    if (ArgIs("help") || ArgIs("?")) Usage(0);
    TakeOptions(&settings);
    if (const char* file = FreeArgument(0, argc, argv)) {
        settings.haveFile = true;
        settings.startupFile = file;
    }
    if (const char* second = FreeArgument(1, argc, argv)) {
        settings.haveSecondFile = true;
        settings.secondFile = second;
    }
    return settings;
}
