// The fuzz targets' check: a broken expectation ends the run with its line,
// so the fuzzer keeps the input that broke it.
#pragma once
#include <cstdio>
#include <cstdlib>

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__);   \
            std::abort();                                                            \
        }                                                                            \
    } while (0)
