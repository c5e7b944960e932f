// Feeds arbitrary command lines to the argument parser.  The input is split
// on NUL bytes into an argument vector.  An input that starts with 0x01
// carries its own specification string as the first piece; otherwise the
// program's own option table is used.  Every query the program makes
// follows the parse.
//
// The parser never releases its tables, so the allocation table is pointed
// at an arena that is emptied after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/Arg0/arg0.h"
#include "lib/Mem1/mem1.h"

namespace {

std::vector<void*> g_arena;

void* ArenaAlloc(size_t size, const char*, unsigned) {
    void* p = std::malloc(size ? size : 1);
    if (p) g_arena.push_back(p);
    return p;
}
void* ArenaRealloc(void* block, size_t size, const char*, unsigned) {
    void* p = std::realloc(block, size ? size : 1);
    if (!p) return nullptr;
    for (void*& q : g_arena)
        if (q == block) {
            q = p;
            return p;
        }
    g_arena.push_back(p);
    return p;
}
char* ArenaStrDup(const char* s, const char* m, unsigned l) {
    size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(ArenaAlloc(n, m, l));
    if (p) std::memcpy(p, s, n);
    return p;
}
void ArenaFree(void* block, const char*, unsigned) {
    for (void*& q : g_arena)
        if (q == block) {
            std::free(q);
            q = g_arena.back();
            g_arena.pop_back();
            return;
        }
}
void ArenaExit(int code, const char*, unsigned) { std::abort(); }
void NoCheck(const char*, unsigned) {}
void NoCheckPtr(void*, const char*, unsigned) {}

void EmptyArena() {
    for (void* p : g_arena) std::free(p);
    g_arena.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemOps = {ArenaAlloc, ArenaRealloc, ArenaStrDup, ArenaFree,
              ArenaExit,  NoCheck,      NoCheckPtr,  NoCheck};

    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    std::string spec = "*^debug ? *^help *^lines% *^new *^old";
    size_t first = 0;
    if (size > 0 && data[0] == 1) {
        spec = pieces[0].substr(1);
        first = 1;
    }
    std::vector<char*> argv{const_cast<char*>("quib")};
    for (size_t i = first; i < pieces.size(); ++i) argv.push_back(pieces[i].data());
    argv.push_back(nullptr);

    ArgBuildBlk(spec.c_str());
    if (ArgParseCmdLine(argv.data()) != 0) (void)ArgGetErr();
    static const char* const names[] = {"help", "?", "debug", "old", "new", "lines", "LINES", "zz"};
    for (const char* n : names) {
        int16_t count = ArgIs(n);
        if (count > 0) {
            volatile const char* v = ArgGet(n, 0);
            v = ArgGet(n, -1);
            v = ArgGet(n, count);
            (void)v;
        }
    }
    int16_t frees = ArgIs(nullptr);
    for (int16_t i = -1; i <= frees && i < 4; ++i) (void)ArgGet(nullptr, i);
    if (first == 1 && pieces.size() > 1) {
        // Query the first word of the command line as a name too.
        (void)ArgIs(pieces[1].c_str());
        (void)ArgGet(pieces[1].c_str(), -1);
    }
    (void)ArgGetErr();
    (void)ArgGetErrNum();
    EmptyArena();
    return 0;
}
