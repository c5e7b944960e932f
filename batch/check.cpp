// The check of a whole save.  Each rule holds for every save the game
// writes; what the game may write but the editor cannot prove wrong is
// left alone.  Planets are checked in their records (so an edit shows at
// once), the race areas in the bytes a save would write.
#include "batch/check.h"

#include <bit>
#include <cstring>

#include "batch/batchint.h"
#include "savegame/techcat.h"

namespace {

// The little-endian word at p, read as one load where the machine's own
// order is that.
uint16_t LittleWord(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    } else {
        return uint16_t(p[0] | p[1] << 8);
    }
}

uint16_t WordIn(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}

std::string PlanetLabel(const PlanetRecord& p) {
    const std::string name = FieldText(p.bytes + PlName, 12);
    const std::string star = "(star " + std::to_string(p.uSlot) + ")";
    return name.empty() ? star : name + " " + star;
}

std::string DesignLabel(const SaveGame& g, unsigned r, unsigned d) {
    return std::string(EnumOwner[r]) + " design " + std::to_string(d) + " \"" +
           FieldText(g.races[r].designs[d].bytes + SdName, 20) + "\"";
}

std::string Beyond(const FieldDef& f, uint32_t v) {
    if (f.ppszNames) return std::string(f.pszTitle) + " " + std::to_string(v) + " is none of its values (" + FieldValueList(f) + ")";
    return std::string(f.pszTitle) + " " + std::to_string(v) + " is above " + std::to_string(f.uMax);
}

// A text field holds its terminator within its bytes (at most uMax characters).
bool TextEnds(const uint8_t* p, unsigned width, unsigned max) {
    return strnlen(reinterpret_cast<const char*>(p), width) <= max;
}
bool TextEnds(const uint8_t* p, const FieldDef& f) { return TextEnds(p, f.uWidth, f.uMax); }

// Where the problems found go.  Each rule hands over a problem as a
// function that makes it (its place and its text), called only by a sink
// that keeps problems: the count a load tells is found by the same rules
// without building a text.
class ProblemList {
public:
    explicit ProblemList(std::vector<Problem>* out) : out_(out) {}
    template <typename Make>
    void Add(Make make) { out_->push_back(make()); }

private:
    std::vector<Problem>* out_;
};

class ProblemCount {
public:
    template <typename Make>
    void Add(Make) { ++n_; }
    size_t Count() const { return n_; }

private:
    size_t n_ = 0;
};

// The planet count the file claims: the game makes four galaxy sizes.
template <typename Sink>
void CheckPlanetCount(const SaveGame& g, Sink& out) {
    const size_t countAt = g.uLayout == LayoutNew ? FileCountNew : FileCountOld;
    const uint16_t claimed = WordIn(g.bytes, countAt);
    if (IsGalaxySize(claimed)) return;
    out.Add([&] {
        Problem p;
        p.kind = Problem::Layout;
        p.text = "Layout: the planet count " + std::to_string(claimed) + " is none of the galaxy sizes 24, 48, 70, 108";
        return p;
    });
}

// What a record is tested for first, made once from the table of fields:
// its texts, and the words of fields that do not allow every value, each
// with the bound below which FieldAllowedBelow says every value is allowed
// and the top of its range where that is allowed too (the owner's
// "Nobody").  Most records pass, and only one that fails is walked field by
// field for its problems.
struct QuickText {
    uint16_t offset, width, max;
};

// The words are tested as one row of kQuickWords; those the table does not
// fill read the record's first word and allow every value.
constexpr size_t kQuickWords = 8;

struct QuickTests {
    bool usable = true;   // every field tested lies whole in the record, and fits the row
    std::vector<QuickText> texts;
    uint16_t offset[kQuickWords] = {};
    uint16_t below[kQuickWords];
    uint16_t top[kQuickWords];   // the top of the range, or where it is not allowed a value below the bound
    std::vector<const FieldDef*> slots;   // the fields that are the record's slot
};

