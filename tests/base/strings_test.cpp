// The null-tolerant string helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/strings/strings.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, since the size of a nonzero answer for two real
// strings is not checked.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, NullStringsCountAsEmptyForLengthAndCopy) {
    EXPECT_EQ(StrLen(nullptr), 0u);
    EXPECT_EQ(StrLen("abc"), 3u);
    // Filled with nonzero characters, so the empty string expected next appears only if the copy
    // of null writes a terminator.
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(StrCopy(buf, nullptr), buf);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(StrCopy(buf, "hi"), "hi");

    // StrNCopy copies at most n characters and always terminates.
    std::memset(buf, 'x', sizeof buf);
    // The memset also overwrote the last byte, so this matches only if a zero is written at
    // buf[3]: a full copy needs n + 1 bytes.
    EXPECT_STREQ(StrNCopy(buf, "abcdef", 3), "abc");
    EXPECT_STREQ(StrNCopy(buf, "ab", 5), "ab");
    EXPECT_STREQ(StrNCopy(buf, nullptr, 5), "");
    EXPECT_STREQ(StrNCopy(buf, "abc", 0), "");
}

TEST(Strings, ComparisonsOrderNullFirst) {
    struct Case {
        const char* a;
        const char* b;
        // Limits only the ncmp and nicmp columns: "abc" and "abd" with n = 2 give 0 there but -1
        // in the other two.
        size_t n;
        int cmp, icmp, ncmp, nicmp;   // signs, except the null answers
    };
    // The "\xe9" row needs bytes compared as unsigned: 0xE9 is 233, above 'a' (97), but would be
    // negative as a signed char.
    const Case cases[] = {
        {nullptr, nullptr, 3, 0, 0, 0, 0},
        {nullptr, "a", 3, -1, -1, -1, -1},
        {"a", nullptr, 3, 2, 2, 2, 2},
        {"", "", 3, 0, 0, 0, 0},
        {"abc", "abc", 3, 0, 0, 0, 0},
        {"abc", "ABC", 3, 1, 0, 1, 0},
        {"Lines", "lINES", 5, -1, 0, -1, 0},
        {"abc", "abd", 2, -1, -1, 0, 0},
        {"ab", "abc", 3, -1, -1, -1, -1},
        {"abc", "ab", 2, 1, 1, 0, 0},
        {"b", "A", 1, 1, 1, 1, 1},
        {"\xe9", "a", 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)"));
        bool nullCase = !c.a || !c.b;
        // Null answers stay exact, so the 2 for a null second string is not folded into an
        // ordinary 1.
        auto norm = [&](int v) { return nullCase ? v : Sign(v); };
        EXPECT_EQ(norm(StrCmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(norm(StrICmp(c.a, c.b)), c.icmp);
        EXPECT_EQ(norm(StrNCmp(c.a, c.b, c.n)), c.ncmp);
        EXPECT_EQ(norm(StrNICmp(c.a, c.b, c.n)), c.nicmp);
    }
}

TEST(Strings, TrimRightRemovesTrailingCharactersOfTheSet) {
    struct Case {
        const char* in;
        const char* set;
        const char* out;
    };
    // Only the tail is cut, so "a b" keeps its inner space; an empty or null set removes nothing.
    const Case cases[] = {
        {"name   ", " ", "name"},  {"a b \t\n", " \t\n", "a b"}, {"   ", " ", ""},
        {"", " ", ""},            {"x.,.,", ",.", "x"},          {"keep ", "", "keep "},
        {"keep ", nullptr, "keep "},
    };
    for (const Case& c : cases) {
        // Trimming works in place, so each literal is copied to writable memory first.
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(StrTrimRight(buf, c.set), buf);
        EXPECT_STREQ(buf, c.out) << "'" << c.in << "'";
    }
    EXPECT_EQ(StrTrimRight(nullptr, " "), nullptr);
}

}  // namespace
