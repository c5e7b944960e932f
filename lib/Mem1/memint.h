// Shared between the allocation table and the tracking set: the options set
// by MemInit, the message stream, and the way out on a failure.
#pragma once
#include <cstdio>

#include "lib/Mem1/mem1.h"

struct MemOptions {
    bool checkEach = false;
    bool log = false;
    bool fillFreed = false;
    bool pad = false;
    bool reportAtExit = false;
    bool freeNullOk = false;
};
extern MemOptions MemOpt;

FILE* MemStream();
// A printable module name (a null one shows as "(null)").
const char* MemModName(const char* module);
// Flushes the message stream and ends the program with code 1.
[[noreturn]] void MemFail();
// The eight operations of the tracking set.
MemTable MemTrackSet();