// The quick test of a text field of a record of `bytes` bytes; one that
// does not lie whole in the record leaves the quick tests unused.
void AddTextTest(const FieldDef& f, unsigned bytes, std::vector<QuickText>* texts, bool* usable) {
    if (f.uOffset + f.uWidth > bytes) *usable = false;
    texts->push_back({uint16_t(f.uOffset), f.uWidth, uint16_t(f.uMax < f.uWidth ? f.uMax : f.uWidth)});
}

QuickTests MakeQuickTests() {
    QuickTests tests;
    for (size_t i = 0; i < kQuickWords; ++i) tests.below[i] = tests.top[i] = 0xFFFF;
    size_t words = 0;
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        if (f.area != AreaPlanet) continue;
        if (f.type == TypeText) {
            AddTextTest(f, PlanetBytes, &tests.texts, &tests.usable);
        } else if (f.type == TypeWord) {
            const uint32_t below = FieldAllowedBelow(f);
            if (below > 0xFFFF) continue;   // every word is allowed
            const bool topOk = f.uMax <= 0xFFFF && FieldValueAllowed(f, f.uMax);   // a word reaches its top
            if (f.uOffset + 2 > PlanetBytes || words == kQuickWords || (below == 0 && !topOk)) {
                tests.usable = false;
                continue;
            }
            tests.offset[words] = uint16_t(f.uOffset);
            tests.below[words] = uint16_t(below);
            tests.top[words] = uint16_t(topOk ? f.uMax : below - 1);
            ++words;
        } else if (f.type == TypeSlot) {
            tests.slots.push_back(&f);
        }
    }
    return tests;
}

// No field of the record has a problem (its Star Index aside).
bool RecordPasses(const PlanetRecord& rec, const QuickTests& tests) {
    if (!tests.usable) return false;
    for (const QuickText& t : tests.texts)
        if (!TextEnds(rec.bytes + t.offset, t.width, t.max)) return false;
    // The words are read into one row, then tested all at once.
    uint16_t v[kQuickWords];
    for (size_t i = 0; i < kQuickWords; ++i)
        v[i] = LittleWord(rec.bytes + tests.offset[i]);
    unsigned refused = 0;
    for (size_t i = 0; i < kQuickWords; ++i) refused |= unsigned(v[i] >= tests.below[i]) & unsigned(v[i] != tests.top[i]);
    return refused == 0;
}

// Planets: names and enumerations; each Star Index a slot, once.  A slot no
// record holds leaves another record out of range or doubled: that record's
// line tells it.
template <typename Sink>
void CheckPlanets(const SaveGame& g, Sink& out) {
    const size_t n = g.planets.size();
    std::vector<int> holder(n, -1);
    static const QuickTests quick = MakeQuickTests();
    for (size_t i = 0; i < n; ++i) {
        const PlanetRecord& rec = g.planets[i];
        auto problem = [&](Problem::Kind kind, const FieldDef* f) {
            Problem p;
            p.kind = kind;
            p.row = int(i);
            p.slot = rec.uSlot;
            p.field = f->id;
            return p;
        };
        auto checkSlot = [&](const FieldDef* f) {
            if (rec.uSlot >= n) {
                out.Add([&] {
                    Problem p = problem(Problem::StarIndex, f);
                    p.text = PlanetLabel(rec) + ": Star Index " + std::to_string(rec.uSlot) + " is beyond the last slot " +
                             std::to_string(n - 1);
                    return p;
                });
            } else if (holder[rec.uSlot] >= 0) {
                out.Add([&] {
                    Problem p = problem(Problem::StarIndex, f);
                    p.text = PlanetLabel(rec) + ": Star Index " + std::to_string(rec.uSlot) + " is also " +
                             PlanetLabel(g.planets[holder[rec.uSlot]]) + "'s";
                    return p;
                });
            } else {
                holder[rec.uSlot] = int(i);
            }
        };
        if (RecordPasses(rec, quick)) {
            for (const FieldDef* f : quick.slots) checkSlot(f);
            continue;
        }
        for (size_t k = 0; k < FieldTableCount; ++k) {
            const FieldDef* f = &FieldTable[k];
            if (f->area != AreaPlanet) continue;
            if (f->type == TypeText) {
                if (TextEnds(rec.bytes + f->uOffset, *f)) continue;
                out.Add([&] {
                    Problem p = problem(Problem::PlanetField, f);
                    p.text = PlanetLabel(rec) + ": " + f->pszTitle + " has no end within its " + std::to_string(f->uWidth) + " bytes";
                    return p;
                });
            } else if (f->type == TypeWord) {
                const uint16_t v = PlanetWord(rec, uint16_t(f->uOffset));
                if (FieldValueAllowed(*f, v)) continue;
                out.Add([&] {
                    Problem p = problem(Problem::PlanetField, f);
                    p.text = PlanetLabel(rec) + ": " + Beyond(*f, v);
                    return p;
                });
            } else if (f->type == TypeSlot) {
                checkSlot(f);
            }
        }
    }
}

