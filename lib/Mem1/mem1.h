// The allocation table through which the support library allocates.
//
// Every call names the calling module ("Arg0", "Kbd0", "Kbd1", "Scr1",
// "Scr6", "Mem1") and the source line of the call, so that a message, a log
// line or the report can say where a block came from.  The table holds the
// plain set (the system allocator) until MemInit installs another.
#pragma once
#include <cstdint>
#include <cstdio>

using MemAllocFn = void* (*)(size_t size, const char* module, unsigned line);
using MemReallocFn = void* (*)(void* block, size_t size, const char* module, unsigned line);
using MemStrDupFn = char* (*)(const char* str, const char* module, unsigned line);
using MemFreeFn = void (*)(void* block, const char* module, unsigned line);
using MemExitFn = void (*)(int code, const char* module, unsigned line);
using MemCheckAllFn = void (*)(const char* module, unsigned line);
using MemCheckPtrFn = void (*)(void* block, const char* module, unsigned line);
using MemReportFn = void (*)(const char* module, unsigned line);

struct MemTable {
    MemAllocFn pfnAlloc;
    MemReallocFn pfnRealloc;
    MemStrDupFn pfnStrDup;
    MemFreeFn pfnFree;
    MemExitFn pfnExit;
    MemCheckAllFn pfnCheckAll;
    MemCheckPtrFn pfnCheckPtr;
    MemReportFn pfnReport;
};

extern MemTable MemOps;

inline void* MemAlloc(size_t size, const char* module, unsigned line) {
    return MemOps.pfnAlloc(size, module, line);
}
inline void* MemRealloc(void* block, size_t size, const char* module, unsigned line) {
    return MemOps.pfnRealloc(block, size, module, line);
}
inline char* MemStrDup(const char* str, const char* module, unsigned line) {
    return MemOps.pfnStrDup(str, module, line);
}
inline void MemFree(void* block, const char* module, unsigned line) {
    MemOps.pfnFree(block, module, line);
}
[[noreturn]] void MemExit(int code, const char* module, unsigned line);
inline void MemCheckAll(const char* module, unsigned line) { MemOps.pfnCheckAll(module, line); }
inline void MemCheckPtr(void* block, const char* module, unsigned line) {
    MemOps.pfnCheckPtr(block, module, line);
}
inline void MemReport(const char* module, unsigned line) { MemOps.pfnReport(module, line); }

// Releases the block (module Mem1) when it is not null; returns null.
void* MemFreeData(void* block);
// Releases elements count-1 down to 0, then the array; returns null.
void* MemFreeList(void** array, unsigned count);

// MemInit flags.
enum : uint16_t {
    MEM_STRICT = 0x01,
    MEM_TRACK = 0x02,
    MEM_CHECK_EACH = 0x04,
    MEM_LOG = 0x08,
    MEM_FILL_FREED = 0x10,
    MEM_PAD = 0x20,
    MEM_REPORT_AT_EXIT = 0x40,
    MEM_FREE_NULL_OK = 0x80,
};

void MemInit(uint16_t flags);
void MemSetStream(FILE* stream);
void MemTestAll();
void MemTestPtr(void* block);
