// Null-tolerant string helpers used across the support library.
//
// The length of a null string is 0; copying a null source gives an empty
// string; comparisons give 0 when both strings are null, -1 when only the
// first is, 2 when only the second is, and otherwise the usual negative,
// zero or positive result.
#pragma once
#include <cstddef>

size_t StrLen(const char* s);
char* StrCopy(char* dst, const char* src);
char* StrNCopy(char* dst, const char* src, size_t n);   // always terminated, dst holds n + 1
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);
// Removes trailing characters that belong to the set; returns s.
char* StrTrimRight(char* s, const char* set);