// What a design is tested for first, made once from the table of fields:
// its texts, and the highest value of each of its words (the top of the
// word for a word that is no field).  A design that passes has no problem;
// one that fails is walked field by field.
struct DesignQuickTests {
    bool usable = true;   // every field lies whole in the design, as one of these
    std::vector<QuickText> texts;
    uint16_t max[DesignBytes / 2];
};

DesignQuickTests MakeDesignQuickTests() {
    DesignQuickTests tests;
    for (uint16_t& m : tests.max) m = 0xFFFF;
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        if (f.area != AreaDesign) continue;
        if (f.type == TypeText) {
            AddTextTest(f, DesignBytes, &tests.texts, &tests.usable);
        } else if (f.uOffset % 2 == 0 && f.uOffset + 2 <= DesignBytes) {
            uint16_t& m = tests.max[f.uOffset / 2];
            if (f.uMax < m) m = uint16_t(f.uMax);
        } else {
            tests.usable = false;
        }
    }
    return tests;
}

// No field of the design has a problem.  Every word is compared, and the
// outcome looked at once.
bool DesignPasses(const ShipDesign& d, const DesignQuickTests& tests) {
    if (!tests.usable) return false;
    for (const QuickText& t : tests.texts)
        if (!TextEnds(d.bytes + t.offset, t.width, t.max)) return false;
    unsigned above = 0;
    for (unsigned i = 0; i < DesignBytes / 2; ++i)
        above |= unsigned(LittleWord(d.bytes + 2 * i) > tests.max[i]);
    return above == 0;
}

// A race's design count, then each design's names and numbers.
template <typename Sink>
void CheckDesigns(const SaveGame& g, const std::vector<uint8_t>& bytes, unsigned r, Sink& out) {
    const RaceBlock& b = g.races[r];
    static const FieldDef& designCount = *FieldOf(FieldDesignCount);
    const size_t dcAt = FieldOffset(designCount, r, 0);
    if (dcAt + 2 <= bytes.size() && WordIn(bytes, dcAt) > designCount.uMax) {
        out.Add([&] {
            Problem p;
            p.kind = Problem::RaceField;
            p.race = int(r);
            p.field = FieldDesignCount;
            p.text = std::string(EnumOwner[r]) + ": " + Beyond(designCount, WordIn(bytes, dcAt)) +
                     ", the designs a race has room for";
            return p;
        });
    }
    static const DesignQuickTests quick = MakeDesignQuickTests();
    for (unsigned d = 0; d < b.uDesignCount && d < DesignMax; ++d) {
        if (DesignPasses(b.designs[d], quick)) continue;
        static const std::vector<const FieldDef*> designFields = FieldsOfArea(AreaDesign);
        for (const FieldDef* f : designFields) {
            auto problem = [&] {
                Problem p;
                p.kind = Problem::DesignField;
                p.race = int(r);
                p.design = int(d);
                p.field = f->id;
                return p;
            };
            if (f->type == TypeText) {
                if (TextEnds(b.designs[d].bytes + f->uOffset, *f)) continue;
                out.Add([&] {
                    Problem p = problem();
                    p.text = DesignLabel(g, r, d) + ": " + f->pszTitle + " has no end within its " +
                             std::to_string(f->uWidth) + " bytes";
                    return p;
                });
            } else {
                const uint16_t v = DesignWord(b.designs[d], uint16_t(f->uOffset));
                if (v <= f->uMax) continue;
                out.Add([&] {
                    Problem p = problem();
                    p.text = DesignLabel(g, r, d) + ": " + Beyond(*f, v);
                    return p;
                });
            }
        }
    }
}

