// Code page 437: the glyph of every byte, and back.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point shown for a byte, including the pictures of the
// control bytes 0x00-0x1F and 0x7F.
uint32_t Cp437ToUnicode(uint8_t byte);
// The byte whose glyph is this code point, or -1 when there is none.
// Printable ASCII maps to itself.
int Cp437FromUnicode(uint32_t codepoint);
// An ASCII stand-in for a byte (box drawing as + - |), for terminals
// without UTF-8.
char Cp437ToAscii(uint8_t byte);
// Appends the UTF-8 form of the byte's glyph.
void Cp437AppendUtf8(uint8_t byte, std::string* out);
// Writes the UTF-8 form of the byte's glyph (1 to 3 bytes) to out; returns
// its length.
size_t Cp437Utf8(uint8_t byte, char out[3]);
