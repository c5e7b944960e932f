// The allocation table: plain, strict and tracking sets.  Every case that
// switches the set or ends the process runs in its own child.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/Mem1/mem1.h"
#include "tests/support/child.h"

// Failing allocations are part of what is tested; let the sanitizer's
// allocator answer null as the system one does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Gives the address as at least four hex digits with no 0x, the form the expected log and report
// lines are compared in.
std::string Hex(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4.4llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buf;
}

// ---- plain set and the release helpers ----------------------------------

std::vector<void*> g_freed;
// Put in the table in place of the real release. It notes the block and its order without
// releasing it, so the test can pass addresses of stack variables.
void RecordFree(void* block, const char*, unsigned) { g_freed.push_back(block); }

// This case swaps a table entry in the test process itself, not in a child, so the whole table is
// copied first and put back at the end for the tests that follow.
TEST(MemPlain, FreeDataAndFreeListReleaseThroughTheTable) {
    MemTable saved = MemOps;
    MemOps.pfnFree = RecordFree;
    g_freed.clear();

    EXPECT_EQ(MemFreeData(nullptr), nullptr);
    EXPECT_TRUE(g_freed.empty());
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(MemFreeData(&a), nullptr);
    ASSERT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(g_freed[0], &a);

    g_freed.clear();
    void* list[3] = {&a, &b, &c};
    EXPECT_EQ(MemFreeList(list, 3), nullptr);
    // The elements go last to first and the array holding them goes last, since it must still be
    // readable while its elements are released.
    EXPECT_EQ(g_freed, (std::vector<void*>{&c, &b, &a, list}));

    g_freed.clear();
    // A null list with a count of 3 must release nothing: the count alone may not lead to reading
    // elements.
    EXPECT_EQ(MemFreeList(nullptr, 3), nullptr);
    EXPECT_TRUE(g_freed.empty());
    MemOps = saved;
}

