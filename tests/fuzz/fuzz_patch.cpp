// Patches from outside through the parser and the checks onto fixture
// images, all in memory: never a file written.  Besides crashes and
// sanitizer reports it checks that a refused patch leaves the image as it
// was and says why, that no message carries a control character, that an
// accepted one keeps the file's length and gives the same bytes when laid
// over again, and that --set and --where arguments hold to the same.
//
// Input: the first byte chooses the save (even: the small 1.2/1.3 sample,
// odd: a genuine 1.0 save) and, with bit 1, --set mode: then each line of
// the rest is an argument ("w " before it: a --where); otherwise the rest is
// the patch.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/patch.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tools/fixture/fixture.h"

namespace {

std::vector<uint8_t> Bytes(const SaveGame& g) {
    std::vector<uint8_t> out;
    CHECK(ImageBytes(g, &out) == WriteOk);
    return out;
}

void CheckMessages(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        for (unsigned char c : e) CHECK(c >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> files[2] = {FixtureBytes(FixtureSampleNew()), FixtureBytes(FixtureGenuineOld())};
    if (size == 0) return 0;
    const std::vector<uint8_t>& file = files[data[0] & 1];
    SaveGame g;
    CHECK(ReadImage(g, file, 0) == ReadOk);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> errors;
    bool ok;
    std::vector<SetArg> sets, wheres;
    if (data[0] & 2) {
        size_t at = 0;
        while (at <= text.size() && sets.size() + wheres.size() < 16) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            const bool where = line.compare(0, 2, "w ") == 0;
            SetArg a;
            if (ParseSetArg(where ? line.substr(2) : line, !where, &a)) (where ? wheres : sets).push_back(a);
            at = end + 1;
        }
        ok = ApplySetArgs(g, sets, wheres, &errors, nullptr);
    } else {
        ok = ApplyPatchText(g, text, "p", &errors);
    }
    CheckMessages(errors);
    const std::vector<uint8_t> after = Bytes(g);
    CHECK(after.size() == file.size());
    if (!ok) {
        CHECK(!errors.empty());
        CHECK(after == file);
        return 0;
    }
    CHECK(errors.empty());
    // Laid over again, an accepted patch changes nothing more (a --set
    // step would: those are left out).  It may be refused the second time:
    // a planet it matched by name may share that name now.
    if (data[0] & 2) return 0;
    std::vector<std::string> again;
    if (ApplyPatchText(g, text, "p", &again)) CHECK(Bytes(g) == after);
    CheckMessages(again);
    return 0;
}
