// --diff A B: the differences between two save files as lines or as a
// JSON array, with diff's exit statuses (0 equal, 1 different, 2 trouble).
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "batch/batch.h"
#include "batch/batchint.h"
#include "batch/diff.h"
#include "savegame/techcat.h"

namespace {

using Json = nlohmann::ordered_json;

// A value for the JSON form: the number where there is one, else the text.
Json Value(const std::string& text, int64_t number) {
    // Zero is a real value and only negative numbers mean there is none. A field shown as "10
    // (Class X)" with number 10 gives 10, a text without a number gives the string, and an empty
    // text gives null.
    if (number >= 0) return number;
    if (text.empty()) return nullptr;
    return text;
}

Json DifferenceJson(const Difference& d, const SaveGame& a) {
    Json j;
    j["kind"] = DifferenceKindName(d.kind);
    // For other bytes this repeats the test of AddOtherBytes: without it a run outside the planets
    // would be credited to star 0, the default slot. The subtraction of 1 relies on such runs
    // having at least one byte.
    if (d.kind == Difference::PlanetField || d.kind == Difference::FleetField ||
        (d.kind == Difference::OtherBytes && d.offset + d.length <= a.planets.size() * PlanetBytes &&
         d.offset / PlanetBytes == (d.offset + d.length - 1) / PlanetBytes)) {
        j["star"] = d.slot;
        if (d.slot < a.planets.size()) j["planet"] = FieldText(a.planets[d.slot].bytes + PlName, 12);
    }
    if (d.race >= 0) {
        j["race"] = d.race;
        j["race_name"] = EnumOwner[d.race];
    }
    if (d.design >= 0) j["design"] = d.design;
    if (d.techField >= 0) j["tech_field"] = TechCatalogue[d.techField].pszName;
    if (const FieldDef* f = FieldOf(d.field)) j["field"] = FieldWordName(*f);
    if (d.kind == Difference::TechKnown) {
        // techId is the id stored in the file, not a position in the catalogue, so the entry has
        // to be looked up first. An id without an entry gives an empty name.
        const int e = TechEntryIndex(uint16_t(d.techField), d.techId);
        j["tech_id"] = d.techId;
        j["tech_name"] = e >= 0 ? TechCatalogue[d.techField].pEntries[e].pszName : "";
        j["known"] = d.afterValue == 1;
    } else if (d.kind != Difference::OtherBytes) {
        // Layout differences come through here too and, having no numbers, give their descriptions
        // as strings.
        j["old"] = Value(d.before, d.beforeValue);
        j["new"] = Value(d.after, d.afterValue);
        const FieldDef* f = FieldOf(d.field);
        if (f && f->ppszNames) {
            j["old_name"] = FieldEnumName(*f, uint32_t(d.beforeValue));
            j["new_name"] = FieldEnumName(*f, uint32_t(d.afterValue));
        }
    }
    j["offset"] = d.offset;
    j["length"] = d.length;
    j["text"] = d.text;
    return j;
}

}  // namespace

int DiffMain(const std::string& fileA, const std::string& fileB, bool json, uint16_t releaseOption) {
    SaveGame a, b;
    std::string error;
    // The second file is not read if the first one fails, so one message is printed at most.
    if (!BatchReadImage(fileA, releaseOption, &a, &error) || !BatchReadImage(fileB, releaseOption, &b, &error))
        return BatchFail(error, 2);
    const std::vector<Difference> diffs = DiffImages(a, b);
    std::string text;
    if (json) {
        Json list = Json::array();
        for (const Difference& d : diffs) list.push_back(DifferenceJson(d, a));
        // With the replace handler invalid UTF-8 becomes U+FFFD, where the default would throw.
        // Equal files still print an empty array, while the line form prints nothing.
        text = list.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    } else {
        for (const Difference& d : diffs) text += d.text + "\n";
    }
    // Checked before the result is returned, so that statuses 0 and 1 also mean the output was
    // written completely.
    if (!BatchWrite(text))
        return BatchFail(std::string("cannot write the differences: ") + std::strerror(errno), 2);
    return diffs.empty() ? 0 : 1;
}
