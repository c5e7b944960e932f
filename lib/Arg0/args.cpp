// The declarative command-line parser.
//
// Owns the option table, the free-argument list, the position counter and
// the last error.  A program describes its options in one option string
// (ArgBuildBlk), hands over its argument vector (ArgParseCmdLine) and then
// asks what was given (ArgIs, ArgGet).  The parser knows nothing of
// what the options mean.
//
// The tables are allocated through the allocation table (module Arg0) and
// live until the program ends.  The working line, tokens and texts grow as
// needed, so no input length can overrun them.
#include "lib/Arg0/arg0.h"

#if __has_include("quib_build.h")
#include "quib_build.h"
#define ARG0_SOURCE_DATE QUIB_BUILD_DATE
#define ARG0_SOURCE_TIME QUIB_BUILD_TIME
#else
#define ARG0_SOURCE_DATE "Jan 01 1970"
#define ARG0_SOURCE_TIME "00:00:00"
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/Mem1/mem1.h"
#include "lib/strings/strings.h"

namespace {

constexpr const char* kModule = "Arg0";

enum : uint16_t {
    ArgOk = 0,
    ArgUnknown = 1,
    ArgBadForm = 2,
    ArgNotBuilt = 3,
    ArgEolInOptionString = 4,
    ArgNoValue = 5,
    ArgNotDefined = 6,
    ArgAmbiguous = 7,
    ArgBadType = 8,
    ArgNotEntered = 9,
    ArgIndexTooLarge = 10,
};

const char* const kErrText[] = {
    "No Error",
    "Unknown Parameter, or, argument required for",
    "Parameter in bad form",
    "ArgBuildBlk must be called first",
    "EOL Encountered before Param name read",
    "Value expected but not found",
    "Requested Parameter not defined",
    "Ambiguous Parameter",
    "Bad Parameter Value Type Flag for",
    "Requested Parameter not Entered",
    "Index too large",
};

// The type characters in the order the full-name pass tries them.
constexpr const char kTypeOrder[] = " $%#?=:@-";
// Room for this many definitions is made at once.
constexpr uint32_t kFirstRoom = 16;

// ArgIs answers in 16 signed bits, so at most this many occurrences (or
// free arguments) are kept; beyond it the last slot holds the newest.
constexpr uint16_t kMaxKept = 0x7FFF;

struct ArgValue {
    int16_t position;
    char* value;   // null for an occurrence without a value
};

struct ArgParam {
    char* name;   // null ends the table
    size_t len;   // of the name
    uint16_t bMin;
    uint16_t bNoCase;
    char cType;
    uint16_t uCount;
    ArgValue* occurrences;
    uint32_t uRoom;   // elements allocated in occurrences
};

ArgParam* g_table = nullptr;
char* g_names = nullptr;   // the option string's copy the names lie in, each ended in place
uint32_t g_params = 0;
uint32_t g_tableRoom = 0;
ArgValue* g_free = nullptr;   // ended by an element whose value is null
uint16_t g_freeCount = 0;
uint32_t g_freeRoom = 0;

uint16_t g_built = 0;
uint16_t g_position = 0;
uint16_t g_lastErr = 0;
// Built on first use, so that the parser also works for callers that run
// before this file's objects are constructed.
std::string& FailText() {
    static std::string text;
    return text;
}
std::string& Message() {
    static std::string text;
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsSwitch(char c) { return c == '-' || c == '/'; }
// The name ends the word when a space (or the end of the line) follows it.
bool EndsWord(const char* p) { return *p == ' ' || *p == '\0'; }
const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

void SetError(uint16_t code, const char* text) {
    g_lastErr = code;
    FailText().assign(text ? text : "");
}

int16_t CurrentPosition() { return static_cast<int16_t>(static_cast<uint16_t>(g_position - 1)); }

// Grows an array of elements of type T so that it holds at least need.
template <typename T>
T* Grow(T* array, uint32_t* room, uint32_t need, unsigned line) {
    if (need <= *room) return array;
    uint32_t n = *room ? *room * 2u : 4u;
    while (n < need) n *= 2;
    auto* p = static_cast<T*>(MemRealloc(array, size_t{n} * sizeof(T), kModule, line));
    if (!p) return nullptr;
    *room = n;
    return p;
}

// Appends one value to a list of kept values, keeping at most kMaxKept;
// the last slot then takes the newest.  Returns false when out of memory.
bool KeepValue(ArgValue** list, uint16_t* count, uint32_t* room, bool terminated,
               const std::string* value) {
    char* copy = value ? MemStrDup(value->c_str(), kModule, __LINE__) : nullptr;
    if (value && !copy) return false;
    if (*count >= kMaxKept) {
        ArgValue& last = (*list)[*count - 1];
        if (last.value) MemFree(last.value, kModule, __LINE__);
        last.position = CurrentPosition();
        last.value = copy;
        return true;
    }
    ArgValue* p = Grow(*list, room, *count + 1u + (terminated ? 1u : 0u), __LINE__);
    if (!p) {
        if (copy) MemFree(copy, kModule, __LINE__);
        return false;
    }
    *list = p;
    p[*count].position = CurrentPosition();
    p[*count].value = copy;
    ++*count;
    if (terminated) {
        p[*count].position = 0;
        p[*count].value = nullptr;
    }
    return true;
}

bool NamePrefix(const ArgParam& prm, const char* text, size_t n) {
    return prm.bNoCase ? StrNICmp(prm.name, text, n) == 0 : StrNCmp(prm.name, text, n) == 0;
}

// A name is found only among those of its length: either compare, with or
// without case, tells equal names only of one length.
ArgParam* FindParam(const char* name) {
    const size_t len = std::strlen(name);
    for (uint32_t i = 0; i < g_params; ++i) {
        ArgParam& prm = g_table[i];
        if (prm.len != len) continue;
        int diff = prm.bNoCase ? StrICmp(prm.name, name) : StrCmp(prm.name, name);
        if (diff == 0) return &prm;
    }
    return nullptr;
}

// Reads one word after optional blanks.  *p is left after the word.
uint16_t ReadToken(const char** p, bool switchOk, std::string* token) {
    token->clear();
    const char* s = SkipBlanks(*p);
    if (!switchOk && IsSwitch(*s)) return ArgNoValue;
    const char* e = s;
    while (*e && !IsBlank(*e)) ++e;
    if (e == s) return ArgBadForm;
    token->assign(s, e);
    *p = e;
    return ArgOk;
}

// Applies the option's value form to the text right after its name.  On
// success *p is moved past what was consumed and the occurrence recorded.
uint16_t ApplyForm(ArgParam& prm, const char** p) {
    const char* s = *p;
    std::string token;
    bool hasValue = false;
    uint16_t rc = ArgOk;
    switch (prm.cType) {
    case ' ':
        if (!EndsWord(s)) return ArgBadForm;
        break;
    case '-':
        break;
    case '$':
        if (!EndsWord(s)) return ArgBadForm;
        rc = ReadToken(&s, false, &token);
        hasValue = true;
        break;
    case '%':
    case '#':
        while (IsBlank(*s) || *s == ':' || *s == '=') ++s;
        rc = ReadToken(&s, prm.cType == '#', &token);
        hasValue = true;
        break;
    case ':':
    case '=':
        s = SkipBlanks(s);
        if (*s != prm.cType) return ArgBadForm;
        ++s;
        rc = ReadToken(&s, false, &token);
        hasValue = true;
        break;
    case '?':
        if (EndsWord(s)) break;
        s = SkipBlanks(s);
        if (*s != ':' && *s != '=') return ArgBadForm;
        ++s;
        rc = ReadToken(&s, false, &token);
        hasValue = true;
        break;
    case '@':
        if (EndsWord(s)) return ArgBadForm;
        rc = ReadToken(&s, true, &token);
        hasValue = true;
        break;
    default:
        return ArgBadType;
    }
    if (rc != ArgOk) return rc;
    if (!KeepValue(&prm.occurrences, &prm.uCount, &prm.uRoom, false, hasValue ? &token : nullptr))
        return ArgUnknown;
    *p = s;
    return ArgOk;
}

constexpr uint16_t kNoMatch = ArgUnknown;

// Tries every option of type t whose whole name starts the text.
uint16_t FullNamePass(char t, const char** p) {
    for (uint32_t i = 0; i < g_params; ++i) {
        ArgParam& prm = g_table[i];
        if (prm.cType != t) continue;
        size_t n = prm.len;
        if (!NamePrefix(prm, *p, n)) continue;
        const char* after = *p + n;
        uint16_t rc = ApplyForm(prm, &after);
        if (rc == ArgOk) {
            *p = after;
            return ArgOk;
        }
        if (rc != ArgUnknown && rc != ArgBadForm) return rc;
    }
    return kNoMatch;
}

// The typed word may abbreviate exactly one option name.
uint16_t AbbreviationPass(const char** p) {
    const char* s = *p;
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != ':' && s[n] != '=') ++n;
    ArgParam* found = nullptr;
    unsigned matches = 0;
    for (uint32_t i = 0; i < g_params; ++i) {
        ArgParam& prm = g_table[i];
        if (prm.len < n || !NamePrefix(prm, s, n)) continue;
        ++matches;
        found = &prm;
    }
    if (matches == 0) return ArgUnknown;
    if (matches > 1) return ArgAmbiguous;
    if (!found->bMin || found->cType == '@' || found->cType == '-') return ArgUnknown;
    const char* after = s + n;
    uint16_t rc = ApplyForm(*found, &after);
    if (rc == ArgOk) *p = after;
    return rc;
}

uint16_t ParseLine(const char* line) {
    const char* p = line;
    for (;;) {
        p = SkipBlanks(p);
        if (!*p) {
            SetError(ArgOk, "");
            return ArgOk;
        }
        if (!IsSwitch(*p)) {
            ++g_position;
            std::string token;
            ReadToken(&p, true, &token);
            if (!KeepValue(&g_free, &g_freeCount, &g_freeRoom, true, &token)) {
                SetError(ArgUnknown, p);
                return ArgUnknown;
            }
            continue;
        }
        ++p;
        while (*p && *p != ' ') {
            ++g_position;
            uint16_t rc = kNoMatch;
            for (const char* t = kTypeOrder; *t; ++t) {
                rc = FullNamePass(*t, &p);
                if (rc != kNoMatch) break;
            }
            if (rc == kNoMatch) rc = AbbreviationPass(&p);
            if (rc != ArgOk) {
                SetError(rc, p);
                return rc;
            }
        }
    }
}

// name: ended in place in g_names.
bool AddParam(char* name, size_t len, uint16_t bMin, uint16_t bNoCase, char cType) {
    ArgParam* p = Grow(g_table, &g_tableRoom, g_params + 2u, __LINE__);
    if (!p) return false;
    g_table = p;
    ArgParam& prm = g_table[g_params++];
    prm = ArgParam{name, len, bMin, bNoCase, cType, 0, nullptr, 0};
    g_table[g_params] = ArgParam{nullptr, 0, 0, 0, 0, 0, nullptr, 0};
    return true;
}

// The characters that end an option name in an option string.
bool IsNameStop(char c) {
    switch (c) {
    case '@': case '$': case '=': case ':': case '?': case '-': case '%': case '#': case ' ': case '\t': case '\n':
        return true;
    default:
        return false;
    }
}

// Releases a list of kept values and the copies it holds.
void ReleaseValues(ArgValue* list, uint16_t count) {
    if (!list) return;
    for (uint16_t i = 0; i < count; ++i)
        if (list[i].value) MemFree(list[i].value, kModule, __LINE__);
    MemFree(list, kModule, __LINE__);
}

// Releases the tables of the last build and what its parses kept.
void ReleaseTables() {
    for (uint32_t i = 0; g_table && i < g_params; ++i) ReleaseValues(g_table[i].occurrences, g_table[i].uCount);
    if (g_table) MemFree(g_table, kModule, __LINE__);
    if (g_names) MemFree(g_names, kModule, __LINE__);
    ReleaseValues(g_free, g_freeCount);
}

}  // namespace

