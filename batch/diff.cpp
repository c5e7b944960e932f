// The differences between two images of save files, field by field.  Both
// files are walked over the same named fields (FieldPlaces); a field whose
// value differs gives one line and explains the bytes its value stands for.
// Every other byte that differs, inside a field or outside all of them, is
// told as a run of other bytes, so nothing that differs goes unsaid.
#include "batch/diff.h"

#include <algorithm>

#include "batch/batchint.h"
#include "savegame/techcat.h"

namespace {

// The planet records lie at the start of the image, one after another, so slot * PlanetBytes finds
// the record. A slot beyond the planet count, or a record the image does not hold whole, gives
// just "(star N)", as does an empty name. Otherwise the label reads like "Sol (star 0)".
std::string PlanetLabel(const std::vector<uint8_t>& bytes, size_t planets, unsigned slot) {
    const std::string star = "(star " + std::to_string(slot) + ")";
    if (slot >= planets || size_t{slot + 1} * PlanetBytes > bytes.size()) return star;
    const std::string name = FieldText(bytes.data() + size_t{slot} * PlanetBytes + PlName, 12);
    return name.empty() ? star : name + " " + star;
}

// The race must be a valid index into EnumOwner, as nothing here checks it. The quoted name is
// added only if all its bytes lie inside the image, otherwise the label ends after the design
// number.
std::string DesignLabel(const std::vector<uint8_t>& bytes, unsigned race, unsigned design) {
    const FieldDef& name = *FieldOf(FieldDesignName);
    const size_t at = FieldOffset(name, race, design);
    std::string label = std::string(EnumOwner[race]) + " design " + std::to_string(design);
    if (at + name.uWidth <= bytes.size()) label += " \"" + FieldText(bytes.data() + at, name.uWidth) + "\"";
    return label;
}

const char* LayoutName(uint16_t layout) { return layout == LayoutNew ? "1.2/1.3" : "1.0"; }

// Expects x and y to be the bytes of the two images and a to be the first one, whose planet count
// decides where the planet records end. An empty explained vector means that no byte has been
// accounted for yet.
void AddOtherBytes(const SaveGame& a, const std::vector<bool>& explained, std::vector<Difference>* out,
                   const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) {
    const size_t n = std::max(x.size(), y.size());
    // Offsets past the end of explained count as unexplained, and a byte that only one of the
    // images has counts as different. With 100 and 103 bytes, offsets 100 to 102 therefore form a
    // run even though there is nothing to compare them with.
    auto differs = [&](size_t o) {
        if (o < explained.size() && explained[o]) return false;
        return o >= x.size() || o >= y.size() || x[o] != y[o];
    };
    // The loop has no step of its own: each branch moves o on. If bytes 40, 41, 42 and 45 differ,
    // the result is "3 other bytes differ at 40-42" and "1 other byte differs at 45".
    for (size_t o = 0; o < n;) {
        if (!differs(o)) {
            ++o;
            continue;
        }
        // end is one past the run, so the length is end - o while the text names end - 1 as the
        // last offset.
        size_t end = o;
        while (end < n && differs(end)) ++end;
        Difference d;
        d.kind = Difference::OtherBytes;
        d.offset = uint32_t(o);
        d.length = uint32_t(end - o);
        d.text = d.length == 1 ? "1 other byte differs at " + std::to_string(o)
                               : std::to_string(d.length) + " other bytes differ at " + std::to_string(o) + "-" +
                                     std::to_string(end - 1);
        // Within one planet record: say whose.
        const size_t planets = a.planets.size();
        // The first and last byte must fall in the same record. A run crossing into the next
        // planet stays one run and names no planet, its slot keeping the default 0, so readers of
        // slot must repeat this test, as DifferenceJson does.
        if (end <= planets * PlanetBytes && o / PlanetBytes == (end - 1) / PlanetBytes) {
            d.slot = uint16_t(o / PlanetBytes);
            d.text += " in " + PlanetLabel(x, planets, d.slot);
        }
        out->push_back(std::move(d));
        o = end;
    }
}

// The technologies one field of a race gained and lost.
void AddKnown(const FieldPlace& p, const SaveGame& a, const SaveGame& b, std::vector<Difference>* out,
              bool* any) {
    // Both sets are spread out to one flag per catalogue entry, so they are compared by technology
    // and not by position in the file. Ids merely stored in another order give no line here and
    // leave *any unset.
    uint8_t was[TechEntryMax], now[TechEntryMax];
    KnownInBytes(a.bytes, uint16_t(p.race), uint16_t(p.index), was);
    KnownInBytes(b.bytes, uint16_t(p.race), uint16_t(p.index), now);
    const TechField& field = TechCatalogue[p.index];
    // The two sets may take different numbers of bytes, so the longer one is used. Each technology
    // reported for this field carries the same offset and length, those of the whole set.
    const uint32_t length = uint32_t(std::max(ValueBytes(p, a.bytes), ValueBytes(p, b.bytes)));
    for (uint16_t e = 0; e < field.uCount; ++e) {
        if (was[e] == now[e]) continue;
        Difference d;
        d.kind = Difference::TechKnown;
        d.race = int(p.race);
        d.techField = int(p.index);
        d.techId = field.pEntries[e].uId;
        d.field = FieldTechKnown;
        d.beforeValue = was[e];
        d.afterValue = now[e];
        d.offset = uint32_t(p.at);
        d.length = length;
        d.text = std::string(EnumOwner[p.race]) + " " + field.pszName + ": " +
                 (now[e] ? "now knows " : "no longer knows ") + field.pEntries[e].pszName + " (id " +
                 std::to_string(d.techId) + ")";
        out->push_back(std::move(d));
        *any = true;
    }
}

// Two files of other layouts, planet counts or lengths: one line for that.
Difference LayoutDifference(const SaveGame& a, const SaveGame& b) {
    // The offset stays 0 and the length is that of the longer file, so the entry covers both whole
    // files. The numeric values stay -1, which makes the JSON form fall back to the before and
    // after texts.
    Difference d;
    d.kind = Difference::Layout;
    auto describe = [](const SaveGame& g) {
        return std::string(LayoutName(g.uLayout)) + " (" + std::to_string(g.planets.size()) + " planets, " +
               std::to_string(g.bytes.size()) + " bytes)";
    };
    d.before = describe(a);
    d.after = describe(b);
    d.length = uint32_t(std::max(a.bytes.size(), b.bytes.size()));
    d.text = "Layout " + d.before + " -> " + d.after;
    return d;
}

// The line for one field whose value reads "was" in x and "now" in y, its
// value taking n bytes; the field's area says whose it is.
Difference ValueDifference(const FieldPlace& p, const std::vector<uint8_t>& x, const std::vector<uint8_t>& y,
                           size_t planets, const std::string& was, const std::string& now, size_t n) {
    const FieldDef& f = *p.f;
    Difference d;
    d.kind = Difference::PlanetField;
    d.field = f.id;
    d.offset = uint32_t(p.at);
    d.length = uint32_t(n);
    // For text fields before and after keep the RawText form, while the printed line uses the
    // strings passed in.
    d.before = f.type == TypeText ? RawText(p, x) : was;
    d.after = f.type == TypeText ? RawText(p, y) : now;
    d.beforeValue = NumberValue(p, x);
    d.afterValue = NumberValue(p, y);
    const std::string change = std::string(f.pszTitle) + " " + was + " -> " + now;
    switch (f.area) {
    case AreaPlanet:
        d.slot = uint16_t(p.index);
        // Labels are read from x, the first image, so a renamed planet is listed under its old
        // name.
        d.text = PlanetLabel(x, planets, p.index) + ": " + change;
        break;
    case AreaRace:
        d.kind = Difference::RaceField;
        d.race = int(p.race);
        d.text = std::string(EnumOwner[p.race]) + ": " + change;
        break;
    case AreaRaceTech:
        d.kind = Difference::RaceField;
        d.race = int(p.race);
        d.techField = int(p.index);
        d.text = std::string(EnumOwner[p.race]) + " " + TechCatalogue[p.index].pszName + ": " + change;
        break;
    case AreaDesign:
        d.kind = Difference::DesignField;
        d.race = int(p.race);
        d.design = int(p.index);
        d.text = DesignLabel(x, p.race, p.index) + ": " + change;
        break;
    case AreaFleet:
        d.kind = Difference::FleetField;
        d.race = int(p.race);
        d.slot = uint16_t(p.index);
        d.design = int(p.design);
        // The fleet line is put together without the field's title, since it has to name the star
        // and the design as well as the two ship counts.
        d.text = PlanetLabel(x, planets, p.index) + ": " + DesignLabel(x, p.race, p.design) + " ships " + was +
                 " -> " + now;
        break;
    // DiffImages hands known sets to AddKnown before it gets here. A place of this area would come
    // out with an empty text.
    case AreaTechList: break;
    }
    return d;
}

}  // namespace

