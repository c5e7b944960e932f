// Null-tolerant forms of the standard string operations.  A null string
// counts as empty for length and copy; comparisons order a null string
// before any other (-1 when only the first is null, 2 when only the second
// is, 0 when both are).
#include "lib/strings/strings.h"

#include <cctype>
#include <cstring>

static int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

size_t StrLen(const char* s) { return s ? std::strlen(s) : 0; }

char* StrCopy(char* dst, const char* src) {
    if (!dst) return dst;
    if (!src) {
        dst[0] = '\0';
        return dst;
    }
    return std::strcpy(dst, src);
}

char* StrNCopy(char* dst, const char* src, size_t n) {
    if (!dst) return dst;
    size_t len = 0;
    if (src)
        while (len < n && src[len]) ++len;
    if (len) std::memcpy(dst, src, len);
    dst[len] = '\0';
    return dst;
}

// The answer for null arguments, or 1 when both are present.
static int NullOrder(const char* a, const char* b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 2;
    return 1;
}

int StrCmp(const char* a, const char* b) {
    if (NullOrder(a, b) != 1) return NullOrder(a, b);
    return std::strcmp(a, b);
}

int StrNCmp(const char* a, const char* b, size_t n) {
    if (NullOrder(a, b) != 1) return NullOrder(a, b);
    return std::strncmp(a, b, n);
}

int StrNICmp(const char* a, const char* b, size_t n) {
    if (NullOrder(a, b) != 1) return NullOrder(a, b);
    for (size_t i = 0; i < n; ++i) {
        int ca = Lower(a[i]), cb = Lower(b[i]);
        if (ca != cb) return ca - cb;
        if (ca == 0) break;
    }
    return 0;
}

int StrICmp(const char* a, const char* b) {
    if (NullOrder(a, b) != 1) return NullOrder(a, b);
    for (size_t i = 0;; ++i) {
        int ca = Lower(a[i]), cb = Lower(b[i]);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

char* StrTrimRight(char* s, const char* set) {
    if (!s || !set || !*set) return s;
    size_t len = std::strlen(s);
    while (len > 0 && std::strchr(set, s[len - 1])) --len;
    s[len] = '\0';
    return s;
}
