// What the commands of batch/ share: reading a save with the reason of a
// refusal, the values a field allows, and their messages and output.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/batchint.h"
#include "savegame/savefile.h"

namespace {


}  // namespace

// The stored values an enumeration allows: its choices times the divisor,
// and up to the range; the owner's last choice ("Nobody") is stored as the
// top of its range.
bool EnumValueAllowed(const FieldDef& f, uint32_t v) {
    const uint16_t n = FieldChoiceCount(f);
    const uint32_t div = f.uDivisor ? f.uDivisor : 1;
    const bool lastIsTop = f.uMax >= 16 * div;
    if (lastIsTop) return v == f.uMax || v / div + 1 < n;
    return v / div < n;
}

uint32_t FieldAllowedBelow(const FieldDef& f) {
    // Capped at the top of 32 bits: every value below it is still allowed.
    const uint64_t pastRange = f.uMax < UINT32_MAX ? uint64_t{f.uMax} + 1 : UINT32_MAX;
    if (!f.ppszNames) return uint32_t(pastRange);
    // As EnumValueAllowed: the choices are the values below their count
    // times the divisor, the last one left out where it is the top.
    const uint64_t n = FieldChoiceCount(f);
    const uint64_t div = f.uDivisor ? f.uDivisor : 1;
    const bool lastIsTop = f.uMax >= 16 * div;
    const uint64_t choices = lastIsTop ? (n > 0 ? (n - 1) * div : 0) : n * div;
    return uint32_t(choices < pastRange ? choices : pastRange);
}

bool BatchReadImage(const std::string& name, uint16_t releaseOption, SaveGame* game, std::string* error) {
    int err = 0;
    const std::string notSave = name + " is not a Korvane save file";
    switch (LoadSaveFile(name, releaseOption, SystemSaveIo(), game, &err)) {
    case FileOk: break;
    case FileOpenFailed: *error = "cannot open " + name + ": " + std::strerror(err); return false;
    case FileIsDirectory: *error = name + " is a directory, not a save file"; return false;
    case FileNotRegular: *error = name + " is a device or pipe, not a save file"; return false;
    case FileTooLong: *error = notSave + " (too long)"; return false;
    case FileTooShort: *error = notSave + " (too short)"; return false;
    case FileShortPlanet: *error = notSave + " (cut off inside its planets)"; return false;
    default: *error = "cannot read " + name + (err ? std::string(": ") + std::strerror(err) : ""); return false;
    }
    // Detected without an option, the count must be a galaxy size; the
    // options read any count, as the editor does.
    const size_t at = game->uLayout == LayoutNew ? FileCountNew : FileCountOld;
    const uint16_t claimed = at + 2 <= game->bytes.size()
                                 ? uint16_t(game->bytes[at] | game->bytes[at + 1] << 8)
                                 : 0;
    if (game->planets.empty()) {
        *error = notSave + " (it holds no planets)";
        return false;
    }
    if (releaseOption == 0 && !IsGalaxySize(claimed)) {
        *error = notSave + " (its planet count " + std::to_string(claimed) +
                 " is none of 24, 48, 70, 108; /old or /new read it anyway)";
        return false;
    }
    return true;
}

int BatchFail(const std::string& message, int status) {
    std::fprintf(stderr, "quib: %s\n", message.c_str());
    std::fflush(stderr);
    return status;
}

bool BatchWrite(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
           !std::ferror(stdout);
}
