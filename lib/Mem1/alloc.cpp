// The allocation table and its plain and strict sets, MemInit, and the
// helpers that release through the table.
//
// Owns MemOps and the choice of set.  The tracking set lives in track.cpp;
// this file only installs it.  Every way out of the program goes through
// PlatExit so that a running terminal is restored first.
#include "lib/Mem1/mem1.h"

#include <cstdlib>
#include <cstring>

#include "lib/Mem1/memint.h"
#include "platform/platform.h"

// ---- plain set: the system allocator and nothing more --------------------

static void* PlainAlloc(size_t size, const char*, unsigned) { return std::malloc(size); }
static void* PlainRealloc(void* block, size_t size, const char*, unsigned) {
    return std::realloc(block, size);
}
static char* PlainStrDup(const char* str, const char*, unsigned) {
    if (!str) return nullptr;
    size_t n = std::strlen(str) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (p) std::memcpy(p, str, n);
    return p;
}
static void PlainFree(void* block, const char*, unsigned) { std::free(block); }
static void PlainExit(int code, const char*, unsigned) { PlatExit(code); }
static void NoCheckAll(const char*, unsigned) {}
static void NoCheckPtr(void*, const char*, unsigned) {}
static void NoReport(const char*, unsigned) {}

static constexpr MemTable kPlainSet = {PlainAlloc, PlainRealloc, PlainStrDup, PlainFree,
                                       PlainExit,  NoCheckAll,   NoCheckPtr,  NoReport};

MemTable MemOps = kPlainSet;

// ---- strict set: a failed allocation ends the program --------------------

static void* StrictAlloc(size_t size, const char* module, unsigned line) {
    if (size == 0) return nullptr;
    void* p = std::malloc(size);
    if (!p) {
        std::fprintf(MemStream(), "Could not alloc %zu bytes\nSource file %s, line %u", size,
                     MemModName(module), line);
        MemFail();
    }
    return p;
}

static void* StrictRealloc(void* block, size_t size, const char* module, unsigned line) {
    // A zero size would let the system release the block and answer null,
    // which is no failure; keep a one-byte block instead.
    void* p = std::realloc(block, size ? size : 1);
    if (!p) {
        std::fprintf(MemStream(), "Could not realloc %zu bytes\nSource file %s, line %u", size,
                     MemModName(module), line);
        MemFail();
    }
    return p;
}

static char* StrictStrDup(const char* str, const char* module, unsigned line) {
    if (!str) return nullptr;
    size_t n = std::strlen(str) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (!p) {
        std::fprintf(MemStream(), "Could not strdup %zu bytes\n Source file %s, line %u", n,
                     MemModName(module), line);
        MemFail();
    }
    std::memcpy(p, str, n);
    return p;
}

static void StrictFree(void* block, const char*, unsigned) {
    if (block) std::free(block);
}

static constexpr MemTable kStrictSet = {StrictAlloc, StrictRealloc, StrictStrDup, StrictFree,
                                        PlainExit,   NoCheckAll,    NoCheckPtr,   NoReport};

// ---- shared state ---------------------------------------------------------

MemOptions MemOpt;
static FILE* g_stream = nullptr;   // null means standard error

FILE* MemStream() { return g_stream ? g_stream : stderr; }
void MemSetStream(FILE* stream) { g_stream = stream; }

const char* MemModName(const char* module) { return module ? module : "(null)"; }

void MemFail() {
    std::fflush(MemStream());
    PlatExit(1);
}

void MemInit(uint16_t flags) {
    if (flags & MEM_TRACK)
        MemOps = MemTrackSet();
    else if (flags & MEM_STRICT)
        MemOps = kStrictSet;
    else
        MemOps = kPlainSet;
    MemOpt.checkEach = (flags & MEM_CHECK_EACH) != 0;
    MemOpt.log = (flags & MEM_LOG) != 0;
    MemOpt.fillFreed = (flags & MEM_FILL_FREED) != 0;
    MemOpt.pad = (flags & MEM_PAD) != 0;
    MemOpt.reportAtExit = (flags & MEM_REPORT_AT_EXIT) != 0;
    MemOpt.freeNullOk = (flags & MEM_FREE_NULL_OK) != 0;
}

void MemExit(int code, const char* module, unsigned line) {
    MemOps.pfnExit(code, module, line);
    // An exit entry must not return; end the program should one do so.
    PlatExit(code);
}

void* MemFreeData(void* block) {
    if (block) MemFree(block, "Mem1", __LINE__);
    return nullptr;
}

void* MemFreeList(void** array, unsigned count) {
    if (!array) return nullptr;
    for (unsigned i = count; i-- > 0;) array[i] = MemFreeData(array[i]);
    MemFreeData(array);
    return nullptr;
}