uint16_t ArgBuildBlk(const char* optionString) {
    if (!optionString) {
        SetError(ArgNotBuilt, "");
        return ArgNotBuilt;
    }
    // New, empty tables; the old ones are released, so that building again
    // (each parse keeps copies of its values) costs no memory.
    ReleaseTables();
    g_table = nullptr;
    g_names = nullptr;
    g_params = 0;
    g_tableRoom = 0;
    g_free = nullptr;
    g_freeCount = 0;
    g_freeRoom = 0;
    g_built = 1;
    // Room at once for as many definitions as a program's table mostly has.
    if (ArgParam* p = Grow(g_table, &g_tableRoom, kFirstRoom, __LINE__)) {
        g_table = p;
        g_table[0] = ArgParam{nullptr, 0, 0, 0, 0, 0, nullptr, 0};
    }

    // One copy of the option string holds the names; a quoted one loses its
    // first and its last character.
    const char* from = optionString;
    size_t size = std::strlen(from);
    if (size > 0 && from[0] == '"') {
        size = size >= 2 ? size - 2 : 0;
        ++from;
    }
    g_names = static_cast<char*>(MemAlloc(size + 1, kModule, __LINE__));
    if (!g_names) return ArgOk;
    std::memcpy(g_names, from, size);
    g_names[size] = '\0';

    char* s = g_names;
    while (IsBlank(*s)) ++s;
    while (*s) {
        uint16_t bMin = 0, bNoCase = 0;
        if (*s == '*') {
            bMin = 1;
            ++s;
        }
        if (*s == '^') {
            bNoCase = 1;
            ++s;
        }
        if (!*s) {
            SetError(ArgEolInOptionString, "");
            return ArgEolInOptionString;
        }
        char* name = s++;
        while (*s && !IsNameStop(*s)) ++s;
        size_t len = static_cast<size_t>(s - name);
        char cType = ' ';
        if (*s) {
            cType = IsBlank(*s) ? ' ' : *s;
            *s++ = '\0';   // the name ends here
        }
        if (!AddParam(name, len, bMin, bNoCase, cType)) break;
        while (IsBlank(*s)) ++s;
    }
    return ArgOk;
}

