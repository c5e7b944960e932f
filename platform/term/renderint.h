// What the renderer's three files share (render.cpp, motion.cpp, caps.cpp):
// the decimal numbers of the escapes, and the fold of a row by which rows
// that moved are found.  Internal to platform/term; nothing outside the
// renderer includes it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Appends n in decimal.
inline void AppendNum(int n, std::string* out) {
    if (n >= 0 && n < 100) {   // rows, columns and counts: nearly every number sent
        if (n >= 10) out->push_back(char('0' + n / 10));
        out->push_back(char('0' + n % 10));
        return;
    }
    char buf[12];
    int i = sizeof buf;
    do {
        buf[--i] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out->append(buf + i, sizeof buf - size_t(i));
}

// A row of n cells folded into one word, to find rows that moved.
inline uint64_t RowHash(const uint8_t* p, int n) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    int i = 0;
    for (; i + 8 <= n * 2; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n * 2; i += 2) {
        uint16_t w;
        std::memcpy(&w, p + i, 2);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}