// No MemInit is called, so this covers the table as the program starts with it. Status 7 can only
// come from MemExit; had it returned, the child would report kChildReturned.
TEST(MemPlain, ChecksAndReportSayNothingAndExitEndsWithTheCode) {
    ChildResult r = RunInChild([] {
        char* s = MemStrDup("hello", "Scr1", 1);
        void* p = MemAlloc(8, "Scr1", 2);
        p = MemRealloc(p, 64, "Scr1", 3);
        MemCheckAll("Scr1", 4);
        MemCheckPtr(p, "Scr1", 5);
        MemReport("Scr1", 6);
        MemTestAll();
        // Checks inside a child print instead of using EXPECT, because the parent sees only the
        // exit status and the captured text. Here any output fails the empty comparison below.
        if (std::strcmp(s, "hello") != 0) std::printf("bad copy");
        MemFree(s, "Scr1", 7);
        MemFree(p, "Scr1", 8);
        MemExit(7, "Scr1", 9);
    });
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// The plain set finds no listed block even for a pointer it has just handed out, so the test ends
// the process with 1. MemTestPtr takes no module or line, hence the fixed "CVP Test,0" in the
// message.
TEST(MemPlain, TestPtrReportsAnyBlockAsNotListed) {
    ChildResult r = RunInChild([] {
        // Kept where the leak check at the exit finds it.
        static void* volatile p;
        p = MemAlloc(8, "Scr1", 2);
        MemTestPtr(p);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Mem Err (CVP Test,0): pointer not in allocaton table");
}

// ---- strict set -----------------------------------------------------------

TEST(MemStrict, ZeroSizeAndNullStringGiveNullSilently) {
    ChildResult r = RunInChild([] {
        MemInit(MEM_STRICT);
        if (MemAlloc(0, "Kbd0", 1) != nullptr) std::printf("alloc 0 not null\n");
        if (MemStrDup(nullptr, "Kbd0", 2) != nullptr) std::printf("strdup null not null\n");
        MemFree(nullptr, "Kbd0", 3);
        // Shrinking to nothing is no failure.
        void* p = MemAlloc(10, "Kbd0", 4);
        p = MemRealloc(p, 0, "Kbd0", 5);
        // After a resize to 0 the pointer may be null, which the strict free accepts as shown
        // above.
        MemFree(p, "Kbd0", 6);
    });
    EXPECT_EQ(r.status, kChildReturned);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(MemStrict, FailedAllocationEndsWithModuleAndLine) {
    struct Case {
        std::function<void()> body;
        std::string message;
    };
    // Half the range of size_t is more than the allocator can give, so the failure is certain
    // without using up memory. The expected text is built from the same value, so it holds for
    // either width of size_t.
    const size_t huge = SIZE_MAX / 2;
    const std::string n = std::to_string(huge);
    const Case cases[] = {
        {[=] { MemAlloc(huge, "Scr6", 120); },
         "Could not alloc " + n + " bytes\nSource file Scr6, line 120"},
        {[=] {
             static void* volatile kept;   // a failed realloc keeps the block
             kept = MemAlloc(4, "Scr6", 1);
             // The message must name the place of the failing resize (Kbd1, 77), not the place
             // where the block was first allocated (Scr6, 1).
             MemRealloc(kept, huge, "Kbd1", 77);
         },
         "Could not realloc " + n + " bytes\nSource file Kbd1, line 77"},
    };
    for (const Case& c : cases) {
        ChildResult r = RunInChild([&] {
            MemInit(MEM_STRICT);
            c.body();
        });
        EXPECT_EQ(r.status, 1);
        // A sanitizer's allocator may warn first; the message ends the output.
        ASSERT_GE(r.err.size(), c.message.size()) << r.err;
        // Only the tail is compared. The size assertion before it keeps the unsigned subtraction
        // from wrapping when the output is shorter than the message.
        EXPECT_EQ(r.err.substr(r.err.size() - c.message.size()), c.message);
    }
}

// ---- tracking set ---------------------------------------------------------

TEST(MemTrack, ReallocKeepsContentsFillsTheRestAndMoves) {
    ChildResult r = RunInChild([] {
        MemInit(MEM_TRACK);
        auto* p = static_cast<unsigned char*>(MemAlloc(4, "Arg0", 10));
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(i + 1);
        auto* q = static_cast<unsigned char*>(MemRealloc(p, 8, "Arg0", 11));
        const unsigned char want[8] = {1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA};
        // A tracked resize must give a new address even where the block could grow in place; the
        // last step relies on it to show that the old pointer has left the list.
        if (q == p) std::printf("did not move\n");
        if (std::memcmp(q, want, 8) != 0) std::printf("wrong contents\n");
        MemTestPtr(q);
        std::printf("ok\n");
        // The next call ends the process, so the text is flushed first. Its arrival also shows
        // that the earlier MemTestPtr(q) accepted the new block.
        std::fflush(stdout);
        MemTestPtr(p);   // the old block is no longer listed
    });
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Mem Err (CVP Test,0): pointer not in allocaton table");
}

TEST(MemTrack, MisuseAndCorruptionEndWithExactMessages) {
    struct Case {
        uint16_t flags;
        std::function<void()> body;
        const char* message;
    };
    // Static, so the lambdas can use its address without capturing it. It is a valid address that
    // the table never handed out.
    static int notABlock;
    const Case cases[] = {
        {MEM_TRACK,
         [] {
             auto* p = static_cast<char*>(MemAlloc(6, "Kbd1", 10));
             // Six bytes were asked for, so index 6 is the first byte past the block, where the
             // tail guard lies. The message gives the place of the allocation first, then the
             // place of the call that noticed the damage.
             p[6] = 'x';
             MemCheckAll("Scr1", 99);
         },
         "Mem Err (Kbd1,10): Pointer Overrun\n   Discovered at (Scr1,99)"},
        {MEM_TRACK,
         [] {
             auto* p = static_cast<char*>(MemAlloc(6, "Kbd1", 10));
             p[6] = 'x';
             MemCheckPtr(p, "Scr6", 5);
         },
         "Mem Err (Kbd1,10): Pointer Overrun\n   Discovered at (Scr6,5)"},
        // Checking after every operation finds it at the next allocation.
        {MEM_TRACK | MEM_CHECK_EACH,
         [] {
             // The copy of "abc" takes 4 bytes with its terminator, so index 4 is the first guard
             // byte.
             auto* p = static_cast<char*>(MemStrDup("abc", "Kbd0", 3));
             p[4] = 'x';
             MemAlloc(1, "Scr1", 44);
         },
         "Mem Err (Kbd0,3): Pointer Overrun\n   Discovered at (Scr1,44)"},
        {MEM_TRACK, [] { MemFree(&notABlock, "Arg0", 5); },
         "Mem Err (Arg0,5): pointer not in allocaton table"},
        {MEM_TRACK, [] { MemRealloc(&notABlock, 4, "Arg0", 6); },
         "Mem Err (Arg0,6): pointer not in allocaton table"},
        {MEM_TRACK, [] { MemFree(nullptr, "Scr6", 3); },
         "Mem Err (Scr6,3): Attempt to free a null ptr."},
        {MEM_TRACK, [] { MemStrDup(nullptr, "Scr6", 4); },
         "Mem Err (Scr6,4): Cannot strdup a null ptr"},
        // Sizes are kept in 16 bits, with room for the tail guard and pad.
        {MEM_TRACK, [] { MemAlloc(65532, "Scr1", 1); },
         "Mem Err (Scr1,1): Unable to allocate 65532 bytes"},
        {MEM_TRACK | MEM_PAD, [] { MemAlloc(65276, "Scr1", 2); },
         "Mem Err (Scr1,2): Unable to allocate 65276 bytes"},
        {MEM_TRACK, [] { MemRealloc(nullptr, 1000000, "Kbd0", 3); },
         "Mem Err (Kbd0,3): Unable to allocate 1000000 bytes"},
    };
    for (const Case& c : cases) {
        ChildResult r = RunInChild([&] {
            MemInit(c.flags);
            c.body();
        });
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }
}

// The other side of the limits refused above. 65531 + 4 = 65535 is the most 16 bits hold, and with
// MEM_PAD the room needed grows by 256, so 65275 is the largest size.
TEST(MemTrack, LargestSizesThatFitAreAccepted) {
    ChildResult r = RunInChild([] {
        MemInit(MEM_TRACK);
        MemFree(MemAlloc(65531, "Scr1", 1), "Scr1", 2);
        // The first block is already freed here, so no block made without the pad is handled under
        // the padded setting.
        MemInit(MEM_TRACK | MEM_PAD);
        auto* p = static_cast<unsigned char*>(MemAlloc(65275, "Scr1", 3));
        // The last byte that belongs to the caller, 65275 - 1; writing it must not count as an
        // overrun.
        p[65274] = 1;
        MemCheckAll("Scr1", 4);
        MemFree(p, "Scr1", 5);
    });
    EXPECT_EQ(r.status, kChildReturned);
    EXPECT_EQ(r.err, "");
}

TEST(MemTrack, FreeOfNullIsAllowedWhenAsked) {
    ChildResult quiet = RunInChild([] {
        MemInit(MEM_TRACK | MEM_FREE_NULL_OK);
        MemFree(nullptr, "Scr6", 3);
    });
    EXPECT_EQ(quiet.status, kChildReturned);
    EXPECT_EQ(quiet.err, "");
    // With MEM_LOG the permitted null free still leaves a line, and it goes to standard error
    // because no stream was set.
    ChildResult logged = RunInChild([] {
        MemInit(MEM_TRACK | MEM_FREE_NULL_OK | MEM_LOG);
        MemFree(nullptr, "Scr6", 3);
    });
    EXPECT_EQ(logged.status, kChildReturned);
    EXPECT_EQ(logged.err, "   FREE: Ptr:NULL  Len:0     (Scr6,3).\n");
}

TEST(MemTrack, LogLinesForEveryOperation) {
    ChildResult r = RunInChild([] {
        char* log = nullptr;
        size_t len = 0;
        // The buffer and length behind this stream are only up to date after a flush, which is why
        // the stream is flushed before they are read.
        FILE* f = open_memstream(&log, &len);
        MemSetStream(f);
        MemInit(MEM_TRACK | MEM_LOG);
        void* a = MemAlloc(5, "Kbd0", 1);
        void* b = MemRealloc(nullptr, 7, "Kbd1", 2);
        void* c = MemRealloc(b, 9, "Kbd1", 3);
        char* d = MemStrDup("xyz", "Scr1", 4);
        MemFree(a, "Scr6", 5);
        std::fflush(f);
        std::string want;
        char line[200];
        // The entry for a plain allocation has neither a label nor a line end, so the first
        // REALLOC text follows directly after its line number.
        std::snprintf(line, sizeof line, "%llx 5 Kbd0 1",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a)));
        want += line;
        // A resize of null is logged as a REALLOC marked "(alloc)", with a single address and
        // length because there is no old block.
        want += "REALLOC: Ptr:" + Hex(b) + "  Len:   7 (alloc)(Kbd1,2).\n";
        want += "REALLOC: Ptr:" + Hex(b) + "->" + Hex(c) + "  Len:   7->   9 (Kbd1,3).\n";
        want += " STRDUP: Ptr:" + Hex(d) + "  Len:   4  (Scr1,4).\n";
        want += "   FREE: Ptr:" + Hex(a) + "  Len:   5  (Scr6,5) from (Kbd0,1).\n";
        std::string got(log, len);
        // On a mismatch both texts are printed, so the parent's failure message shows what was
        // logged and what was expected.
        std::printf("%s", got == want ? "same" : (got + "\n---\n" + want).c_str());
    });
    EXPECT_EQ(r.status, kChildReturned);
    EXPECT_EQ(r.out, "same");
}

TEST(MemTrack, ReportListsNewestFirstWithCounters) {
    ChildResult r = RunInChild([] {
        MemInit(MEM_TRACK);
        char* two = MemStrDup("ab", "Kbd0", 12);
        void* empty = MemAlloc(0, "Scr1", 34);
        auto* grown = static_cast<char*>(MemRealloc(nullptr, 20, "Arg0", 56));
        // Twelve of the 20 bytes are set, one of them unprintable. The report shows at most 16
        // bytes with a dot for each unprintable one: ten digits, a dot, z and four more dots.
        std::memcpy(grown, "0123456789\x01z", 12);
        char* forty = MemStrDup(std::string(40, 'q').c_str(), "Scr6", 7);
        MemFree(forty, "Scr6", 8);
        // The parent cannot know the child's addresses, so they are sent over standard output, in
        // the order the report lists the blocks, while the report itself goes to standard error.
        std::printf("%s\n%s\n%s\n", Hex(grown).c_str(), Hex(empty).c_str(), Hex(two).c_str());
        std::fflush(stdout);
        MemReport("Mem1", 1);
    });
    ASSERT_EQ(r.status, kChildReturned);
    std::istringstream addrs(r.out);
    std::string grown, empty, two;
    addrs >> grown >> empty >> two;
    char buf[120];
    std::string want = "          ======== MEMORY STILL ALLOCATED ========\n\n";
    want += " FILE                     LINE | MODE    SIZE  PTR  DATA\n";
    const std::string rule =
        " ==============================|======================================\n";
    want += rule;
    std::snprintf(buf, sizeof buf, " %-24s %4u | %-7s %5u %s [", "Arg0", 56u, "realloc", 20u,
                  grown.c_str());
    want += std::string(buf) + "0123456789.z....]\n";
    std::snprintf(buf, sizeof buf, " %-24s %4u | %-7s %5u %s [", "Scr1", 34u, "malloc", 0u,
                  empty.c_str());
    want += std::string(buf) + "]\n";
    std::snprintf(buf, sizeof buf, " %-24s %4u | %-7s %5u %s [", "Kbd0", 12u, "strdup", 3u,
                  two.c_str());
    want += std::string(buf) + "ab.]\n";
    want += rule;
    // The strdup calls count as mallocs (two of them plus one MemAlloc), and the resize of null
    // counts only as a realloc. The largest block is the 40 letters plus terminator, remembered
    // after its free. Unfreed memory is 20 + 0 + 3 = 23, the requested sizes without guards.
    want += "  Total mallocs :     3    Largest Block :    41\n";
    want += "  Total reallocs:     1    Unfreed Blocks:     3\n";
    want += "  Total Frees   :     1    Unfreed Memory:    23\n";
    EXPECT_EQ(r.err, want);
}

TEST(MemTrack, ExitReportsOrVerifiesThenEndsWithTheCode) {
    ChildResult report = RunInChild([] {
        MemInit(MEM_TRACK | MEM_REPORT_AT_EXIT);
        MemAlloc(3, "Kbd1", 9);
        MemExit(5, "Mem1", 2);
    });
    EXPECT_EQ(report.status, 5);
    EXPECT_NE(report.err.find("MEMORY STILL ALLOCATED"), std::string::npos);
    EXPECT_NE(report.err.find(" Kbd1                        9 | malloc      3 "), std::string::npos);

    ChildResult verify = RunInChild([] {
        MemInit(MEM_TRACK);
        auto* p = static_cast<char*>(MemAlloc(3, "Kbd1", 9));
        // Index 3 is the first guard byte of a 3-byte block, and even a zero there must be
        // noticed. The check at exit then ends with 1 instead of the requested 5.
        p[3] = 0;
        MemExit(5, "Mem1", 2);
    });
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.err, "Mem Err (Kbd1,9): Pointer Overrun\n   Discovered at (Mem1,2)");
}

// The strict set answers null for size 0, so a block from MemAlloc(0) shows that tracking is in
// force. It is freed before MemInit(0), so it does not pass from one set to another.
TEST(MemInitSets, TrackingWinsOverStrictAndPlainComesBack) {
    ChildResult r = RunInChild([] {
        MemInit(MEM_STRICT | MEM_TRACK);
        void* p = MemAlloc(0, "Scr1", 1);   // tracked: a block holding only its guard
        if (!p) std::printf("no block\n");
        MemFree(p, "Scr1", 2);
        MemInit(0);
        MemReport("Scr1", 3);   // plain: nothing
    });
    EXPECT_EQ(r.status, kChildReturned);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

}  // namespace
