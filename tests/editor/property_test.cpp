// Random edit sessions on saves of both layouts written the way the game
// writes them (marks, filters and the edits that reach every marked planet
// among them), each ended by a save: every byte that changed lies in a
// field the session changed, a changed technology field is written by the
// game's rules, and the length stays; the differences between the file
// before and after list exactly the fields the session changed.  One fixed seed runs by default;
// QUIB_PROPERTY_SEED picks another, QUIB_PROPERTY_SESSIONS the number of
// sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <tuple>

#include "batch/diff.h"
#include "tests/editor/editor_util.h"

namespace {

// The image as the child left it.
struct Final {
    uint16_t layout = 0, races = 0;
    std::vector<PlanetRecord> planets;
    // The probe copies the blocks of RaceMax races whatever the file holds; the checks look only
    // at the first `races` of them, and at none unless the layout is LayoutNew.
    RaceBlock blocks[RaceMax];
    TechKnown known;
    bool techRead[RaceMax];
};

// Runs as the scenario's probe and hands the game back as raw object bytes: three words, then the
// planets, race blocks, known flags and read flags. ParseImage takes them apart in this same
// order, so a field added or moved here must be added or moved there too. With no game open the
// string is empty, which ParseImage refuses.
std::string ProbeImage() {
    std::string s;
    if (!ScenarioGame()) return s;
    const SaveGame& g = *ScenarioGame();
    auto put = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    const uint16_t n = uint16_t(g.planets.size());
    put(&g.uLayout, 2);
    put(&g.uRaceCount, 2);
    put(&n, 2);
    put(g.planets.data(), n * sizeof(PlanetRecord));
    put(g.races, sizeof g.races);
    put(&g.known, sizeof g.known);
    put(g.techAreaRead, sizeof g.techAreaRead);
    return s;
}

bool ParseImage(const std::string& s, Final* f) {
    // The first three reads take six bytes, and `get` itself checks no bounds.
    if (s.size() < 6) return false;
    size_t at = 0;
    auto get = [&](void* p, size_t n) {
        std::memcpy(p, s.data() + at, n);
        at += n;
    };
    uint16_t n = 0;
    get(&f->layout, 2);
    get(&f->races, 2);
    get(&n, 2);
    // The size must match exactly before the variable part is copied: this keeps the remaining
    // reads inside the string and also catches a probe that writes other fields than this function
    // reads.
    if (s.size() != 6 + n * sizeof(PlanetRecord) + sizeof f->blocks + sizeof f->known + sizeof f->techRead)
        return false;
    f->planets.resize(n);
    get(f->planets.data(), n * sizeof(PlanetRecord));
    get(f->blocks, sizeof f->blocks);
    get(&f->known, sizeof f->known);
    get(f->techRead, sizeof f->techRead);
    return true;
}

// A random session of the commands of the main screen and its editors.
std::vector<uint16_t> Session(std::mt19937& rng) {
    // Picks by position, so a key listed twice is twice as likely: KeyRight has 2 chances in 11
    // among the movement keys below. The list must not be empty, or size() - 1 wraps around.
    auto pick = [&rng](std::initializer_list<uint16_t> keys) {
        return *(keys.begin() + std::uniform_int_distribution<size_t>(0, keys.size() - 1)(rng));
    };
    auto count = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint16_t> keys;
    const int actions = count(1, 12);
    for (int a = 0; a < actions; ++a) {
        // Seventeen equally likely values: 0 and 1 share the long moves and 15 and 16 fall to the
        // default, so 4 of 17 actions just move the cell and spread the edits over the grid.
        switch (count(0, 16)) {
        case 0:
        case 1:
            for (int i = count(1, 4); i > 0; --i)
                keys.push_back(pick({KeyUp, KeyDown, KeyLeft, KeyRight, KeyRight, KeyPgDn, KeyPgUp, KeyHome,
                                     KeyEnd, KeyCtrlRight, KeyCtrlLeft}));
            break;
        case 2:   // a typed number
            // Up to six digits reach 999999, so numbers too large for a 16-bit field are typed as
            // well.
            for (int i = count(1, 6); i > 0; --i) keys.push_back(uint16_t('0' + count(0, 9)));
            keys.push_back(pick({KeyEnter, KeyEnter, KeyEsc, KeyDown}));
            break;
        case 3: keys.push_back(pick({KeyPlus, KeyMinus})); break;
        case 4:   // a choice, a name or a number opened with Enter
            keys.push_back(KeyEnter);
            for (int i = count(0, 3); i > 0; --i) keys.push_back(pick({KeyDown, KeyUp, KeyEnd, 'x', KeyDel}));
            keys.push_back(pick({KeyEnter, KeyEsc}));
            break;
        case 5: keys.push_back(KeyAltS); break;
        case 6: keys.push_back(KeyAltEnter); break;
        case 7:
            keys.push_back(KeyAltM);
            keys.push_back(pick({'Y', 'N', KeyEsc}));
            break;
        case 8:   // the technology editor
            keys.push_back(KeyAltT);
            for (int i = count(0, 6); i > 0; --i)
                keys.push_back(pick({KeySpace, KeySpace, KeyDown, KeyTab, KeyPlus, KeyMinus, KeyEnd}));
            keys.push_back(pick({KeyEnter, KeyEsc}));
            break;
        case 9:   // the ship editor
            keys.push_back(KeyAltE);
            // The list is built before the pick, so a digit is drawn from the generator even when
            // another key is chosen. Adding or reordering draws anywhere in this function changes
            // what a given seed plays.
            for (int i = count(0, 4); i > 0; --i)
                keys.push_back(pick({KeyDown, KeyUp, uint16_t('1' + count(0, 8)), KeyEnter}));
            keys.push_back(pick({KeyEnter, KeyEsc}));
            break;
        case 10:   // the hex editor
            keys.push_back(KeyAltH);
            for (int i = count(0, 5); i > 0; --i)
                keys.push_back(pick({KeyRight, KeyDown, '0', '7', 'A', 'f', KeyLeft}));
            keys.push_back(pick({KeyEnter, KeyEsc}));
            break;
        case 11:
            // Esc on the main screen raises the quit question, and N declines it, so the session
            // goes on.
            keys.push_back(KeyEsc);
            keys.push_back('N');
            break;
        case 12:   // marks: an edit on a marked row reaches every marked planet shown
            for (int i = count(1, 3); i > 0; --i) keys.push_back(KeySpace);
            break;
        case 13: keys.push_back(KeyAltA); break;
        case 14:   // the filter: a choice of the list, or Esc
            keys.push_back(KeyAltF);
            for (int i = count(0, 9); i > 0; --i) keys.push_back(KeyDown);
            keys.push_back(pick({KeyEnter, KeyEnter, KeyEsc}));
            break;
        default:
            keys.push_back(pick({KeyDown, KeyRight}));
            break;
        }
    }
    // Out of whatever is open, then save.
    for (int i = 0; i < 4; ++i) keys = keys + Keys({KeyEsc, 'N'});
    // Y confirms the save. The Esc and N pairs before it close an open box or editor, or decline
    // the quit question, so that F3 reaches the main screen.
    return keys + Keys({KeyF3, 'Y'});
}

// The known ids of a field as the bytes hold them, in file order (each once).
std::vector<int> ListedEntries(const std::vector<uint8_t>& b, unsigned r, unsigned k) {
    std::vector<int> out;
    const uint16_t n = FixtureWordAt(b, FileTechCount + r * RaceStride + 2 * k);
    const size_t list = FileTechList + r * DesignStride + k * TechListBytes;
    // The count word comes from the file and may be larger than what follows, so reading also
    // stops at the end of the file.
    for (size_t i = 0; i < n && list + i < b.size(); ++i) {
        // Ids are stored as signed bytes, so 0xFF is looked up as -1. Ids without an entry give a
        // negative index and are skipped; the result holds entry indexes, not ids.
        int e = TechEntryIndex(uint16_t(k), int8_t(b[list + i]));
        if (e >= 0 && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
    return out;
}

// The level word by the game's rule, written out here once more.
uint16_t GameLevel(size_t n, uint16_t m) {
    if (n == 0) return 0;
    if (n == 1) return m;
    // For example, three known ids with a highest of 12 give 12 + 3 - (11 / 5 + 2) = 15 - 4 = 11.
    // The result is held between 1 and 99; only an empty field gives 0, and a single id gives its
    // own value unclamped.
    int v = int(m) + int(n) - ((int(m) - 1) / 5 + 2);
    return uint16_t(v < 1 ? 1 : v > 99 ? 99 : v);
}

// Checks one saved file against the file before and the final image;
// returns "" or what is wrong.
std::string CheckSave(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const Final& f) {
    // The comparisons below use one offset for both files, so the lengths must agree first.
    if (after.size() != before.size()) return "the length changed";
    // Starts with no byte allowed to change. Bytes are released only where the final image differs
    // from the old file, so an edit that was later undone releases nothing.
    std::vector<bool> mayChange(before.size(), false);
    std::string wrong;
    // Makes two checks at once: the saved bytes must equal the image, and exactly the bytes where
    // the image differs from the old file are released for the final scan.
    auto expectBytes = [&](size_t at, const void* image, size_t n, const char* what) {
        if (std::memcmp(after.data() + at, image, n) != 0) wrong += std::string(what) + " not as in the image; ";
        for (size_t i = 0; i < n; ++i)
            if (static_cast<const uint8_t*>(image)[i] != before[at + i]) mayChange[at + i] = true;
    };
    // A record's place in the file comes from its own slot, not from its position in the vector,
    // so the order of the planets does not matter.
    for (const PlanetRecord& p : f.planets) expectBytes(size_t{p.uSlot} * PlanetBytes, p.bytes, PlanetBytes, "planet");
    if (f.layout == LayoutNew)
        for (unsigned r = 0; r < f.races; ++r) {
            const RaceBlock& b = f.blocks[r];
            // Only as many bytes as were read from the file are compared; the rest of a block cut
            // short has no counterpart there.
            expectBytes(FileFleet + r * RaceStride, b.fleet, b.uFleetBytesRead, "fleet");
            expectBytes(FileDesigns + r * DesignStride, b.designs, b.uDesignBytesRead, "designs");
            if (b.bTreasuryRead) {
                // The treasury is stored low byte first: 0x00012345 is expected as 45 23 01 00.
                const uint8_t t[4] = {uint8_t(b.uTreasury), uint8_t(b.uTreasury >> 8), uint8_t(b.uTreasury >> 16),
                                      uint8_t(b.uTreasury >> 24)};
                expectBytes(FileTreasury + r * RaceStride, t, 4, "treasury");
            }
            // No technology byte is released for such a race, so a change there is reported by the
            // scan at the end.
            if (!f.techRead[r]) continue;
            for (unsigned k = 0; k < TechFieldCount; ++k) {
                const std::vector<int> was = ListedEntries(before, r, k);
                std::set<int> now;
                for (int e = 0; e < TechEntryMax; ++e)
                    if (f.known.flags[r][k][e]) now.insert(e);
                // The sets are compared, not the bytes: if the same entries are known, the list
                // order, the count and the level word must stay as they were, even where the
                // game's rules would give other values.
                if (std::set<int>(was.begin(), was.end()) == now) continue;   // unchanged: must stay
                const size_t count = FileTechCount + r * RaceStride + 2 * k;
                const size_t level = FileHighestTech + r * RaceStride + 2 * k;
                const size_t list = FileTechList + r * DesignStride + k * TechListBytes;
                for (size_t o : {count, count + 1, level, level + 1}) mayChange[o] = true;
                // Only the bytes of the new list are released. When a list shrinks from five ids
                // to three, the last two old bytes must still be there.
                for (size_t i = 0; i < now.size(); ++i) mayChange[list + i] = true;
                // Entries that stay known keep their file order, and new ones follow in ascending
                // entry order. If the file lists entries 4, 1, 7 and the session drops 1 and adds
                // 0 and 2, the list must read 4, 7, 0, 2.
                std::vector<int> want;
                for (int e : was)
                    if (now.count(e)) want.push_back(e);
                for (int e : now)
                    if (std::find(want.begin(), want.end(), e) == want.end()) want.push_back(e);
                if (ListedEntries(after, r, k) != want) wrong += "list order; ";
                const uint16_t top = now.empty() ? 0 : TechCatalogue[k].pEntries[*now.rbegin()].uId;
                if (FixtureWordAt(after, level) != GameLevel(now.size(), top)) wrong += "level word; ";
                // ListedEntries drops repeated and unknown ids, so the stored count is checked by
                // itself.
                if (FixtureWordAt(after, count) != now.size()) wrong += "count word; ";
            }
        }
    // Stops at the first stray byte to keep the failure message short.
    for (size_t o = 0; o < before.size(); ++o)
        if (after[o] != before[o] && !mayChange[o]) {
            wrong += "byte " + std::to_string(o) + " changed outside the edited fields; ";
            break;
        }
    return wrong;
}

// One difference as the test names it: kind, slot, race, design, technology
// field and id, field.
using DiffKey = std::tuple<int, int, int, int, int, int, int>;

// The fields the session changed, from the final image and the file before.
std::set<DiffKey> ChangedFields(const std::vector<uint8_t>& before, const Final& f) {
    std::set<DiffKey> out;
    auto word = [&](size_t at) { return FixtureWordAt(before, at); };
    for (const PlanetRecord& p : f.planets) {
        const size_t base = size_t{p.uSlot} * PlanetBytes;
        for (const FieldDef* field : FieldsOfArea(AreaPlanet)) {
            // Stays false for a field that is neither text nor a word. Names are compared up to
            // their terminator, so a change behind it is no field change and has to be told as
            // other bytes.
            bool changed = false;
            if (field->type == TypeText)
                changed = std::string(reinterpret_cast<const char*>(p.bytes), strnlen(reinterpret_cast<const char*>(p.bytes), 12)) !=
                          std::string(reinterpret_cast<const char*>(&before[base]), strnlen(reinterpret_cast<const char*>(&before[base]), 12));
            else if (field->type == TypeWord)
                changed = PlanetWord(p, uint16_t(field->uOffset)) != word(base + field->uOffset);
            if (changed) out.insert({Difference::PlanetField, p.uSlot, -1, -1, -1, -1, field->id});
        }
    }
    if (f.layout != LayoutNew) return out;
    for (unsigned r = 0; r < f.races; ++r) {
        const RaceBlock& b = f.blocks[r];
        // A word counts only if its last byte was read: design 3 of slot 0 needs at least 8 bytes
        // of the fleet block.
        for (unsigned slot = 0; slot < MaxPlanetSlots; ++slot)
            for (unsigned d = 0; d < DesignMax; ++d)
                if ((slot * FleetWordsPerSlot + d + 1) * 2 <= b.uFleetBytesRead &&
                    b.fleet[slot][d] != word(FileFleet + r * RaceStride + 24 * slot + 2 * d))
                    out.insert({Difference::FleetField, int(slot), int(r), int(d), -1, -1, FieldFleetShips});
        for (unsigned d = 0; d < DesignMax && (d + 1) * DesignBytes <= b.uDesignBytesRead; ++d) {
            const size_t at = FileDesigns + r * DesignStride + d * DesignBytes;
            for (const FieldDef* field : FieldsOfArea(AreaDesign)) {
                const uint8_t* now = b.designs[d].bytes;
                const bool changed =
                    field->type == TypeText
                        ? strnlen(reinterpret_cast<const char*>(now), 20) != strnlen(reinterpret_cast<const char*>(&before[at]), 20) ||
                              std::memcmp(now, &before[at], strnlen(reinterpret_cast<const char*>(now), 20)) != 0
                        : DesignWord(b.designs[d], uint16_t(field->uOffset)) != word(at + field->uOffset);
                if (changed) out.insert({Difference::DesignField, 0, int(r), int(d), -1, -1, field->id});
            }
        }
        const uint32_t treasury = uint32_t(word(FileTreasury + r * RaceStride)) |
                                  uint32_t(word(FileTreasury + r * RaceStride + 2)) << 16;
        if (b.bTreasuryRead && b.uTreasury != treasury)
            out.insert({Difference::RaceField, 0, int(r), -1, -1, -1, FieldTreasury});
        if (!f.techRead[r]) continue;
        for (unsigned k = 0; k < TechFieldCount; ++k) {
            const std::vector<int> listed = ListedEntries(before, r, k);
            // As sets, so a list that differs only in order or repeats gives no change.
            const std::set<int> was(listed.begin(), listed.end());
            std::set<int> now;
            for (int e = 0; e < TechEntryMax; ++e)
                if (f.known.flags[r][k][e]) now.insert(e);
            if (was == now) continue;
            for (int e = 0; e < TechEntryMax; ++e)
                if (was.count(e) != now.count(e))
                    out.insert({Difference::TechKnown, 0, int(r), -1, int(k), TechCatalogue[k].pEntries[e].uId,
                                FieldTechKnown});
            const uint16_t top = now.empty() ? 0 : TechCatalogue[k].pEntries[*now.rbegin()].uId;
            // Count and level are listed only if their values differ from the file's. Trading one
            // entry for another leaves the count alone, and the level too if the highest entry
            // stays.
            if (word(FileTechCount + r * RaceStride + 2 * k) != now.size())
                out.insert({Difference::RaceField, 0, int(r), -1, int(k), -1, FieldTechCount});
            if (word(FileHighestTech + r * RaceStride + 2 * k) != GameLevel(now.size(), top))
                out.insert({Difference::RaceField, 0, int(r), -1, int(k), -1, FieldTechLevel});
        }
    }
    return out;
}

// The differences between the files before and after: exactly the changed
// fields, and every other byte that changed as other bytes (each run of
// them made of changed bytes only).
std::string CheckDifferences(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const Final& f) {
    const uint16_t option = f.layout == LayoutNew ? 2 : 1;
    SaveGame a, b;
    if (ReadImage(a, before, option) != ReadOk || ReadImage(b, after, option) != ReadOk) return "not readable";
    std::set<DiffKey> listed;
    std::vector<bool> told(before.size(), false);
    std::string wrong;
    for (const Difference& d : DiffImages(a, b)) {
        // Bytes covered by a difference of either sort are noted here; the last loop uses this to
        // find changes that no difference tells.
        for (uint32_t i = 0; i < d.length && d.offset + i < told.size(); ++i) told[d.offset + i] = true;
        if (d.kind == Difference::OtherBytes) {
            for (uint32_t i = 0; i < d.length; ++i)
                if (before[d.offset + i] == after[d.offset + i]) wrong += "an unchanged byte told: " + d.text + "; ";
            continue;
        }
        // ChangedFields puts 0 for the slot of designs, race fields and technologies, so the slot
        // is levelled here to let the keys match.
        const bool planet = d.kind == Difference::PlanetField || d.kind == Difference::FleetField;
        listed.insert({d.kind, planet ? d.slot : 0, d.race, d.design, d.techField, d.techId, d.field});
    }
    const std::set<DiffKey> changed = ChangedFields(before, f);
    for (const DiffKey& k : listed)
        if (!changed.count(k)) wrong += "listed but not changed: field " + std::to_string(std::get<6>(k)) + "; ";
    for (const DiffKey& k : changed)
        if (!listed.count(k)) wrong += "changed but not listed: field " + std::to_string(std::get<6>(k)) + "; ";
    for (size_t o = 0; o < before.size(); ++o)
        if (before[o] != after[o] && !told[o]) {
            wrong += "byte " + std::to_string(o) + " changed and told by no difference; ";
            break;
        }
    return wrong;
}

// Each session writes a fresh save, plays random keys on it in the child, and compares the file
// before and after with the game the child held at the end. The final image, not the key list,
// decides what was edited, so the keys need no interpreting.
TEST(Property, RandomSessionsChangeOnlyWhatTheyEdited) {
    const char* seedText = std::getenv("QUIB_PROPERTY_SEED");
    const char* countText = std::getenv("QUIB_PROPERTY_SESSIONS");
    // Base 0 accepts decimal as well as 0x numbers.
    const uint32_t seed = seedText ? uint32_t(std::strtoul(seedText, nullptr, 0)) : 20261224u;
    const int sessions = countText ? std::atoi(countText) : 2000;
    const FixtureDesc layouts[2] = {FixtureGenuineNew(), FixtureGenuineOld()};
    int saved = 0;
    for (int i = 0; i < sessions; ++i) {
        // Each session has its own generator, so a failure can be replayed without the ones before
        // it. Session 18 of seed 100 plays like session 0 of seed 118; shift by an even number,
        // because odd sessions use the older layout.
        std::mt19937 rng(seed + uint32_t(i));
        const FixtureDesc& desc = layouts[i % 2];
        const std::string path = FixtureTempPath("prop.gam");
        ASSERT_TRUE(FixtureWrite(path, desc));
        const std::vector<uint8_t> before = FixtureReadFile(path);
        Scenario s;
        s.args = desc.layout == LayoutOld ? OldFile(path) : std::vector<std::string>{path};
        s.keys = Session(rng);
        s.probe = ProbeImage;
        ScenarioResult r = RunScenario(s);
        const std::string where = "session " + std::to_string(i) + " of seed " + std::to_string(seed);
        ASSERT_TRUE(r.completed) << where;
        Final f;
        ASSERT_TRUE(ParseImage(r.probe, &f)) << where;
        const std::vector<uint8_t> after = FixtureReadFile(path);
        // The status row tells whether the save went through. If it did not, the file must be byte
        // for byte what it was.
        if (r.Shows("; the original is ")) {
            ++saved;
            ASSERT_EQ(CheckSave(before, after, f), "") << where << "\n" << r.Screen();
            ASSERT_EQ(CheckDifferences(before, after, f), "") << where << "\n" << r.Screen();
        } else {
            ASSERT_EQ(after, before) << where << "\n" << r.Screen();
        }
        std::remove(path.c_str());
        // The backup must go too: with a NAME.BAK already there a save reports its earlier
        // versions instead of the original, and the test above would take it for no save.
        std::remove((path.substr(0, path.size() - 4) + ".bak").c_str());
    }
    // Most sessions end in a save (a duplicated Star Index refuses it).
    EXPECT_GT(saved, sessions / 2);
}

}  // namespace