// No fleet word the file supplied holds ships of a design beyond the race's
// count.  The rows the file supplied whole are looked at all at once: each
// design's words of every row are put together, then those beyond the count
// looked at.
bool NoShipsBeyondCount(const SaveGame& g, unsigned r) {
    const RaceBlock& b = g.races[r];
    if (b.uDesignCount >= DesignMax) return true;
    const unsigned words = b.uFleetBytesRead / 2u;
    unsigned whole = words >= DesignMax ? (words - DesignMax) / FleetWordsPerSlot + 1 : 0;
    if (whole > MaxPlanetSlots) whole = MaxPlanetSlots;
    uint16_t any[DesignMax] = {};
    for (unsigned s = 0; s < whole; ++s)
        for (unsigned d = 0; d < DesignMax; ++d) any[d] |= b.fleet[s][d];
    for (unsigned d = b.uDesignCount; d < DesignMax; ++d)
        if (any[d] != 0) return false;
    // A row the file supplied in part, and those after it.
    for (unsigned s = whole; s < MaxPlanetSlots; ++s)
        for (unsigned d = b.uDesignCount; d < DesignMax; ++d) {
            const uint16_t* w = FleetWord(g, uint16_t(r), uint16_t(s), uint16_t(d));
            if (w && *w != 0) return false;
        }
    return true;
}

// Ships of a design the race does not have.
template <typename Sink>
void CheckFleets(const SaveGame& g, unsigned r, Sink& out) {
    const RaceBlock& b = g.races[r];
    if (NoShipsBeyondCount(g, r)) return;
    for (unsigned s = 0; s < MaxPlanetSlots; ++s)
        for (unsigned d = b.uDesignCount; d < DesignMax; ++d) {
            const uint16_t* w = FleetWord(g, uint16_t(r), uint16_t(s), uint16_t(d));
            if (!w || *w == 0) continue;
            out.Add([&] {
                Problem p;
                p.kind = Problem::FleetField;
                p.race = int(r);
                p.slot = int(s);
                p.design = int(d);
                p.field = FieldFleetShips;
                std::string at = "star " + std::to_string(s);
                for (size_t i = 0; i < g.planets.size(); ++i)
                    if (g.planets[i].uSlot == s) at = PlanetLabel(g.planets[i]), p.row = int(i);
                p.text = std::string(EnumOwner[r]) + ": " + std::to_string(*w) + " ships of design " +
                         std::to_string(d) + " at " + at + ", a design the race does not have (it has " +
                         std::to_string(b.uDesignCount) + ")";
                return p;
            });
        }
}

// The fields of a race's technology: per technology field its count, its
// level and its list, each lying its stride after the field before.
struct TechPlaces {
    const FieldDef& count = *FieldOf(FieldTechCount);
    const FieldDef& level = *FieldOf(FieldTechLevel);
    const FieldDef& known = *FieldOf(FieldTechKnown);
};