uint16_t ArgParseCmdLine(char** argv) {
    if (!g_built) {
        SetError(ArgNotBuilt, "");
        return ArgNotBuilt;
    }
    std::string line;
    if (argv && argv[0])
        for (char** a = argv + 1; *a; ++a) {
            line += *a;
            line += ' ';
        }
    return ParseLine(line.c_str());
}

int16_t ArgIs(const char* name) {
    if (!g_built) {
        SetError(ArgNotBuilt, "");
        return -1;
    }
    if (!name) return static_cast<int16_t>(g_freeCount);
    ArgParam* prm = FindParam(name);
    if (!prm) {
        SetError(ArgNotDefined, name);
        return -1;
    }
    return static_cast<int16_t>(prm->uCount);
}

const char* ArgGet(const char* name, int16_t index) {
    if (!g_built) {
        SetError(ArgNotBuilt, "");
        return nullptr;
    }
    if (!name) {
        int i = index == -1 ? g_freeCount - 1 : index;
        if (i < 0 || i >= g_freeCount) {
            SetError(ArgNotDefined, "");
            return nullptr;
        }
        return g_free[i].value;
    }
    ArgParam* prm = FindParam(name);
    if (!prm) {
        SetError(ArgNotDefined, name);
        return nullptr;
    }
    int i = index == -1 ? prm->uCount - 1 : index;
    if (i < 0 || i >= prm->uCount) {
        SetError(ArgNotEntered, name);
        return nullptr;
    }
    return prm->occurrences[i].value;
}

