// Feeds arbitrary command lines to the argument parser.  The input is split
// on NUL bytes into an argument vector.  An input that starts with 0x01
// carries its own option string as the first piece; otherwise the
// program's own option table is used.  Every query the program makes
// follows the parse.
//
// Each build releases the tables of the one before, so the parser's memory
// stays that of one input; the fuzzer's leak check sees anything lost.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/Arg0/arg0.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    std::string optionString = "*^debug ? *^help *^lines% *^new *^old";
    size_t first = 0;
    if (size > 0 && data[0] == 1) {
        optionString = pieces[0].substr(1);
        first = 1;
    }
    std::vector<char*> argv{const_cast<char*>("quib")};
    for (size_t i = first; i < pieces.size(); ++i) argv.push_back(pieces[i].data());
    argv.push_back(nullptr);

    ArgBuildBlk(optionString.c_str());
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
    return 0;
}
