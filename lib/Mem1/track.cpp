// The tracking set: every block is listed with its module, line, kind and
// size and framed by guard bytes that are verified on demand; a report shows
// what is still allocated.
//
// Owns the record list and the counters.  Records and blocks come from the
// system allocator directly, never through the table.  Sizes are kept in 16
// bits, so a request that cannot hold its size, tail guard and pad in 16
// bits is refused like a failed allocation.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/Mem1/memint.h"
#include "platform/platform.h"

namespace {

// TrackReport names the first two kinds explicitly and prints any other value as strdup, so a new
// kind needs its own case there.
enum : uint16_t { KindAlloc = 1, KindRealloc = 2, KindStrDup = 3 };

constexpr unsigned char kRecordGuard[4] = {0x21, 0x4D, 0x65, 0x4D};   // ! M e M
constexpr unsigned char kTailGuard[4] = {0x21, 0x4D, 0x45, 0x4D};     // ! M E M
constexpr size_t kGuardSize = 4;
// The pad lies behind the tail guard, and its bytes are neither filled nor checked.
constexpr size_t kPadSize = 256;
constexpr size_t kMaxTracked = 0xFFFF;

// A record owns two further allocations, its copy of the module name and the block. ReleaseRecord
// frees all three together.
struct MemRecord {
    MemRecord* next;   // next older record
    MemRecord* prev;   // next newer record
    char* module;
    uint16_t kind;
    unsigned line;
    // The size the caller asked for, without guard and pad, so block + size is where the tail
    // guard starts.
    uint16_t size;
    unsigned char guard[4];
    unsigned char* block;
};

MemRecord* g_head = nullptr;   // newest record

// TrackStrDup counts here too, so the report's malloc total includes duplicated strings.
uint32_t g_totalAllocs = 0;
uint32_t g_totalReallocs = 0;
// Counts successful TrackFree calls on real blocks; the old block that a realloc releases is not
// included.
uint32_t g_totalFrees = 0;
// Goes up with each new record and down with each released one, so between calls it equals the
// length of the list.
uint32_t g_unfreed = 0;
uint32_t g_largest = 0;

unsigned long long Addr(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

[[noreturn]] void Misuse(const char* module, unsigned line, const char* what) {
    std::fprintf(MemStream(), "Mem Err (%s,%u): %s", MemModName(module), line, what);
    MemFail();
}

[[noreturn]] void NoRoom(const char* module, unsigned line, size_t size) {
    std::fprintf(MemStream(), "Mem Err (%s,%u): Unable to allocate %zu bytes", MemModName(module),
                 line, size);
    MemFail();
}

void NoteLargest(size_t size) {
    if (size > g_largest) g_largest = static_cast<uint32_t>(size);
}

// Builds the record and its block and links it as the newest. It never returns null, since each
// failure ends in NoRoom, so callers use the result unchecked. Counters and logging are left to
// them.
MemRecord* CreateRecord(size_t size, uint16_t kind, const char* module, unsigned line) {
    size_t extra = kGuardSize + (MemOpt.pad ? kPadSize : 0);
    // Without the pad the limit is 65535 - 4 = 65531 bytes, with it 65535 - 260 = 65275. Comparing
    // against the reduced limit, rather than adding extra to size, keeps a huge size from wrapping
    // around.
    if (size > kMaxTracked - extra) NoRoom(module, line, size);

    auto* rec = static_cast<MemRecord*>(std::malloc(sizeof(MemRecord)));
    if (!rec) NoRoom("internal", 0, sizeof(MemRecord));
    rec->next = g_head;
    rec->prev = nullptr;
    if (g_head) g_head->prev = rec;
    g_head = rec;
    rec->module = nullptr;
    rec->block = nullptr;
    rec->kind = kind;
    rec->line = line;
    rec->size = static_cast<uint16_t>(size);
    std::memcpy(rec->guard, kRecordGuard, sizeof rec->guard);

    const char* name = MemModName(module);
    size_t nameLen = std::strlen(name) + 1;
    rec->module = static_cast<char*>(std::malloc(nameLen));
    if (!rec->module) NoRoom("internal", 0, nameLen);
    // The name is copied, so the report does not depend on how long the caller's string lives.
    std::memcpy(rec->module, name, nameLen);

    rec->block = static_cast<unsigned char*>(std::malloc(size + extra));
    if (!rec->block) NoRoom(module, line, size);
    // New memory gets a fixed pattern, so code that reads it before writing sees 0xAA bytes
    // instead of chance contents. A zero size fills nothing and still yields a non-null block that
    // holds just the guard.
    std::memset(rec->block, 0xAA, size);
    std::memcpy(rec->block + size, kTailGuard, kGuardSize);
    return rec;
}

// Matches only the exact start address of a block, so a pointer into its middle is not found. The
// search is linear from the newest record.
MemRecord* FindRecord(const void* block) {
    for (MemRecord* r = g_head; r; r = r->next)
        if (r->block == block) return r;
    return nullptr;
}

// Unlinks the record, then frees it. A caller that still needs the module, line or size, as the
// log lines do, must read them first.
void ReleaseRecord(MemRecord* rec) {
    if (rec->prev)
        rec->prev->next = rec->next;
    else
        g_head = rec->next;
    if (rec->next) rec->next->prev = rec->prev;
    if (MemOpt.fillFreed) std::memset(rec->block, 0xBB, rec->size);
    std::free(rec->block);
    std::free(rec->module);
    std::free(rec);
}

// The message names the place that allocated the block first, then the place where the damage was
// noticed. Damage ends the program, so returning means both guards matched.
void VerifyRecord(const MemRecord* rec, const char* module, unsigned line) {
    const char* what = nullptr;
    if (std::memcmp(rec->guard, kRecordGuard, sizeof rec->guard) != 0)
        what = "Pointer Underrun";
    else if (std::memcmp(rec->block + rec->size, kTailGuard, kGuardSize) != 0)
        what = "Pointer Overrun";
    if (!what) return;
    std::fprintf(MemStream(), "Mem Err (%s,%u): %s\n", rec->module, rec->line, what);
    std::fprintf(MemStream(), "   Discovered at (%s,%u)", MemModName(module), line);
    MemFail();
}

void VerifyAll(const char* module, unsigned line) {
    for (MemRecord* r = g_head; r; r = r->next) VerifyRecord(r, module, line);
}

void VerifyOne(void* block, const char* module, unsigned line) {
    MemRecord* rec = FindRecord(block);
    if (!rec) Misuse(module, line, "pointer not in allocaton table");
    VerifyRecord(rec, module, line);
}

void* TrackAlloc(size_t size, const char* module, unsigned line) {
    MemRecord* rec = CreateRecord(size, KindAlloc, module, line);
    ++g_totalAllocs;
    ++g_unfreed;
    NoteLargest(size);
    if (MemOpt.log)
        std::fprintf(MemStream(), "%llx %zu %s %u", Addr(rec->block), size, MemModName(module),
                     line);
    if (MemOpt.checkEach) VerifyAll(module, line);
    return rec->block;
}

void* TrackRealloc(void* block, size_t size, const char* module, unsigned line) {
    // The new block is made before the old one is looked up, because both must exist for the copy.
    // The block therefore always moves, even when it shrinks, and a null block simply acts as an
    // allocation counted as a realloc.
    MemRecord* rec = CreateRecord(size, KindRealloc, module, line);
    ++g_totalReallocs;
    ++g_unfreed;
    NoteLargest(size);
    if (!block) {
        if (MemOpt.log)
            std::fprintf(MemStream(), "REALLOC: Ptr:%4.4llx  Len:%4zu (alloc)(%s,%u).\n",
                         Addr(rec->block), size, MemModName(module), line);
    } else {
        MemRecord* old = FindRecord(block);
        if (!old) Misuse(module, line, "pointer not in allocaton table");
        // Copies the smaller of the two sizes. Growing from 40 to 100 bytes copies 40 and leaves
        // the other 60 as 0xAA; shrinking from 100 to 40 copies 40.
        size_t keep = old->size < size ? old->size : size;
        std::memcpy(rec->block, old->block, keep);
        if (MemOpt.log)
            std::fprintf(MemStream(), "REALLOC: Ptr:%4.4llx->%4.4llx  Len:%4u->%4zu (%s,%u).\n",
                         Addr(old->block), Addr(rec->block), static_cast<unsigned>(old->size), size,
                         MemModName(module), line);
        ReleaseRecord(old);
        // Cancels the increment above, as one block has replaced another.
        --g_unfreed;
    }
    if (MemOpt.checkEach) VerifyAll(module, line);
    return rec->block;
}

char* TrackStrDup(const char* str, const char* module, unsigned line) {
    if (!str) Misuse(module, line, "Cannot strdup a null ptr");
    size_t n = std::strlen(str) + 1;
    MemRecord* rec = CreateRecord(n, KindStrDup, module, line);
    ++g_totalAllocs;
    ++g_unfreed;
    NoteLargest(n);
    std::memcpy(rec->block, str, n);
    if (MemOpt.log)
        std::fprintf(MemStream(), " STRDUP: Ptr:%4.4llx  Len:%4zu  (%s,%u).\n", Addr(rec->block), n,
                     MemModName(module), line);
    if (MemOpt.checkEach) VerifyAll(module, line);
    return reinterpret_cast<char*>(rec->block);
}

void TrackFree(void* block, const char* module, unsigned line) {
    if (!block) {
        if (!MemOpt.freeNullOk) Misuse(module, line, "Attempt to free a null ptr.");
        if (MemOpt.log)
            std::fprintf(MemStream(), "   FREE: Ptr:NULL  Len:0     (%s,%u).\n", MemModName(module),
                         line);
        return;
    }
    MemRecord* rec = FindRecord(block);
    if (!rec) Misuse(module, line, "pointer not in allocaton table");
    if (MemOpt.log)
        std::fprintf(MemStream(), "   FREE: Ptr:%4.4llx  Len:%4u  (%s,%u) from (%s,%u).\n",
                     Addr(rec->block), static_cast<unsigned>(rec->size), MemModName(module), line,
                     rec->module, rec->line);
    ReleaseRecord(rec);
    ++g_totalFrees;
    --g_unfreed;
    // Runs after the release, so the walk covers just the blocks that remain.
    if (MemOpt.checkEach) VerifyAll(module, line);
}

void TrackReport(const char* module, unsigned line) {
    static const char kRule[] =
        " ==============================|======================================\n";
    FILE* out = MemStream();
    std::fputs("          ======== MEMORY STILL ALLOCATED ========\n", out);
    std::fputs("\n", out);
    std::fputs(" FILE                     LINE | MODE    SIZE  PTR  DATA\n", out);
    std::fputs(kRule, out);
    unsigned long sum = 0;
    for (MemRecord* r = g_head; r; r = r->next) {
        // Checked before its row is printed, so a damaged block ends the report and the program at
        // this point.
        VerifyRecord(r, module, line);
        const char* kind = r->kind == KindAlloc     ? "malloc"
                           : r->kind == KindRealloc ? "realloc"
                                                    : "strdup";
        std::fprintf(out, " %-24s %4u | %-7s %5u %4.4llx [", r->module, r->line, kind,
                     static_cast<unsigned>(r->size), Addr(r->block));
        // Shows at most the first 16 bytes; a 5-byte block shows 5.
        unsigned shown = r->size < 16 ? r->size : 16;
        for (unsigned i = 0; i < shown; ++i) {
            unsigned char c = r->block[i];
            std::fputc(c >= 0x20 && c <= 0x7F ? c : '.', out);
        }
        std::fputs("]\n", out);
        sum += r->size;
    }
    std::fputs(kRule, out);
    std::fprintf(out, "  Total mallocs :%6lu    Largest Block :%6lu\n",
                 static_cast<unsigned long>(g_totalAllocs), static_cast<unsigned long>(g_largest));
    std::fprintf(out, "  Total reallocs:%6lu    Unfreed Blocks:%6lu\n",
                 static_cast<unsigned long>(g_totalReallocs), static_cast<unsigned long>(g_unfreed));
    std::fprintf(out, "  Total Frees   :%6lu    Unfreed Memory:%6lu\n",
                 static_cast<unsigned long>(g_totalFrees), sum);
}

// Both branches verify every block, so damage found here ends the program with code 1 instead of
// the given code.
void TrackExit(int code, const char* module, unsigned line) {
    if (MemOpt.reportAtExit)
        TrackReport(module, line);
    else
        VerifyAll(module, line);
    std::fflush(MemStream());
    PlatExit(code);
}

}  // namespace

MemTable MemTrackSet() {
    // The order must follow the fields of MemTable, as the entries are matched by position.
    return {TrackAlloc, TrackRealloc, TrackStrDup, TrackFree,
            TrackExit,  VerifyAll,    VerifyOne,   TrackReport};
}

// Walks the tracking list directly, whichever set is installed; with an empty list it does
// nothing.
void MemTestAll() { VerifyAll("CVP Test", 0); }
// A pointer that is not in the list, null included, ends the program.
void MemTestPtr(void* block) { VerifyOne(block, "CVP Test", 0); }
