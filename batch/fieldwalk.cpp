// The named fields of one file in a fixed order, and their values as the
// difference and dump lines show them.
#include <algorithm>
#include <cctype>

#include "batch/batchint.h"
#include "savegame/techcat.h"

// Walks the planet fields slot by slot, then, in the new layout, takes for each race its own
// fields, its technology words, its designs and its ship words. Places that FieldInFile refuses
// are left out. What index means depends on the field: a planet slot, a technology field or a
// design.
std::vector<FieldPlace> FieldPlaces(uint16_t layout, size_t planets, size_t fileBytes) {
    std::vector<FieldPlace> out;
    auto add = [&](const FieldDef* f, unsigned race, unsigned index, unsigned design) {
        if (FieldInFile(*f, layout, fileBytes, race, index, design))
            out.push_back({f, race, index, design, FieldOffset(*f, race, index, design)});
    };
    const std::vector<const FieldDef*> planet = FieldsOfArea(AreaPlanet);
    for (unsigned s = 0; s < planets; ++s)
        for (const FieldDef* f : planet) add(f, 0, s, 0);
    if (layout != LayoutNew) return out;
    const std::vector<const FieldDef*> race = FieldsOfArea(AreaRace), design = FieldsOfArea(AreaDesign);
    const FieldDef* level = FieldOf(FieldTechLevel);
    const FieldDef* count = FieldOf(FieldTechCount);
    const FieldDef* known = FieldOf(FieldTechKnown);
    const FieldDef* ships = FieldOf(FieldFleetShips);
    for (unsigned r = 0; r < RaceMax; ++r) {
        for (const FieldDef* f : race) add(f, r, 0, 0);
        for (unsigned k = 0; k < TechFieldCount; ++k) {
            add(level, r, k, 0);
            add(count, r, k, 0);
            add(known, r, k, 0);
        }
        for (unsigned d = 0; d < DesignMax; ++d)
            for (const FieldDef* f : design) add(f, r, d, 0);
        // Ship words use all three numbers: the race, the slot in index and the design.
        for (unsigned s = 0; s < MaxPlanetSlots; ++s)
            for (unsigned d = 0; d < DesignMax; ++d) add(ships, r, s, d);
    }
    return out;
}

namespace {

// The catalogue entries known in a list (KnownInBytes) as "Name (id), ...".
std::string KnownText(const FieldPlace& p, const std::vector<uint8_t>& bytes) {
    uint8_t flags[TechEntryMax];
    KnownInBytes(bytes, uint16_t(p.race), uint16_t(p.index), flags);
    const TechField& field = TechCatalogue[p.index];
    std::string out;
    for (uint16_t e = 0; e < field.uCount; ++e) {
        if (!flags[e]) continue;
        if (!out.empty()) out += ", ";
        out += std::string(field.pEntries[e].pszName) + " (" + std::to_string(field.pEntries[e].uId) + ")";
    }
    return out;
}

}  // namespace

size_t ValueBytes(const FieldPlace& p, const std::vector<uint8_t>& bytes) {
    switch (p.f->type) {
    case TypeText: {
        // The terminator counts as part of the value: "Sol" in a field of 12 takes 4 bytes, while
        // a name that fills the field has none and takes 12.
        size_t n = 0;
        while (n < p.f->uWidth && bytes[p.at + n]) ++n;
        return std::min<size_t>(n + 1, p.f->uWidth);
    }
    case TypeKnownSet: {
        const size_t countAt = FieldOffset(*FieldOf(FieldTechCount), p.race, p.index);
        // The count is a word with its low byte first, so 2C 01 is 300. It is held to the width of
        // the list whatever the file says, and is 0 when the word would lie behind the end.
        const uint16_t n = countAt + 2 <= bytes.size() ? uint16_t(bytes[countAt] | bytes[countAt + 1] << 8) : 0;
        return std::min<size_t>(n, p.f->uWidth);
    }
    default: return p.f->uWidth;
    }
}

int64_t NumberValue(const FieldPlace& p, const std::vector<uint8_t>& bytes) {
    if (p.f->type != TypeWord && p.f->type != TypeLong) return -1;
    return FieldNumber(*p.f, bytes, p.at);
}

std::string RawText(const FieldPlace& p, const std::vector<uint8_t>& bytes) {
    switch (p.f->type) {
    case TypeText: return FieldText(bytes.data() + p.at, p.f->uWidth);
    case TypeKnownSet: return KnownText(p, bytes);
    default: return std::to_string(NumberValue(p, bytes));
    }
}

std::string ValueText(const FieldPlace& p, const std::vector<uint8_t>& bytes) {
    if (p.f->type == TypeText) return "\"" + RawText(p, bytes) + "\"";
    if (p.f->type == TypeKnownSet) return KnownText(p, bytes);
    const int64_t v = NumberValue(p, bytes);
    if (!p.f->ppszNames) return std::to_string(v);
    const std::string name = FieldEnumName(*p.f, uint32_t(v));
    // A value without a name is shown as the bare number, otherwise as in "Rich (3)".
    return name.empty() ? std::to_string(v) : name + " (" + std::to_string(v) + ")";
}

std::string TechFieldWord(unsigned field) {
    std::string w = field < TechFieldCount ? TechCatalogue[field].pszName : "";
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, which is
    // undefined. "Force Fields" becomes "force_fields".
    for (char& c : w) c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return w;
}

// The words of a group share one JSON name, so the element is added to tell them apart, as in
// funding[0].
std::string FieldWordName(const FieldDef& f) {
    std::string name = f.pszJson;
    if (f.uElements > 1) name += "[" + std::to_string(f.uElement) + "]";
    return name;
}
