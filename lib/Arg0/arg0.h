// The declarative command-line parser.  A program describes its options in
// one option string; after parsing it asks how often each option
// occurred, with which values, and which free arguments stood on the line.
#pragma once
#include <cstdint>

uint16_t ArgBuildBlk(const char* optionString);
// argv is null-terminated; its first element (the program's name) is skipped.
uint16_t ArgParseCmdLine(char** argv);
// Occurrences of the option, the number of free arguments for a null name,
// or -1 (code 6 or 3) when the option is not defined.
int16_t ArgIs(const char* name);
// Value of occurrence index (-1 = last) of the option, or of a free argument
// for a null name; null when it has none or on error.
const char* ArgGet(const char* name, int16_t index);
const char* ArgGetErr();
uint16_t ArgGetErrNum();
void ArgDump();
