// The dump: every named field of a save as one "name = value" line, in the
// order of FieldPlaces, then every byte that no line stands for in lines of
// up to 16 bytes (aligned to offsets divisible by 16, so that one changed
// byte changes one line).  Made for git's textconv: two dumps differ in the
// lines of what differs.  Text is shown as code page 437 glyphs, never as
// control codes.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/batch.h"
#include "batch/batchint.h"
#include "savegame/techcat.h"

namespace {

std::string Quoted(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
    return "\"" + FieldText(bytes.data() + at, width) + "\"";
}

std::string LineName(const FieldPlace& p, const std::vector<uint8_t>& bytes) {
    const FieldDef& f = *p.f;
    const std::string race = "race " + std::to_string(p.race) + " ";
    switch (f.area) {
    case AreaPlanet:
        return "planet " + std::to_string(p.index) + " " + Quoted(bytes, size_t{p.index} * PlanetBytes + PlName, 12) +
               " " + FieldWordName(f);
    case AreaRace: return race + FieldWordName(f);
    case AreaRaceTech: return race + TechFieldWord(p.index) + " " + FieldWordName(f);
    case AreaTechList: return race + "technology " + TechFieldWord(p.index);
    case AreaDesign: {
        const FieldDef& name = *FieldOf(FieldDesignName);
        return race + "design " + std::to_string(p.index) + " " +
               Quoted(bytes, FieldOffset(name, p.race, p.index), name.uWidth) + " " + FieldWordName(f);
    }
    case AreaFleet:
        return race + "star " + std::to_string(p.index) + " design " + std::to_string(p.design) + " " +
               FieldWordName(f);
    }
    return "";
}

}  // namespace

std::string DumpText(const SaveGame& game) {
    const std::vector<uint8_t>& b = game.bytes;
    std::string out = "layout = " + std::string(game.uLayout == LayoutNew ? "1.2/1.3" : "1.0") + " (" +
                      std::to_string(game.planets.size()) + " planets, " + std::to_string(b.size()) + " bytes)\n";
    std::vector<bool> shown(b.size(), false);
    for (const FieldPlace& p : FieldPlaces(game.uLayout, game.planets.size(), b.size())) {
        std::string value = ValueText(p, b);
        if (value.empty()) value = "(none)";
        out += LineName(p, b) + " = " + value + "\n";
        // A known set does not give its bytes back (their order, ids of no
        // entry, what lies behind the count): those stay in the hex lines.
        if (p.f->type != TypeKnownSet)
            for (size_t i = 0, n = ValueBytes(p, b); i < n; ++i) shown[p.at + i] = true;
    }
    static const char kHex[] = "0123456789abcdef";
    for (size_t o = 0; o < b.size();) {
        if (shown[o]) {
            ++o;
            continue;
        }
        std::string line = "bytes " + std::to_string(o) + " =";
        do {
            line += ' ';
            line += kHex[b[o] >> 4];
            line += kHex[b[o] & 15];
            ++o;
        } while (o < b.size() && !shown[o] && o % 16 != 0);
        out += line + "\n";
    }
    return out;
}

int DumpMain(const std::string& file, uint16_t releaseOption) {
    SaveGame game;
    std::string error;
    if (!BatchReadImage(file, releaseOption, &game, &error)) return BatchFail(error, 1);
    if (!BatchWrite(DumpText(game))) return BatchFail(std::string("cannot write the dump: ") + std::strerror(errno), 1);
    return 0;
}