// One field of a race's technology: its count, its level, then the ids the
// count takes, each a technology of the field, once.
template <typename Sink>
void CheckTechField(const std::vector<uint8_t>& bytes, const TechPlaces& t, unsigned r, unsigned k, size_t countAt,
                    size_t levelAt, size_t at, Sink& out) {
    const TechField& tf = TechCatalogue[k];
    auto where = [&] { return std::string(EnumOwner[r]) + " " + tf.pszName + ": "; };
    const uint16_t count = WordIn(bytes, countAt);
    const uint16_t level = WordIn(bytes, levelAt);
    auto problem = [&](FieldId field) {
        Problem p;
        p.kind = Problem::RaceField;
        p.race = int(r);
        p.techField = int(k);
        p.field = field;
        return p;
    };
    if (count > t.count.uMax) {
        out.Add([&] {
            Problem p = problem(FieldTechCount);
            p.text = where() + Beyond(t.count, count) + ", the ids the list has room for";
            return p;
        });
    }
    if (level > t.level.uMax) {
        out.Add([&] {
            Problem p = problem(FieldTechLevel);
            p.text = where() + Beyond(t.level, level);
            return p;
        });
    }
    // The ids the count takes that lie in the bytes.
    size_t n = count < TechListBytes ? count : TechListBytes;
    if (at >= bytes.size()) n = 0;
    else if (n > bytes.size() - at) n = bytes.size() - at;
    const uint8_t* list = bytes.data() + at;
    // An id is a signed byte: one from 128 up is no technology.  Only those
    // of the catalogue are marked seen, so 128 bits hold them.
    const int8_t* index = TechEntryIndexes(uint16_t(k));
    uint64_t seen[2] = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        const uint8_t id = list[i];
        const bool unknown = id >= 128 || index[id] < 0;
        if (!unknown) {
            const uint64_t bit = uint64_t{1} << (id & 63);
            if (!(seen[id >> 6] & bit)) {
                seen[id >> 6] |= bit;
                continue;
            }
        }
        out.Add([&] {
            Problem q;
            q.kind = Problem::TechKnown;
            q.race = int(r);
            q.techField = int(k);
            q.techId = id;
            q.field = FieldTechKnown;
            q.text = unknown ? where() + "the known id " + std::to_string(id) + " is no technology of the catalogue"
                             : where() + "the id " + std::to_string(id) + " is listed twice";
            return q;
        });
    }
}

// Every technology field of a race, in order.
template <typename Sink>
void CheckTechFields(const std::vector<uint8_t>& bytes, unsigned r, Sink& out) {
    static const TechPlaces t;
    const size_t countAt = FieldOffset(t.count, r, 0), levelAt = FieldOffset(t.level, r, 0);
    const size_t knownAt = FieldOffset(t.known, r, 0);
    for (unsigned k = 0; k < TechFieldCount; ++k)
        CheckTechField(bytes, t, r, k, countAt + size_t{k} * t.count.uStride, levelAt + size_t{k} * t.level.uStride,
                       knownAt + size_t{k} * t.known.uStride, out);
}

// The whole check into a sink.  The race areas are read as a save would
// write them: only a technology field whose known set was edited writes
// bytes the check reads (the counts, levels and lists), so while every set
// is as loaded the file's bytes are those bytes and none are built.
template <typename Sink>
void CheckInto(const SaveGame& g, Sink& out) {
    CheckPlanetCount(g, out);
    CheckPlanets(g, out);
    if (g.uLayout != LayoutNew) return;

    const std::vector<uint8_t>* bytes = &g.bytes;
    std::vector<uint8_t> written;
    const bool edited = std::memcmp(&g.known, &g.knownAsLoaded, sizeof g.known) != 0;
    if (edited && ImageBytes(g, &written) == WriteOk) bytes = &written;
    for (unsigned r = 0; r < g.uRaceCount && r < RaceMax; ++r) {
        CheckDesigns(g, *bytes, r, out);
        CheckFleets(g, r, out);
        if (!g.techAreaRead[r]) continue;
        CheckTechFields(*bytes, r, out);
    }
}

}  // namespace

std::vector<Problem> CheckImage(const SaveGame& g) {
    std::vector<Problem> out;
    ProblemList list(&out);
    CheckInto(g, list);
    return out;
}

size_t CountProblems(const SaveGame& g) {
    ProblemCount count;
    CheckInto(g, count);
    return count.Count();
}