const char* DifferenceKindName(Difference::Kind kind) {
    // There is no default case, so a compiler can warn when a new kind has no name. The strings
    // are the "kind" values in the JSON output, and scripts may depend on them.
    switch (kind) {
    case Difference::PlanetField: return "planet_field";
    case Difference::FleetField: return "fleet_field";
    case Difference::RaceField: return "race_field";
    case Difference::DesignField: return "design_field";
    case Difference::TechKnown: return "tech_known";
    case Difference::OtherBytes: return "other_bytes";
    case Difference::Layout: return "layout";
    }
    return "";
}

std::vector<Difference> DiffImages(const SaveGame& a, const SaveGame& b) {
    std::vector<Difference> out;
    const std::vector<uint8_t>& x = a.bytes;
    const std::vector<uint8_t>& y = b.bytes;
    // The walk below takes its places from a alone and reads y at the same offsets. That holds
    // only when layout, planet count and length all agree; with a shorter y the comparison would
    // run past its end.
    if (a.uLayout != b.uLayout || a.planets.size() != b.planets.size() || x.size() != y.size()) {
        out.push_back(LayoutDifference(a, b));
        AddOtherBytes(a, {}, &out, x, y);
        return out;
    }

    // One flag per file byte, set once a reported line accounts for it. What is still false at the
    // end is left to AddOtherBytes.
    std::vector<bool> explained(x.size(), false);
    const size_t planets = a.planets.size();
    for (const FieldPlace& p : FieldPlaces(a.uLayout, planets, x.size())) {
        const FieldDef& f = *p.f;
        // Equal bytes give equal values: most fields are passed over here.
        if (f.type != TypeKnownSet && std::equal(x.begin() + p.at, x.begin() + p.at + f.uWidth, y.begin() + p.at))
            continue;
        // A known set skips the quick comparison above because its bytes may reach beyond the
        // field's fixed width. If no technology changed, nothing is marked, and a changed order of
        // ids still shows up as other bytes.
        if (f.type == TypeKnownSet) {
            bool any = false;
            AddKnown(p, a, b, &out, &any);
            if (any) {
                const size_t n = std::max(ValueBytes(p, x), ValueBytes(p, y));
                std::fill(explained.begin() + p.at, explained.begin() + p.at + n, true);
            }
            continue;
        }
        const std::string was = ValueText(p, x), now = ValueText(p, y);
        // Different bytes can read as the same value, for instance when the change lies behind the
        // part the value uses. They are left unmarked on purpose, so that they are told as other
        // bytes.
        if (was == now) continue;
        // The longer of the two values is marked, so a text that grew or shrank is explained over
        // its full extent. Differing bytes of the field behind that stay unexplained.
        const size_t n = std::max(ValueBytes(p, x), ValueBytes(p, y));
        std::fill(explained.begin() + p.at, explained.begin() + p.at + n, true);
        out.push_back(ValueDifference(p, x, y, planets, was, now, n));
    }
    // This must follow the whole walk, because a field not yet visited would have its bytes
    // reported a second time as other bytes.
    AddOtherBytes(a, explained, &out, x, y);
    return out;
}

bool SavedImage(const SaveGame& game, SaveGame* out) {
    std::vector<uint8_t> bytes;
    if (ImageBytes(game, &bytes) != WriteOk) return false;
    // The bytes are read into a local image first, so *out is left untouched when either step
    // fails.
    SaveGame saved;
    saved.fileName = game.fileName;
    // The layout is passed as an explicit option, 2 for the new one and 1 otherwise, so that
    // reading back does not depend on detection.
    if (ReadImage(saved, std::move(bytes), game.uLayout == LayoutNew ? 2 : 1) != ReadOk) return false;
    *out = std::move(saved);
    return true;
}