const char* ArgGetErr() {
    const char* text = g_lastErr < sizeof kErrText / sizeof kErrText[0] ? kErrText[g_lastErr] : "";
    const char* w = SkipBlanks(FailText().c_str());
    const char* e = w;
    while (*e && !IsBlank(*e)) ++e;
    std::string& msg = Message();
    msg.assign(text);
    msg += " : \"";
    msg.append(w, e);
    msg += '"';
    return msg.c_str();
}

uint16_t ArgGetErrNum() { return g_lastErr; }

void ArgDump() {
    auto val = [](const char* v) { return v ? v : "(null)"; };
    // The sources' date in the compiler's form ("Dec  4 2026"), never the
    // build time, so that two builds of one commit are identical.
    char date[16];
    std::snprintf(date, sizeof date, "%s", ARG0_SOURCE_DATE);
    if (date[4] == '0') date[4] = ' ';
    std::printf("Arg0 command-line parser 1.1, built %s %s\n", date, ARG0_SOURCE_TIME);
    for (uint32_t i = 0; i < g_params; ++i) {
        const ArgParam& prm = g_table[i];
        std::printf("bMin: %d   bNoCase: %d   cType: %c   uCount: %d   Param: %s\n", prm.bMin,
                    prm.bNoCase, prm.cType, prm.uCount, prm.name);
        for (uint16_t k = 0; k < prm.uCount; ++k)
            std::printf("   Index: %d   Val : %s\n", prm.occurrences[k].position,
                        val(prm.occurrences[k].value));
        std::printf("\n");
    }
    for (uint16_t k = 0; k < g_freeCount; ++k)
        std::printf("Free: Index: %d    Val: %s\n", g_free[k].position, val(g_free[k].value));
}
