// Patches: the JSON and CSV shapes of the exports read back as edits of an
// image, and --set / --where.  A patch is outside input: sizes, nesting,
// numbers and text are checked before anything is used, and every message
// shows the patch's text only as printable characters.
//
// Every edit is first collected (with the place in the patch it came from),
// then the edits of one field are compared with each other, then each is
// checked against the table of fields and the file, and only when none failed
// are they laid over the image, the way the editor's own edits are: so a
// save of the result changes exactly the bytes the same edits in the editor
// change.
#include "batch/patch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

#include <nlohmann/json.hpp>

#include "batch/batchint.h"
#include "platform/cp437.h"
#include "savegame/fields.h"
#include "savegame/techcat.h"

namespace {

using Json = nlohmann::json;

// Deeper nesting than any export has is refused before the parser sees it.
constexpr int kMostDepth = 16;
// A patch is told at most this many errors, and holds at most this many
// values (the export of the largest galaxy holds about 10,000).
constexpr size_t kMostErrors = 100;
// JsonWalk::Add asks for this limit at each value and ParseCsvPatch at each row, so the last CSV
// row may still go a little past it.
constexpr size_t kMostEdits = 100000;

// ---- Text -------------------------------------------------------------------

// Decodes one UTF-8 character at i; false for a malformed one.
bool NextCodePoint(const std::string& s, size_t* i, uint32_t* cp) {
    // s[*i] is read without a bounds check, so callers loop while i is below the size. On false
    // neither *i nor *cp has been changed.
    const unsigned char c = static_cast<unsigned char>(s[*i]);
    size_t len;
    uint32_t v;
    if (c < 0x80) {
        *cp = c;
        ++*i;
        return true;
    }
    // The lead byte gives the length and the top bits. C0 and C1 are left out because they could
    // only start an overlong form, F5 and up because they would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) len = 2, v = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, v = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, v = c & 0x07;
    else return false;
    if (*i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[*i + k]);
        if ((d & 0xC0) != 0x80) return false;
        // A following byte brings six bits: E2 82 AC starts with 2, becomes 0x82 and then 0x20AC,
        // the euro sign.
        v = v << 6 | (d & 0x3F);
    }
    // The bits alone would let E0 80 80 through as 0, so a three-byte form must reach 0x800 and a
    // four-byte form 0x10000. The surrogates D800 to DFFF are no characters in UTF-8 and are
    // refused too.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    *cp = v;
    *i += len;
    return true;
}

// The first malformed UTF-8 byte of a text, or npos.
size_t BadUtf8At(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        // This is the lead byte of the sequence that fails, so a character cut off at the end of
        // the text is reported where it starts.
        const size_t at = i;
        uint32_t cp;
        if (!NextCodePoint(s, &i, &cp)) return at;
    }
    return std::string::npos;
}

// Patch text as a message shows it: printable characters only (control
// characters as \uXXXX, malformed bytes as ?), at most 40 characters.
std::string Shown(const std::string& s) {
    std::string out;
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        // Counts characters as they are read, not bytes of output: an escape or a ? counts as one,
        // and the dots take the place of the 41st.
        if (++n > 40) {
            out += "...";
            break;
        }
        const size_t at = i;
        uint32_t cp;
        if (!NextCodePoint(s, &i, &cp)) {
            out += '?';
            // NextCodePoint leaves i alone on failure, so the loop has to step on itself. Going by
            // a single byte lets the next good character be shown.
            i = at + 1;
            continue;
        }
        // U+2028 and U+2029 are escaped with the control characters because they break lines.
        // Nothing above U+2029 gets here, so the escape has six characters and fits buf with its
        // terminator.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(cp));
            out += buf;
        } else {
            out.append(s, at, i - at);
        }
    }
    return out;
}

// Quotation marks inside s stay as they are, so the result is for reading and not for parsing
// back.
std::string Quoted(const std::string& s) { return "\"" + Shown(s) + "\""; }

// UTF-8 to the game's bytes: each character must have a code page 437
// glyph; a character standing for byte 0 would end the text.
bool ToCp437(const std::string& s, std::string* out, std::string* why) {
    out->clear();
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        if (!NextCodePoint(s, &i, &cp)) {
            *why = "is not valid UTF-8";
            return false;
        }
        const int b = Cp437FromUnicode(cp);
        // On failure out holds the characters converted so far, so callers must use it only after
        // true.
        if (b <= 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "holds U+%04X, which the game's code page cannot show", unsigned(cp));
            *why = buf;
            return false;
        }
        *out += char(b);
    }
    return true;
}

// The sizes have to be compared as well, since strncasecmp looks at no more than a.size()
// characters and "Sol" would otherwise match "Solar".
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Takes off blanks and tabs alone, so a line break inside a quoted CSV cell stays. A text of
// nothing but blanks gives the empty string.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Digits only (blanks around them allowed); false for anything else or a
// number of more than 12 digits.
bool ParseUnsigned(const std::string& text, uint64_t* v) {
    const std::string t = Trim(text);
    // Twelve digits keep n at or below 999,999,999,999, so the sum below cannot overflow 64 bits.
    // Leading zeros count towards the twelve. Whether a number suits its field is asked later, in
    // CheckEdits.
    if (t.empty() || t.size() > 12) return false;
    uint64_t n = 0;
    for (char c : t) {
        // A sign is no digit, so "-5" and "+5" fail here and the callers deal with them.
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint64_t(c - '0');
    }
    *v = n;
    return true;
}

// A name that fills all 12 bytes has no terminator, so the length is bounded by the field. The
// result is in the game's bytes and is compared with what ToCp437 gives, not with patch text.
std::string PlanetNameBytes(const PlanetRecord& p) {
    return std::string(reinterpret_cast<const char*>(p.bytes + PlName), strnlen(reinterpret_cast<const char*>(p.bytes + PlName), 12));
}
// The same for a design's field of 20 bytes. Bytes behind the terminator are no part of the name,
// though LayEdits keeps them.
std::string DesignNameBytes(const ShipDesign& d) {
    return std::string(reinterpret_cast<const char*>(d.bytes + SdName), strnlen(reinterpret_cast<const char*>(d.bytes + SdName), 20));
}
// At most LeaderNameBytes - 1 bytes count, so the last byte of the field is never taken for a
// letter.
std::string LeaderBytes(const RaceBlock& b) {
    return std::string(reinterpret_cast<const char*>(b.leader), strnlen(reinterpret_cast<const char*>(b.leader), LeaderNameBytes - 1));
}
// CsvColumnOf and PlanetField pass design names through here, so that they are compared in the
// form the user's text has.
std::string Glyphs(const std::string& bytes) {
    return FieldText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---- Enumerations -----------------------------------------------------------

// The value a name stands for; -1 with the reason when it is none or more
// than one.  Letter case is ignored.
int64_t EnumByName(const FieldDef& f, const std::string& name, std::string* why) {
    const uint16_t n = FieldChoiceCount(f);
    const uint32_t div = f.uDivisor ? f.uDivisor : 1;
    // Choice i stands for i * div, but when the field's top reaches 16 steps the last choice
    // stands for uMax. With a divisor of 10, a top of 200 and 17 choices, choice 3 is 30 and
    // choice 16 is 200. FieldValueList counts the same way, so the two must be changed together.
    const bool lastIsTop = f.uMax >= 16 * div;
    std::vector<uint32_t> values;
    bool filler = false;
    // All 17 entries of the name table are searched, though just the first n are choices. A match
    // behind them sets filler, and the name is then refused as ambiguous even if one choice has it
    // too.
    for (uint16_t i = 0; i < 17; ++i) {
        if (!f.ppszNames[i][0] || !SameNoCase(name, f.ppszNames[i])) continue;
        if (i < n)
            values.push_back(lastIsTop && i + 1 == n ? f.uMax : i * div);
        else
            filler = true;
    }
    if (values.size() == 1 && !filler) return values[0];
    if (values.empty() && !filler) {
        *why = Quoted(name) + " is not a name of " + f.pszTitle + " (" + FieldValueList(f) + ")";
        return -1;
    }
    *why = Quoted(name) + " stands for more than one value of " + f.pszTitle + "; give the number (" +
           FieldValueList(f) + ")";
    return -1;
}

// ---- Edits ------------------------------------------------------------------

enum class Kind { Planet, Fleet, Race, Design, Tech };

// One value to be set, made by the JSON walk, the CSV rows or --set and afterwards only read, by
// CheckEdits and LayEdits. The value is in text for TypeText, in known for Kind::Tech and in
// number for the rest. The members not used keep their defaults, so SameValue can compare them
// all.
struct Edit {
    Kind kind = Kind::Planet;
    // Must be set before the edit joins the session, since CheckEdits and LayEdits follow it
    // without asking.
    const FieldDef* f = nullptr;
    unsigned race = 0, index = 0, design = 0;   // index: the slot, the design or the technology field
    int row = -1;                               // planets: the record
    // A JSON null, accepted by CheckEdits just where the file holds no value.
    bool null = false;
    uint64_t number = 0;
    std::string text;                           // texts: code page 437 bytes
    std::array<uint8_t, TechEntryMax> known{};
    std::string where;                          // "p.json:/planets/3/factories"

    bool SameValue(const Edit& o) const {
        return null == o.null && number == o.number && text == o.text && known == o.known;
    }
    // Names the place the edit writes to, whatever shape it came from: ships given under a planet
    // and under a race's fleets get the same key, as both keep the star's slot in index. row is
    // not needed, because planet edits carry the slot in index too.
    std::string Key() const {
        return std::to_string(int(kind)) + "/" + std::to_string(race) + "/" + std::to_string(index) + "/" +
               std::to_string(design) + "/" + std::to_string(f ? f->id : 0);
    }
};

// What one run shares from reading to laying. The readers append to edits and pending, CheckEdits
// adds to pending, and Finish sorts pending into errors and has the edits laid. game is a
// reference to the caller's image, which LayEdits alone changes.
struct Session {
    SaveGame& game;
    std::string name;                 // the patch as messages call it
    std::vector<Edit> edits;
    std::vector<std::string>* errors;
    // Errors in the patch's order: one found while reading sorts before the
    // edits read after it (key 2k with k edits read), the checks of edit i
    // at 2i + 1.
    std::vector<std::pair<size_t, std::string>> pending;
    size_t checking = SIZE_MAX;   // the edit being checked

    // Reading stops once this many errors are found; the first of them in
    // the patch's order are told.
    bool Full() const { return pending.size() >= kMostErrors; }
    void Error(const std::string& where, const std::string& subject, const std::string& what) {
        // With three edits read, a new reading error gets key 6, which sorts between the check of
        // edit 2 (key 5) and that of edit 3 (key 7). checking has to be SIZE_MAX while reading for
        // this to work.
        const size_t key = checking == SIZE_MAX ? 2 * edits.size() : 2 * checking + 1;
        pending.emplace_back(key, where + ": " + (subject.empty() ? "" : subject + ": ") + what);
    }

    // Takes 64 bits, so that a huge number from a patch is compared whole and not cut down to a
    // slot that exists. The first planet with the slot is taken, and -1 means none.
    int RowOfSlot(uint64_t slot) const {
        for (size_t i = 0; i < game.planets.size(); ++i)
            if (game.planets[i].uSlot == slot) return int(i);
        return -1;
    }
    // row must be a valid record. A star without a name is called by its slot, so that a message
    // still tells which one is meant.
    std::string PlanetSubject(int row) const {
        const std::string n = FieldText(game.planets[row].bytes + PlName, 12);
        return n.empty() ? "star " + std::to_string(game.planets[row].uSlot) : "planet \"" + n + "\"";
    }
    // Reads the design's record without asking whether the race has that design, because FleetRow
    // needs a subject for all DesignMax columns. r and d must lie within the arrays.
    std::string DesignSubject(unsigned r, unsigned d) const {
        return std::string(EnumOwner[r]) + " design " + std::to_string(d) + " \"" +
               Glyphs(DesignNameBytes(game.races[r].designs[d])) + "\"";
    }
    // Uses the kind, the field and the place but not the value, so the readers can name an edit
    // while its value is still being read.
    std::string Subject(const Edit& e) const {
        switch (e.kind) {
        case Kind::Planet: return PlanetSubject(e.row) + " " + e.f->pszTitle;
        case Kind::Fleet: {
            // A fleet edit is placed by its slot, so the planet is looked up here for its name.
            const int row = RowOfSlot(e.index);
            const std::string at = row >= 0 ? PlanetSubject(row) : "star " + std::to_string(e.index);
            return at + " ships of " + DesignSubject(e.race, e.design);
        }
        case Kind::Race: return std::string(EnumOwner[e.race]) + " " + e.f->pszTitle;
        case Kind::Design: return DesignSubject(e.race, e.index) + " " + e.f->pszTitle;
        case Kind::Tech: return std::string(EnumOwner[e.race]) + " " + TechCatalogue[e.index].pszName;
        }
        return "";
    }
    // A ship column of the file: a design the race has.
    bool HasDesign(unsigned r, unsigned d) const {
        // The order matters: r is held against the race count and RaceMax before it is used as an
        // index.
        return game.uLayout == LayoutNew && r < game.uRaceCount && r < RaceMax && d < game.races[r].uDesignCount;
    }

    // The value of an edit's field in the image now (numbers; texts in text).
    bool Current(const Edit& e, uint64_t* v, std::string* text) const {
        // False means the file holds no value at this place, which CheckEdits tells as an error
        // unless the edit is null. A kind that does not fill *v or *text leaves it alone, so
        // callers start with 0 and an empty text.
        switch (e.kind) {
        case Kind::Planet:
            if (e.f->type == TypeText) {
                *text = PlanetNameBytes(game.planets[e.row]);
                return true;
            }
            *v = PlanetWord(game.planets[e.row], uint16_t(e.f->uOffset));
            return true;
        case Kind::Fleet: {
            const uint16_t* w = FleetWord(game, uint16_t(e.race), uint16_t(e.index), uint16_t(e.design));
            if (!w) return false;
            *v = *w;
            return true;
        }
        case Kind::Race:
            if (e.f->id == FieldLeaderName) {
                // The leader's name and the treasury each have a flag of their own, so a file can
                // hold one without the other.
                if (!game.races[e.race].bLeaderRead) return false;
                *text = LeaderBytes(game.races[e.race]);
                return true;
            }
            if (!game.races[e.race].bTreasuryRead) return false;
            *v = game.races[e.race].uTreasury;
            return true;
        case Kind::Design:
            if (e.f->type == TypeText) {
                *text = DesignNameBytes(game.races[e.race].designs[e.index]);
                return true;
            }
            *v = DesignWord(game.races[e.race].designs[e.index], uint16_t(e.f->uOffset));
            return true;
        // Nothing is handed back for technologies; CheckEdits compares the known flags itself.
        case Kind::Tech: return true;
        }
        return false;
    }
};

// ---- Values of the JSON shape -----------------------------------------------

// A key as a step of a JSON pointer, shown as messages show patch text.
std::string PointerPart(const std::string& key) {
    // These are the escapes of RFC 6901: the key a/b~c is shown as /a~1b~0c. Without them a key
    // holding a slash would look like two steps.
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return "/" + Shown(out);
}

// The parser stores whole numbers from 0 up as unsigned and negative ones as signed.
// is_number_integer holds for both, so the unsigned test has to come first. Whole numbers get no
// upper limit here, so callers must test or clamp before they narrow one.
bool JsonUnsigned(const Json& j, uint64_t* v, std::string* why) {
    if (j.is_number_unsigned()) {
        *v = j.get<uint64_t>();
        return true;
    }
    if (j.is_number_integer()) {
        *why = std::to_string(j.get<int64_t>()) + " is below 0";
        return false;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Takes 3.0 or 1e3 but not 2.5. The range is tested before the cast, because casting a
        // double that uint64_t cannot hold is undefined.
        if (d >= 0 && d < 1e12 && d == double(uint64_t(d))) {
            *v = uint64_t(d);
            return true;
        }
        *why = "a whole number from 0 up is needed, not " + Shown(j.dump());
        return false;
    }
    *why = "a number is needed, not " + Shown(j.dump());
    return false;
}

// Goes from Top down into planets and races and carries a JSON pointer along, so that a message
// can name its place. The image is only read: a value in good form becomes an Edit through Add,
// and what cannot be read becomes an error in the session.
struct JsonWalk {
    Session& s;

    void Error(const std::string& ptr, const std::string& subject, const std::string& what) {
        // The whole document has the empty pointer, which is shown as a slash.
        s.Error(s.name + ":" + (ptr.empty() ? "/" : ptr), subject, what);
    }
    std::string Where(const std::string& ptr) const { return s.name + ":" + ptr; }

    // A field's value: a number, or for an enumeration also a name or
    // {"value": n, "name": "..."}; texts as text.  False (with the error
    // said) when it is none of these.
    bool Value(const Json& j, const std::string& ptr, const std::string& subject, const FieldDef& f, Edit* e,
               bool nullable) {
        std::string why;
        // Null is looked at before the type. It is allowed for ships, the treasury and the
        // leader's name, which a file may lack; whether this file does is asked in CheckEdits.
        if (j.is_null()) {
            if (nullable) {
                e->null = true;
                return true;
            }
            Error(ptr, subject, "a value is needed, not null");
            return false;
        }
        if (f.type == TypeText) {
            if (!j.is_string()) {
                Error(ptr, subject, "a text is needed, not " + Shown(j.dump()));
                return false;
            }
            if (!ToCp437(j.get<std::string>(), &e->text, &why)) {
                Error(ptr, subject, Quoted(j.get<std::string>()) + " " + why);
                return false;
            }
            return true;
        }
        // A plain number given for an enumeration passes this block and is read at the end. So
        // does a text given for a field without names, and it is refused there as no number.
        if (f.ppszNames && (j.is_string() || j.is_object())) {
            const Json* value = nullptr;
            const Json* name = nullptr;
            if (j.is_string()) {
                name = &j;
            } else {
                for (auto& [k, v] : j.items()) {
                    if (k == "value") value = &v;
                    else if (k == "name") name = &v;
                    else {
                        Error(ptr + PointerPart(k), subject, "unknown key " + Quoted(k) + " (\"value\" and \"name\" are known)");
                        return false;
                    }
                }
                if (!value && !name) {
                    Error(ptr, subject, "give \"value\" or \"name\"");
                    return false;
                }
            }
            int64_t byName = -1;
            if (name) {
                if (!name->is_string()) {
                    Error(value ? ptr + "/name" : ptr, subject, "a name is needed, not " + Shown(name->dump()));
                    return false;
                }
                // With a name alone, EnumByName finds the number. With a value beside it, the
                // value decides and the name is just compared, so a name that stands for several
                // values does no harm there.
                if (!value) {
                    byName = EnumByName(f, name->get<std::string>(), &why);
                    if (byName < 0) {
                        Error(j.is_string() ? ptr : ptr + "/name", subject, why);
                        return false;
                    }
                    e->number = uint64_t(byName);
                    return true;
                }
            }
            // value is not null here: a name alone has returned already, and having neither was
            // refused. A number above uMax skips the comparison of names, which would cut it to 32
            // bits, and is left to CheckEdits.
            if (!JsonUnsigned(*value, &e->number, &why)) {
                Error(ptr + "/value", subject, why);
                return false;
            }
            // Both given: the name must be the one the value shows.
            if (name && e->number <= f.uMax && !SameNoCase(name->get<std::string>(), FieldEnumName(f, uint32_t(e->number)))) {
                Error(ptr + "/name", subject,
                      "the name " + Quoted(name->get<std::string>()) + " does not agree with the value " +
                          std::to_string(e->number) + " (" + FieldEnumName(f, uint32_t(e->number)) + ")");
                return false;
            }
            return true;
        }
        if (!JsonUnsigned(j, &e->number, &why)) {
            Error(ptr, subject, why);
            return false;
        }
        return true;
    }

    // What the export writes only for reading: it must be as the file has it.
    void ReadOnly(const Json& given, const std::string& ptr, const std::string& subject, const Json& file) {
        // Equal values pass and make no edit, so what the export wrote can stay in the patch.
        // nlohmann compares numbers by value, so a signed 4 equals an unsigned 4.
        if (given != file)
            Error(ptr, subject,
                  "is only for reading (the file has " + Shown(file.dump()) + ", the patch " + Shown(given.dump()) + ")");
    }

    void Add(Edit e, const std::string& ptr) {
        // A value dropped here leaves an error behind, so Finish does not lay the other edits
        // either.
        if (s.edits.size() >= kMostEdits) {
            Error(ptr, "", "the patch holds more than " + std::to_string(kMostEdits) + " values");
            return;
        }
        e.where = Where(ptr);
        s.edits.push_back(std::move(e));
    }

    // A group of words under one name (funding, weapons): an array of all of them.
    void Group(const Json& j, const std::string& ptr, const std::string& subject, FieldArea area, const char* json,
               Edit proto) {
        // The words are found by the JSON name they share. The array needs one number for each,
        // and a word takes the number at its own uElement, so the order of the table does not
        // matter; the elements have to run from 0 without gaps.
        std::vector<const FieldDef*> words;
        for (const FieldDef* f : FieldsOfArea(area))
            if (f->uElements > 1 && std::strcmp(f->pszJson, json) == 0) words.push_back(f);
        if (!j.is_array() || j.size() != words.size()) {
            Error(ptr, subject, "an array of " + std::to_string(words.size()) + " numbers is needed");
            return;
        }
        for (const FieldDef* f : words) {
            Edit e = proto;
            e.f = f;
            const std::string p = ptr + "/" + std::to_string(f->uElement);
            if (Value(j[f->uElement], p, subject + " " + f->pszTitle, *f, &e, false)) Add(std::move(e), p);
        }
    }

    // For a group the first word of that name is returned and stands for all of them, and Group
    // collects the rest. *group is left alone when nothing is found.
    const FieldDef* Named(FieldArea area, const std::string& key, bool* group) {
        for (const FieldDef* f : FieldsOfArea(area)) {
            if (key != f->pszJson) continue;
            *group = f->uElements > 1;
            return f;
        }
        return nullptr;
    }

    void Planet(const Json& j, const std::string& ptr) {
        SaveGame& g = s.game;
        if (!j.is_object()) {
            Error(ptr, "", "a planet is an object");
            return;
        }
        int row = -1;
        bool byName = false;
        std::string why;
        // The slot goes before the name. With a slot, a "name" beside it is a new name for the
        // planet; without one, the name finds the planet and cannot change it. contains has to be
        // asked first, since operator[] on a const object must not be given a missing key.
        if (j.contains("slot")) {
            uint64_t slot = 0;
            if (!JsonUnsigned(j["slot"], &slot, &why)) {
                Error(ptr + "/slot", "", why);
                return;
            }
            row = s.RowOfSlot(slot);
            if (row < 0) {
                Error(ptr + "/slot", "", "no planet has Star Index " + std::to_string(slot));
                return;
            }
        } else if (j.contains("name")) {
            std::string bytes;
            if (!j["name"].is_string() || !ToCp437(j["name"].get<std::string>(), &bytes, &why)) {
                Error(ptr + "/name", "", "a planet's name as text is needed");
                return;
            }
            int found = 0;
            // Names are compared as the game's bytes, letter case included. The loop counts all
            // matches, so that two planets of one name are refused and not settled by their order.
            for (size_t i = 0; i < g.planets.size(); ++i)
                if (PlanetNameBytes(g.planets[i]) == bytes) row = int(i), ++found;
            if (found != 1) {
                Error(ptr + "/name", "",
                      found ? std::to_string(found) + " planets are named " + Quoted(j["name"].get<std::string>()) +
                                  "; give its \"slot\""
                            : "no planet is named " + Quoted(j["name"].get<std::string>()));
                return;
            }
            byName = true;
        } else {
            Error(ptr, "", "a planet needs its \"slot\" or its \"name\"");
            return;
        }
        const std::string subject = s.PlanetSubject(row);
        Edit proto;
        proto.kind = Kind::Planet;
        proto.row = row;
        // Key tells planet edits apart by this slot, so it is needed besides row.
        proto.index = g.planets[row].uSlot;
        for (auto& [k, v] : j.items()) {
            const std::string p = ptr + PointerPart(k);
            if (k == "slot" || (k == "name" && byName)) continue;
            // Ship words belong to a race and a design and become fleet edits, so this key is
            // taken out before the planet fields are searched.
            if (k == FieldOf(FieldFleetShips)->pszJson) {
                Ships(v, p, row);
                continue;
            }
            bool group = false;
            const FieldDef* f = Named(AreaPlanet, k, &group);
            // The slot finds a planet and cannot be edited, so its field is refused like a key
            // that does not exist.
            if (!f || f->type == TypeSlot) {
                Error(p, subject, "unknown key " + Quoted(k));
                continue;
            }
            if (group) {
                Group(v, p, subject, AreaPlanet, f->pszJson, proto);
                continue;
            }
            Edit e = proto;
            e.f = f;
            if (Value(v, p, subject + " " + f->pszTitle, *f, &e, false)) Add(std::move(e), p);
        }
    }

    // A planet's ships: [{"race": r, "design": d, "ships": n}, ...].
    void Ships(const Json& j, const std::string& ptr, int row) {
        const std::string subject = s.PlanetSubject(row);
        if (!j.is_array()) {
            Error(ptr, subject, "an array of ships is needed");
            return;
        }
        // The list need not be complete: a column that is not named gets no edit and keeps its
        // ships.
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string p = ptr + "/" + std::to_string(i);
            const Json& x = j[i];
            uint64_t r = 0, d = 0;
            std::string why;
            if (!x.is_object() || !x.contains("race") || !x.contains("design") || !x.contains("ships")) {
                Error(p, subject, "{\"race\": r, \"design\": d, \"ships\": n} is needed");
                continue;
            }
            bool bad = false;
            for (auto& [k, v] : x.items())
                if (k != "race" && k != "design" && k != "ships") {
                    Error(p + PointerPart(k), subject, "unknown key " + Quoted(k));
                    bad = true;
                }
            if (bad) continue;
            if (!JsonUnsigned(x["race"], &r, &why) || !JsonUnsigned(x["design"], &d, &why)) {
                Error(p, subject, why);
                continue;
            }
            // r and d are cut to 99 before they are narrowed; otherwise 4294967296 would wrap to 0
            // and pass for the first race. This needs RaceMax and DesignMax to stay at 99 or less.
            // The message shows the numbers as they were given.
            if (!s.HasDesign(unsigned(std::min<uint64_t>(r, 99)), unsigned(std::min<uint64_t>(d, 99)))) {
                Error(p, subject,
                      "the file has no ship column for race " + std::to_string(r) + " design " + std::to_string(d));
                continue;
            }
            Edit e;
            e.kind = Kind::Fleet;
            e.f = FieldOf(FieldFleetShips);
            e.race = unsigned(r);
            e.index = s.game.planets[row].uSlot;
            e.design = unsigned(d);
            if (Value(x["ships"], p + "/ships", s.Subject(e), *e.f, &e, true)) Add(std::move(e), p + "/ships");
        }
    }

    // Reads one element of a race's "designs"; r has been checked by Race. The index must name a
    // design the race has, so a patch can change designs but not add any. Keys left out leave
    // their words as they are.
    void Design(const Json& j, const std::string& ptr, unsigned r) {
        if (!j.is_object() || !j.contains("index")) {
            Error(ptr, EnumOwner[r], "a design is an object with its \"index\"");
            return;
        }
        uint64_t d = 0;
        std::string why;
        if (!JsonUnsigned(j["index"], &d, &why)) {
            Error(ptr + "/index", EnumOwner[r], why);
            return;
        }
        if (!s.HasDesign(r, unsigned(std::min<uint64_t>(d, 99)))) {
            Error(ptr + "/index", EnumOwner[r], "the race has no design " + std::to_string(d));
            return;
        }
        const std::string subject = s.DesignSubject(r, unsigned(d));
        Edit proto;
        proto.kind = Kind::Design;
        proto.race = r;
        proto.index = unsigned(d);
        for (auto& [k, v] : j.items()) {
            const std::string p = ptr + PointerPart(k);
            if (k == "index") continue;
            bool group = false;
            const FieldDef* f = Named(AreaDesign, k, &group);
            if (!f) {
                Error(p, subject, "unknown key " + Quoted(k));
                continue;
            }
            if (group) {
                Group(v, p, subject, AreaDesign, f->pszJson, proto);
                continue;
            }
            Edit e = proto;
            e.f = f;
            if (Value(v, p, subject + " " + f->pszTitle, *f, &e, false)) Add(std::move(e), p);
        }
    }

    // A race's fleet row: {"slot": s, "ships": [six numbers or null]}.
    void FleetRow(const Json& j, const std::string& ptr, unsigned r) {
        uint64_t slot = 0;
        std::string why;
        if (!j.is_object() || !j.contains("slot") || !j.contains("ships")) {
            Error(ptr, EnumOwner[r], "{\"slot\": s, \"ships\": [...]} is needed");
            return;
        }
        for (auto& [k, v] : j.items())
            if (k != "slot" && k != "ships") {
                Error(ptr + PointerPart(k), EnumOwner[r], "unknown key " + Quoted(k));
                return;
            }
        if (!JsonUnsigned(j["slot"], &slot, &why)) {
            Error(ptr + "/slot", EnumOwner[r], why);
            return;
        }
        // Tested at full width, so that narrowing the slot for e.index below loses nothing.
        if (slot >= s.game.planets.size()) {
            Error(ptr + "/slot", EnumOwner[r], "the file has no planet slot " + std::to_string(slot));
            return;
        }
        const Json& ships = j["ships"];
        // The row must have all DesignMax columns, also those behind the race's last design. Null
        // is taken in the loop below for a word that the file does not have.
        if (!ships.is_array() || ships.size() != DesignMax) {
            Error(ptr + "/ships", EnumOwner[r], "an array of " + std::to_string(DesignMax) + " numbers is needed");
            return;
        }
        for (unsigned d = 0; d < DesignMax; ++d) {
            Edit e;
            e.kind = Kind::Fleet;
            e.f = FieldOf(FieldFleetShips);
            e.race = r;
            e.index = unsigned(slot);
            e.design = d;
            const std::string p = ptr + "/ships/" + std::to_string(d);
            if (Value(ships[d], p, s.Subject(e), *e.f, &e, true)) Add(std::move(e), p);
        }
    }

    // One technology of a field's list: {"id": n}, {"name": "..."} or both,
    // agreeing.  Its index in the field's catalogue, or -1 with the error said.
    int TechEntry(const Json& x, const std::string& q, const std::string& subject, unsigned field) {
        const TechField& tf = TechCatalogue[field];
        int entry = -1;
        std::string why;
        if (!x.is_object() || (!x.contains("id") && !x.contains("name"))) {
            Error(q, subject, "{\"id\": n, \"name\": \"...\"} is needed");
            return -1;
        }
        // The loop goes on after an unknown key, so that one run tells all of them before the
        // entry is given up.
        bool ok = true;
        for (auto& [xk, xv] : x.items())
            if (xk != "id" && xk != "name") {
                Error(q + PointerPart(xk), subject, "unknown key " + Quoted(xk));
                ok = false;
            }
        if (!ok) return -1;
        // The id and the name are looked up in this one field's catalogue. With both given, the
        // name has to lead to the entry the id found, so a mistyped id does not quietly pick
        // another technology.
        if (x.contains("id")) {
            uint64_t id = 0;
            if (!JsonUnsigned(x["id"], &id, &why)) {
                Error(q + "/id", subject, why);
                return -1;
            }
            // Held to 255 before the casts, which could turn a much larger number into an id that
            // exists.
            entry = id <= 255 ? TechEntryIndex(uint16_t(field), int(id)) : -1;
            if (entry < 0) {
                Error(q + "/id", subject, "the catalogue has no technology " + std::to_string(id) + " here");
                return -1;
            }
        }
        if (x.contains("name")) {
            if (!x["name"].is_string()) {
                Error(q + "/name", subject, "a name is needed");
                return -1;
            }
            // Unlike the names of enumerations, technology names are compared exactly, letter case
            // included.
            const std::string n = x["name"].get<std::string>();
            int byName = -1;
            for (uint16_t t = 0; t < tf.uCount; ++t)
                if (n == tf.pEntries[t].pszName) byName = t;
            if (byName < 0 || (entry >= 0 && byName != entry)) {
                Error(q + "/name", subject,
                      entry >= 0 ? "the name " + Quoted(n) + " does not agree with the id" +
                                       " (" + tf.pEntries[entry].pszName + ")"
                                 : "the catalogue has no technology " + Quoted(n) + " here");
                return -1;
            }
            entry = byName;
        }
        return entry;
    }

    // For a field that is named, the list is the whole set of known technologies: entries not
    // listed keep 0 in e.known and are cleared by LayEdits, so an empty array clears the field. A
    // field that is not named makes no edit.
    void Technologies(const Json& j, const std::string& ptr, unsigned r) {
        if (!j.is_object()) {
            Error(ptr, EnumOwner[r], "an object of technology fields is needed");
            return;
        }
        for (auto& [k, v] : j.items()) {
            const std::string p = ptr + PointerPart(k);
            int field = -1;
            for (int t = 0; t < TechFieldCount; ++t)
                if (k == TechCatalogue[t].pszName) field = t;
            if (field < 0) {
                Error(p, EnumOwner[r], "no technology field is called " + Quoted(k));
                continue;
            }
            const std::string subject = std::string(EnumOwner[r]) + " " + TechCatalogue[field].pszName;
            if (!v.is_array()) {
                Error(p, subject, "an array of technologies is needed");
                continue;
            }
            Edit e;
            e.kind = Kind::Tech;
            e.f = FieldOf(FieldTechKnown);
            e.race = r;
            e.index = unsigned(field);
            // One bad entry ends the list and drops its edit, since the entries read so far would
            // look like a shorter set with the rest to be cleared.
            bool ok = true;
            for (size_t i = 0; i < v.size() && ok; ++i) {
                const int entry = TechEntry(v[i], p + "/" + std::to_string(i), subject, unsigned(field));
                if (entry < 0) ok = false;
                else e.known[size_t(entry)] = 1;
            }
            if (ok) Add(std::move(e), p);
        }
    }

    void Race(const Json& j, const std::string& ptr) {
        SaveGame& g = s.game;
        uint64_t r = 0;
        std::string why;
        if (!j.is_object() || !j.contains("race")) {
            Error(ptr, "", "a race is an object with its \"race\"");
            return;
        }
        if (!JsonUnsigned(j["race"], &r, &why)) {
            Error(ptr + "/race", "", why);
            return;
        }
        // The number is tested at 64 bits before it is narrowed and used as an index. A save of
        // the other layout has no races at all, so that reason is told in place of a range.
        if (g.uLayout != LayoutNew || r >= g.uRaceCount || r >= RaceMax) {
            Error(ptr + "/race", "",
                  g.uLayout != LayoutNew ? "a release 1.0 save holds no races"
                                         : "the file holds races 0 to " + std::to_string(g.uRaceCount - 1) + ", not " +
                                               std::to_string(r));
            return;
        }
        const unsigned race = unsigned(r);
        const RaceBlock& b = g.races[race];
        for (auto& [k, v] : j.items()) {
            const std::string p = ptr + PointerPart(k);
            if (k == "race") continue;
            // The race's name and its number of designs can be left in the patch as long as they
            // agree with the file, but they make no edit.
            if (k == "name") {
                ReadOnly(v, p, std::string(EnumOwner[race]) + " name", EnumOwner[race]);
            } else if (k == FieldOf(FieldTreasury)->pszJson || k == FieldOf(FieldLeaderName)->pszJson) {
                Edit e;
                e.kind = Kind::Race;
                e.f = FieldOf(k == FieldOf(FieldTreasury)->pszJson ? FieldTreasury : FieldLeaderName);
                e.race = race;
                if (Value(v, p, s.Subject(e), *e.f, &e, true)) Add(std::move(e), p);
            } else if (k == FieldOf(FieldDesignCount)->pszJson) {
                ReadOnly(v, p, std::string(EnumOwner[race]) + " " + FieldOf(FieldDesignCount)->pszJson, b.uDesignCount);
            } else if (k == "designs") {
                if (!v.is_array()) Error(p, EnumOwner[race], "an array of designs is needed");
                else
                    for (size_t i = 0; i < v.size(); ++i) Design(v[i], p + "/" + std::to_string(i), race);
            } else if (k == "fleets") {
                if (!v.is_array()) Error(p, EnumOwner[race], "an array of fleet rows is needed");
                else
                    for (size_t i = 0; i < v.size(); ++i) FleetRow(v[i], p + "/" + std::to_string(i), race);
            } else if (k == FieldOf(FieldTechKnown)->pszJson) {
                Technologies(v, p, race);
            } else {
                Error(p, EnumOwner[race], "unknown key " + Quoted(k));
            }
        }
    }

    // Nothing in here makes an edit. The values describe the file, so an export taken from a save
    // with another number of planets or races is refused while its layout is still in the patch.
    void Layout(const Json& j, const std::string& ptr) {
        const SaveGame& g = s.game;
        if (!j.is_object()) {
            Error(ptr, "Layout", "an object is needed");
            return;
        }
        for (auto& [k, v] : j.items()) {
            const std::string p = ptr + PointerPart(k);
            const std::string subject = "layout " + Shown(k);
            if (k == "value") ReadOnly(v, p, subject, g.uLayout);
            else if (k == "release") ReadOnly(v, p, subject, g.uLayout == LayoutNew ? "1.2/1.3" : "1.0");
            else if (k == "planet_count") ReadOnly(v, p, subject, g.planets.size());
            else if (k == "race_count") ReadOnly(v, p, subject, g.uRaceCount);
            else Error(p, "Layout", "unknown key " + Quoted(k));
        }
    }

    void Top(const Json& doc) {
        if (!doc.is_object()) {
            Error("", "", "the patch is no JSON object");
            return;
        }
        for (auto& [k, v] : doc.items()) {
            const std::string p = PointerPart(k);
            if (k == "file") {
                // The name of the save the export was made from: informative,
                // so that one save's export applies to another.
                if (!v.is_string()) Error(p, "", "a file name as text is needed");
            } else if (k == "layout") {
                Layout(v, p);
            } else if (k == "planets" || k == "races") {
                if (!v.is_array()) {
                    Error(p, "", "an array is needed");
                    continue;
                }
                // Full is asked between planets and between races. One that was begun is read to
                // its end, so there may be more errors than the limit, and Finish cuts the list.
                for (size_t i = 0; i < v.size() && !s.Full(); ++i) {
                    if (k == "planets") Planet(v[i], p + "/" + std::to_string(i));
                    else Race(v[i], p + "/" + std::to_string(i));
                }
            } else {
                Error(p, "", "unknown key " + Quoted(k) + " (\"file\", \"layout\", \"planets\" and \"races\" are known)");
            }
        }
    }
};

// The line of a byte offset (1 for the first).
size_t LineOf(const std::string& text, size_t at) {
    // An offset behind the end is cut to the size of the text and gives the last line.
    return size_t(1) + size_t(std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n'));
}

// Nesting deeper than the export's is refused before parsing: true (with
// the error said) when the text opens more than kMostDepth levels.
bool NestedTooDeep(Session& s, const std::string& text) {
    // Counts brackets outside strings, so a name such as "[[[" is no nesting. The text may still
    // be malformed here: a closing bracket too many just lowers depth, and ReadJson tells the
    // fault.
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash uses up exactly one character. In a string that ends with two of them
            // the second is used up by the first, so the quote behind them does close the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMostDepth) {
                s.Error(s.name + ":" + std::to_string(LineOf(text, i)), "",
                        "nested deeper than " + std::to_string(kMostDepth) + " levels");
                return true;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

// A first pass over the JSON text: the first syntax error, and the first key
// given twice in one object (the parser would keep only the last).
struct KeyWatch : nlohmann::json_sax<Json> {
    // One set of seen keys for each object still open, the innermost last. Arrays push nothing,
    // and each object in an array gets its own set, so the planets of a list may all have a
    // "slot".
    std::vector<std::set<std::string>> keys;
    std::string duplicate, error;
    // The parser's position, counted from 1; 0 as long as there was no error.
    size_t errorAt = 0;
    // Values do not matter to this pass; returning true tells the parser to go on.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        keys.emplace_back();
        return true;
    }
    bool key(string_t& k) override {
        // insert gives false for a key the object already has. The first such key is kept and the
        // parse goes on, so that a syntax error further down is still found; ReadJson tells that
        // one first.
        if (!keys.empty() && !keys.back().insert(k).second && duplicate.empty()) duplicate = k;
        return true;
    }
    bool end_object() override {
        if (!keys.empty()) keys.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) override {
        errorAt = at;
        error = e.what();
        return false;
    }
};

// The document of a JSON patch: the watch finds syntax errors and doubled
// keys, then the parser builds it.  False with the error said.
bool ReadJson(Session& s, const std::string& text, Json* doc) {
    KeyWatch watch;
    bool parsed = false;
    try {
        // The document is built only after the watch came through without an error. Json::parse
        // throws on text it cannot read, and the catch turns that into an ordinary failure.
        parsed = Json::sax_parse(text, &watch) && watch.error.empty();
        if (parsed) *doc = Json::parse(text);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed) {
        std::string what = watch.error.empty() ? "it cannot be read" : watch.error;
        // nlohmann's message has a tag in square brackets, then the place up to "column N: ", then
        // the reason. The reason alone is kept; without such a colon, what follows the tag; and
        // without a tag find gives npos, npos + 1 is 0, and the whole text stays.
        const size_t colon = what.find(": ", what.find("column"));
        what = colon == std::string::npos ? what.substr(what.find(']') + 1) : what.substr(colon + 2);
        s.Error(s.name + ":" + std::to_string(LineOf(text, watch.errorAt ? watch.errorAt - 1 : 0)), "",
                "not valid JSON: " + Shown(what).substr(0, 120));
        return false;
    }
    if (!watch.duplicate.empty()) {
        s.Error(s.name + ":1", "", "the key " + Quoted(watch.duplicate) + " is given twice in one object");
        return false;
    }
    return true;
}

void ParseJsonPatch(Session& s, const std::string& text) {
    if (NestedTooDeep(s, text)) return;
    Json doc;
    if (!ReadJson(s, text, &doc)) return;
    try {
        JsonWalk{s}.Top(doc);
    } catch (const std::exception&) {
        // Every value is looked at only after its type was checked: this is
        // a fault of the walk, told rather than ended on.
        s.Error(s.name + ":1", "", "the patch cannot be read");
    }
}

// ---- CSV --------------------------------------------------------------------

struct CsvRecord {
    // The line the record starts on, counted from 1. A quoted line break can carry the record over
    // several lines.
    size_t line = 0;
    std::vector<std::string> cells;
};

// RFC 4180 with LF or CRLF line ends: quoted fields may hold commas, quotes
// ("") and line breaks.
bool ParseCsv(const std::string& text, std::vector<CsvRecord>* out, size_t* badLine, std::string* why) {
    // line follows the line feeds inside quoted fields too, so later messages name the line an
    // editor shows. One round of the outer loop reads one record, and one of the loop inside it
    // reads one cell.
    size_t i = 0, line = 1;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;   // a byte-order mark of a spreadsheet
    while (i < text.size()) {
        CsvRecord rec;
        rec.line = line;
        for (;;) {
            std::string cell;
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        *badLine = rec.line;
                        *why = "a quoted field is not closed";
                        return false;
                    }
                    if (text[i] == '"') {
                        // A doubled quote stands for one and the field goes on: "a""b" gives the
                        // cell a"b.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    cell += text[i++];
                }
                // Only a comma, a line end or the end of the text may follow the closing quote. A
                // carriage return counts as a line end when a line feed or the end of the text
                // comes next.
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') &&
                    !(text[i] == '\r' && i + 1 == text.size())) {
                    *badLine = line;
                    *why = "text follows a closing quote";
                    return false;
                }
            } else {
                // A carriage return in the middle of a line is kept as part of the cell, since by
                // itself it ends a line only at the end of the text.
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) {
                    if (text[i] == '"') {
                        *badLine = line;
                        *why = "a quote inside a field that does not start with one";
                        return false;
                    }
                    cell += text[i++];
                }
            }
            rec.cells.push_back(std::move(cell));
            // A comma always opens another cell, so a line "a," has two cells, the second one
            // empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            // The two steps pass over CR LF, a single LF or a last CR, and over nothing at the end
            // of the text.
            if (i < text.size() && text[i] == '\r') ++i;
            if (i < text.size() && text[i] == '\n') ++i, ++line;
            break;
        }
        // A line with nothing on it (the end of a spreadsheet's output) is no record.
        if (!(rec.cells.size() == 1 && rec.cells[0].empty())) out->push_back(std::move(rec));
    }
    return true;
}

// The formula guard of the export: a text a spreadsheet would run gets a '.
std::string Guard(const std::string& s) {
    // strchr also finds the terminator of its list, so a text starting with a zero byte has to be
    // ruled out first. =A1 becomes '=A1.
    return !s.empty() && s[0] != '\0' && std::strchr("=+-@\t\r", s[0]) ? "'" + s : s;
}
// Takes the ' off only when a guarded character follows it, so a name like 'Tis keeps its own.
std::string Unguard(const std::string& s) {
    return s.size() > 1 && s[0] == '\'' && std::strchr("=+-@\t\r", s[1]) ? s.substr(1) : s;
}

// What a column title, or the field name of a --set or --where, stands for. race and design mean
// something for ship columns alone and stay 0 for the others, so comparing all three members tells
// whether two columns are the same.
struct CsvColumn {
    const FieldDef* f = nullptr;   // FieldFleetShips for a ship column
    unsigned race = 0, design = 0;
};

// The CSV cell the export writes for a column of a planet.
std::string ExportCell(const SaveGame& g, int row, const CsvColumn& c) {
    // ReadCsvRow compares cells with this text, so it has to match what the export writes, down to
    // the guard and the empty cell for a missing ship word. Any difference would turn untouched
    // cells into edits.
    const PlanetRecord& p = g.planets[row];
    if (c.f->id == FieldPlanetName) return Guard(FieldText(p.bytes + PlName, 12));
    if (c.f->id == FieldStarIndex) return std::to_string(p.uSlot);
    if (c.f->id == FieldFleetShips) {
        const uint16_t* w = FleetWord(g, uint16_t(c.race), p.uSlot, uint16_t(c.design));
        return w ? std::to_string(*w) : "";
    }
    const uint16_t v = PlanetWord(p, uint16_t(c.f->uOffset));
    return c.f->ppszNames ? Guard(FieldEnumName(*c.f, v)) : std::to_string(v);
}

// A value typed as text (CSV cells, --set): a number, an enumeration's name
// or number, or a name.
bool TextValue(const std::string& raw, const FieldDef& f, Edit* e, std::string* why) {
    // A text is taken as it stands, blanks included. The reason ToCp437 gives has no subject, so
    // the text is put in front of it.
    if (f.type == TypeText) {
        if (!ToCp437(raw, &e->text, why)) {
            *why = Quoted(raw) + " " + *why;
            return false;
        }
        return true;
    }
    // Digits are tried first, so a number is read as one even for a field with names. Its range is
    // left to CheckEdits.
    if (ParseUnsigned(raw, &e->number)) return true;
    const std::string t = Trim(raw);
    // With a sign in front a number was meant, so "-3" is told as below 0 and not as an unknown
    // name.
    if (f.ppszNames && !t.empty() && !(t[0] == '-' || t[0] == '+')) {
        const int64_t v = EnumByName(f, t, why);
        if (v < 0) return false;
        e->number = uint64_t(v);
        return true;
    }
    // Called below 0 only when digits alone follow the minus; "-x" gets the last message.
    if (!t.empty() && t[0] == '-' && t.size() > 1 && std::all_of(t.begin() + 1, t.end(), ::isdigit)) {
        *why = Shown(t) + " is below 0";
        return false;
    }
    *why = t.empty() ? "a value is needed" : Quoted(t) + " is no number";
    return false;
}

// The column a title of the header names: a field of the grid or a ship
// column ("Player: Scout").  The number of columns it matches; col gets the
// last of them.
int CsvColumnOf(const SaveGame& g, const std::string& title, CsvColumn* col) {
    // The search does not stop at the first match, because two designs of one race may have the
    // same name and the title then does not tell which column is meant.
    int matches = 0;
    for (const FieldDef* f : GridFieldOrder())
        if (title == f->pszTitle) col->f = f, ++matches;
    // The counts of races and designs are held to RaceMax and DesignMax here before they index the
    // arrays.
    if (g.uLayout == LayoutNew)
        for (unsigned r = 0; r < g.uRaceCount && r < RaceMax; ++r)
            for (unsigned d = 0; d < g.races[r].uDesignCount && d < DesignMax; ++d)
                if (title == std::string(EnumOwner[r]) + ": " + Glyphs(DesignNameBytes(g.races[r].designs[d])))
                    *col = {FieldOf(FieldFleetShips), r, d}, ++matches;
    return matches;
}

// The header: the export's titles, each once, the Star Index among them.
// False (with every error said) when the rows cannot be read by it.
bool ReadCsvHeader(Session& s, const CsvRecord& head, std::vector<CsvColumn>* columns, int* slotColumn) {
    // The loop goes over the whole header, so that all its faults are told. A title that fails is
    // not pushed, which shifts the columns behind it against the cells, but then headerOk is false
    // and the rows are not read.
    bool headerOk = true;
    for (size_t c = 0; c < head.cells.size(); ++c) {
        const std::string title = Unguard(head.cells[c]);
        CsvColumn col;
        const int matches = CsvColumnOf(s.game, title, &col);
        const std::string where = s.name + ":" + std::to_string(head.line);
        if (matches != 1) {
            s.Error(where, "", matches ? "the column " + Quoted(title) + " names more than one ship column"
                                       : "no column of the export is titled " + Quoted(title));
            headerOk = false;
            continue;
        }
        // All ship columns share one field, so race and design have to be compared as well.
        for (size_t k = 0; k < columns->size(); ++k)
            if ((*columns)[k].f == col.f && (*columns)[k].race == col.race && (*columns)[k].design == col.design) {
                s.Error(where, "", "the column " + Quoted(title) + " is given twice");
                headerOk = false;
            }
        if (col.f->id == FieldStarIndex) *slotColumn = int(c);
        columns->push_back(col);
    }
    if (!headerOk) return false;
    if (*slotColumn < 0) {
        s.Error(s.name + ":" + std::to_string(head.line), "", "the rows are matched by their \"Star Index\": give that column");
        return false;
    }
    return true;
}

// One row of a CSV patch: the planet its Star Index names (once in the
// patch), then an edit for each cell that differs from what the export
// writes.  rowsSeen: the line each planet's row was on.
void ReadCsvRow(Session& s, const CsvRecord& rec, const std::vector<CsvColumn>& columns, int slotColumn,
                std::map<int, size_t>* rowsSeen) {
    const SaveGame& g = s.game;
    const std::string where = s.name + ":" + std::to_string(rec.line);
    // Cells and columns are walked with one index below, so their numbers must agree first.
    if (rec.cells.size() != columns.size()) {
        s.Error(where, "", "the line has " + std::to_string(rec.cells.size()) + " fields, the header " +
                               std::to_string(columns.size()));
        return;
    }
    uint64_t slot = 0;
    if (!ParseUnsigned(rec.cells[size_t(slotColumn)], &slot)) {
        s.Error(where, "", "the Star Index " + Quoted(rec.cells[size_t(slotColumn)]) + " is no number");
        return;
    }
    const int row = s.RowOfSlot(slot);
    if (row < 0) {
        s.Error(where, "", "no planet has Star Index " + std::to_string(slot));
        return;
    }
    // A planet in two lines is refused even when both lines say the same, unlike a field given
    // twice in JSON.
    if (rowsSeen->count(row)) {
        s.Error(where, "", "Star Index " + std::to_string(slot) + " is in line " + std::to_string((*rowsSeen)[row]) + " already");
        return;
    }
    (*rowsSeen)[row] = rec.line;
    std::string why;
    for (size_t c = 0; c < columns.size(); ++c) {
        const CsvColumn& col = columns[c];
        if (int(c) == slotColumn) continue;
        // A cell as the export writes the file's value is no change.
        const std::string& cell = rec.cells[c];
        // Compared before it is read as a value, so that an unchanged cell passes even when it
        // could not be read, such as the empty cell of a missing ship word.
        if (cell == ExportCell(g, row, col)) continue;
        Edit e;
        e.f = col.f;
        e.row = row;
        e.index = g.planets[row].uSlot;
        // An Edit starts out as Kind::Planet. Without the switch to Kind::Fleet, Current and
        // LayEdits would take a ship column's offset for one in the planet's record.
        if (col.f->id == FieldFleetShips) {
            e.kind = Kind::Fleet;
            e.race = col.race;
            e.design = col.design;
        }
        // Blanks around a name may belong to it and are kept. Around a number or an enumeration's
        // name they are cut off before the ' is looked for.
        if (!TextValue(col.f->type == TypeText ? Unguard(cell) : Unguard(Trim(cell)), *col.f, &e, &why)) {
            s.Error(where, s.Subject(e), why);
            continue;
        }
        e.where = where;
        s.edits.push_back(std::move(e));
    }
}

void ParseCsvPatch(Session& s, const std::string& text) {
    // Testing the whole text first lets ParseCsv work byte by byte, because in valid UTF-8 no byte
    // of a longer character can look like a comma, a quote or a line end.
    const size_t bad = BadUtf8At(text);
    if (bad != std::string::npos) {
        s.Error(s.name + ":" + std::to_string(LineOf(text, bad)), "", "not valid UTF-8");
        return;
    }
    std::vector<CsvRecord> records;
    size_t badLine = 0;
    std::string why;
    if (!ParseCsv(text, &records, &badLine, &why)) {
        s.Error(s.name + ":" + std::to_string(badLine), "", why);
        return;
    }
    if (records.empty()) {
        s.Error(s.name + ":1", "", "the patch is empty");
        return;
    }
    std::vector<CsvColumn> columns;
    int slotColumn = -1;
    if (!ReadCsvHeader(s, records[0], &columns, &slotColumn)) return;
    std::map<int, size_t> rowsSeen;
    // Record 0 was the header. Errors and edits are counted between rows, so a row that was begun
    // is read to its end.
    for (size_t k = 1; k < records.size() && !s.Full(); ++k) {
        const CsvRecord& rec = records[k];
        if (s.edits.size() >= kMostEdits) {
            s.Error(s.name + ":" + std::to_string(rec.line), "", "the patch holds more than " + std::to_string(kMostEdits) + " values");
            break;
        }
        ReadCsvRow(s, rec, columns, slotColumn, &rowsSeen);
    }
}

// ---- Checking and laying the edits over the image ----------------------------

// Checks each edit against the table of fields and the file; true when all
// hold.
bool CheckEdits(Session& s) {
    // Only errors added after this point decide the result; those from reading are seen by Finish.
    const size_t before = s.pending.size();
    // The same field given twice must be given the same value.
    std::map<std::string, size_t> first;
    for (size_t i = 0; i < s.edits.size(); ++i) {
        const Edit& e = s.edits[i];
        // emplace keeps the first edit of a key, so a third one is compared with the first as
        // well. The same value may be given twice, as when a star's ships are listed under the
        // planet and under the race.
        auto [it, fresh] = first.emplace(e.Key(), i);
        s.checking = i;
        if (!fresh && !s.edits[it->second].SameValue(e))
            s.Error(e.where, s.Subject(e), "does not agree with " + s.edits[it->second].where);
    }
    for (size_t i = 0; i < s.edits.size(); ++i) {
        const Edit& e = s.edits[i];
        s.checking = i;
        const FieldDef& f = *e.f;
        uint64_t now = 0;
        std::string nowText;
        // now and nowText are what the file holds, since no edit is laid before all checks are
        // through.
        const bool has = s.Current(e, &now, &nowText);
        if (e.null) {
            if (has) s.Error(e.where, s.Subject(e), "a number is needed, not null (the file holds " + std::to_string(now) + ")");
            continue;
        }
        if (e.kind == Kind::Tech) {
            // Without the race's whole technology area the flags cannot be changed, but a list
            // equal to the flags in memory is no change and passes.
            if (!s.game.techAreaRead[e.race]) {
                uint8_t cur[TechEntryMax];
                std::copy(s.game.known.flags[e.race][e.index], s.game.known.flags[e.race][e.index] + TechEntryMax, cur);
                if (!std::equal(cur, cur + TechEntryMax, e.known.begin()))
                    s.Error(e.where, s.Subject(e), "the file does not hold this race's whole technology area");
            }
            continue;
        }
        if (!has) {
            s.Error(e.where, s.Subject(e), "the file holds no value here");
            continue;
        }
        if (f.type == TypeText) {
            // LayEdits copies a changed text into its fixed field without testing the size again,
            // so the length test below is what bounds that copy.
            if (e.text == nowText) continue;
            if (e.text.size() > f.uMax)
                s.Error(e.where, s.Subject(e),
                        Quoted(Glyphs(e.text)) + " is longer than " + std::to_string(f.uMax) + " characters");
            continue;
        }
        // What the file already holds passes whatever the range says: with a top of 200 and 250 in
        // the file, 250 may be repeated but 201 is refused.
        if (e.number == now) continue;
        if (e.number > f.uMax) {
            s.Error(e.where, s.Subject(e), std::to_string(e.number) + " is above " + std::to_string(f.uMax));
            continue;
        }
        // Comes after the range test, so that the cast to 32 bits loses nothing.
        if (f.ppszNames && !FieldValueAllowed(f, uint32_t(e.number)))
            s.Error(e.where, s.Subject(e),
                    std::to_string(e.number) + " is not a value of " + f.pszTitle + " (" + FieldValueList(f) + ")");
        // Comes after the test for an unchanged number. A fleet row lists all design columns, and
        // those behind the race's designs may repeat the file's number but not change it.
        if (e.kind == Kind::Fleet && !s.HasDesign(e.race, e.design))
            s.Error(e.where, s.Subject(e), std::string(EnumOwner[e.race]) + " has no design " + std::to_string(e.design));
    }
    s.checking = SIZE_MAX;
    return s.pending.size() == before;
}

// Lays the checked edits over the image as the editor's edits do: a planet
// name clears its twelve bytes first, a design name keeps the bytes behind
// its terminator, technologies change their known flags.
void LayEdits(Session& s) {
    SaveGame& g = s.game;
    // Runs only after CheckEdits has passed all the edits and does not check them again. A field
    // given twice is written twice with the same value.
    for (const Edit& e : s.edits) {
        uint64_t now = 0;
        std::string nowText;
        // A null got through the checks because the file holds nothing there, so there is nothing
        // to write.
        if (e.null || !s.Current(e, &now, &nowText)) continue;
        const FieldDef& f = *e.f;
        switch (e.kind) {
        case Kind::Planet:
            if (f.type == TypeText) {
                // An equal name must be left alone: clearing the field would wipe bytes behind the
                // terminator, and the save would differ without a change to the name.
                if (e.text == nowText) break;
                uint8_t* field = g.planets[e.row].bytes + PlName;
                // Changing "Centauri" to "Sol" this way leaves three letters and nine zero bytes.
                std::memset(field, 0, 12);
                std::memcpy(field, e.text.data(), e.text.size());
            } else if (e.number != now) {
                SetPlanetWord(g.planets[e.row], uint16_t(f.uOffset), uint16_t(e.number));
            }
            break;
        case Kind::Fleet:
            if (uint16_t* w = FleetWord(g, uint16_t(e.race), uint16_t(e.index), uint16_t(e.design))) *w = uint16_t(e.number);
            break;
        case Kind::Race:
            if (f.id == FieldLeaderName) {
                // As the races window stores a name: the 15 bytes cleared first.
                if (e.text == nowText) break;
                // A name within the checked length leaves zero bytes behind it, so no terminator
                // has to be written.
                std::memset(g.races[e.race].leader, 0, LeaderNameBytes);
                std::memcpy(g.races[e.race].leader, e.text.data(), e.text.size());
            } else {
                g.races[e.race].uTreasury = uint32_t(e.number);
            }
            break;
        case Kind::Design: {
            ShipDesign& d = g.races[e.race].designs[e.index];
            if (f.type == TypeText) {
                if (e.text == nowText) break;
                // Writes the letters and one terminator: "Ax" over "Scout" leaves the u and the t
                // of the old name behind the zero byte.
                std::memcpy(d.bytes + SdName, e.text.data(), e.text.size());
                d.bytes[SdName + e.text.size()] = 0;
            } else if (e.number != now) {
                SetDesignWord(d, uint16_t(f.uOffset), uint16_t(e.number));
            }
            break;
        }
        case Kind::Tech:
            for (uint16_t t = 0; t < TechCatalogue[e.index].uCount; ++t)
                SetTechKnown(g, uint16_t(e.race), uint16_t(e.index), t, e.known[t] != 0);
            break;
        }
    }
}

bool Finish(Session& s) {
    // The edits that were read are checked even after other errors, so
    // that one run tells every error.
    const bool read = s.pending.empty();
    // read has to be taken before this call, as CheckEdits adds its errors to the same list.
    const bool checked = CheckEdits(s);
    // The sort has to be stable: errors found between the same two edits share a key and must keep
    // the order they were found in.
    std::stable_sort(s.pending.begin(), s.pending.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The limit is applied after sorting, so what it drops stands last in the patch and was not
    // merely found last.
    for (size_t i = 0; i < s.pending.size() && i < kMostErrors; ++i) s.errors->push_back(std::move(s.pending[i].second));
    if (s.pending.size() >= kMostErrors) s.errors->push_back((s.name.empty() ? "--set" : s.name) + ": and more errors");
    // One error from reading or checking keeps all the edits out, so the image takes the whole
    // patch or stays as it was.
    if (!checked || !read) return false;
    LayEdits(s);
    return true;
}

// ---- --set and --where --------------------------------------------------------

// A planet field by its CSV title or JSON name, letter case ignored: the
// grid's columns, the funding words ("Funding 1", "funding[0]") and the
// ship columns ("Player: Scout").
bool PlanetField(const SaveGame& g, const std::string& name, CsvColumn* out) {
    // The table is searched before the ship columns, and the first match is taken without looking
    // for another.
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        if (f.area != AreaPlanet) continue;
        // The words of a group share their JSON name, so for them it counts only with the element,
        // as in funding[0]. The bare name would always lead to the first word.
        const bool named = SameNoCase(name, f.pszTitle) || (f.uElements == 1 && SameNoCase(name, f.pszJson)) ||
                           (f.uElements > 1 && SameNoCase(name, FieldWordName(f)));
        if (named) {
            *out = {&f, 0, 0};
            return true;
        }
    }
    if (g.uLayout == LayoutNew)
        for (unsigned r = 0; r < g.uRaceCount && r < RaceMax; ++r)
            for (unsigned d = 0; d < g.races[r].uDesignCount && d < DesignMax; ++d)
                if (SameNoCase(name, std::string(EnumOwner[r]) + ": " + Glyphs(DesignNameBytes(g.races[r].designs[d])))) {
                    *out = {FieldOf(FieldFleetShips), r, d};
                    return true;
                }
    return false;
}

// A --set's value for a field whose current value is `now`: +N and -N step
// it within the field's range, as a typed number is clamped.
bool SetValue(const SetArg& a, const FieldDef& f, uint64_t now, Edit* e, std::string* why) {
    const std::string v = Trim(a.value);
    // In a text + and - are characters like any other, so texts go straight to TextValue, as does
    // a sign with nothing behind it.
    if (f.type != TypeText && v.size() > 1 && (v[0] == '+' || v[0] == '-')) {
        uint64_t step = 0;
        if (!ParseUnsigned(v.substr(1), &step)) {
            *why = Quoted(v) + " is no step";
            return false;
        }
        // Both ends are held: with a top of 200, +50 on 180 gives 200, and -50 on 30 gives 0,
        // where the unsigned subtraction would wrap around.
        e->number = v[0] == '+' ? std::min<uint64_t>(now + step, f.uMax) : (step >= now ? 0 : now - step);
        return true;
    }
    return TextValue(a.value, f, e, why);
}

// One --where: clears in chosen the planets it does not hold for.  A name
// of an enumeration picks the planets the grid shows with it.
void ApplyWhere(Session& s, const SetArg& w, std::vector<bool>* chosen) {
    const SaveGame& g = s.game;
    const std::string where = "--where " + Shown(w.text);
    CsvColumn col;
    if (!PlanetField(g, w.field, &col)) {
        s.Error(where, "", "no planet field is called " + Quoted(w.field));
        return;
    }
    const FieldDef& f = *col.f;
    std::string why;
    const bool isName = f.type == TypeText;
    uint64_t wanted = 0;
    std::string wantedText;
    if (isName) {
        if (!ToCp437(w.value, &wantedText, &why)) {
            s.Error(where, "", Quoted(w.value) + " " + why);
            return;
        }
    } else if (!ParseUnsigned(w.value, &wanted) && !f.ppszNames) {
        s.Error(where, "", Quoted(w.value) + " is no number");
        return;
    }
    // If this is false the field has names, since a word without them has returned above. The loop
    // below relies on that when it reads ppszNames.
    const bool byNumber = isName || ParseUnsigned(w.value, &wanted);
    bool anyName = false;
    // All 17 entries are asked, not just the choices EnumByName accepts, because planets are
    // picked by the name they are shown with.
    for (uint16_t i = 0; !byNumber && i < 17; ++i) anyName = anyName || (f.ppszNames[i][0] && SameNoCase(Trim(w.value), f.ppszNames[i]));
    if (!byNumber && !anyName) {
        s.Error(where, "", Quoted(w.value) + " is not a name of " + f.pszTitle + " (" + FieldValueList(f) + ")");
        return;
    }
    for (size_t i = 0; i < g.planets.size(); ++i) {
        const PlanetRecord& p = g.planets[i];
        bool holds;
        if (isName) {
            holds = PlanetNameBytes(p) == wantedText;
        } else if (f.id == FieldFleetShips) {
            // A planet without this ship word is not picked, not even when 0 is asked for.
            const uint16_t* x = FleetWord(g, uint16_t(col.race), p.uSlot, uint16_t(col.design));
            holds = x && *x == wanted;
        } else {
            const uint16_t v = PlanetWord(p, uint16_t(f.uOffset));
            // A number picks planets with exactly that value, while a name picks all values that
            // are shown with that name, which can be several when the field counts in steps.
            holds = byNumber ? v == wanted : SameNoCase(Trim(w.value), FieldEnumName(f, v));
        }
        (*chosen)[i] = (*chosen)[i] && holds;
    }
}

// What a --set's target names: "star N", "race N", a race's name or a
// planet's name (exact, else letter case ignored).  rows gets the planets,
// race the race (-1 for none); false (with the error said) when it names
// nothing, or more than one thing.
bool SetTarget(Session& s, const std::string& t, const std::string& where, std::vector<int>* rows, int* race) {
    const SaveGame& g = s.game;
    uint64_t n = 0;
    std::string bytes;
    std::string why;
    // The form needs a number behind the word, so a planet called "Star Base" fails ParseUnsigned
    // and is looked up by name below.
    if (t.size() > 5 && SameNoCase(t.substr(0, 5), "star ") && ParseUnsigned(t.substr(5), &n)) {
        const int row = s.RowOfSlot(n);
        if (row < 0) {
            s.Error(where, "", "no planet has Star Index " + std::to_string(n));
            return false;
        }
        rows->push_back(row);
        return true;
    }
    // The number is cut to 99 so that a huge one cannot wrap to a valid race as an int. Whether
    // the file has the race is asked in SetRaceField.
    if (t.size() > 5 && SameNoCase(t.substr(0, 5), "race ") && ParseUnsigned(t.substr(5), &n)) {
        *race = int(std::min<uint64_t>(n, 99));
        return true;
    }
    for (int r = 0; r < RaceMax; ++r)
        if (SameNoCase(t, EnumOwner[r])) *race = r;
    if (ToCp437(t, &bytes, &why)) {
        // Loose matches count only when no planet has exactly this name, so with both "Sol" and
        // "SOL" in the galaxy each can still be named.
        std::vector<int> exact, loose;
        for (size_t i = 0; i < g.planets.size(); ++i) {
            const std::string pn = PlanetNameBytes(g.planets[i]);
            if (pn == bytes) exact.push_back(int(i));
            else if (SameNoCase(pn, bytes)) loose.push_back(int(i));
        }
        *rows = exact.empty() ? loose : exact;
    }
    // Race names and planet names have both been searched by now, so a planet called like a race
    // is told as ambiguous and neither is preferred.
    if (*race >= 0 && !rows->empty()) {
        s.Error(where, "", Quoted(t) + " names a race and a planet; write \"race N\" or \"star N\"");
        return false;
    }
    if (rows->size() > 1) {
        s.Error(where, "", std::to_string(rows->size()) + " planets are named " + Quoted(t) + "; write \"star N\"");
        return false;
    }
    if (*race < 0 && rows->empty()) {
        s.Error(where, "", "no planet or race is named " + Quoted(t));
        return false;
    }
    return true;
}

// A --set of a race's field: its treasury or its leader's name.
void SetRaceField(Session& s, const SetArg& a, const std::string& where, int race) {
    const SaveGame& g = s.game;
    // SetTarget does not compare the race with the file, so this has to come before races[race] is
    // read.
    if (g.uLayout != LayoutNew || race >= g.uRaceCount) {
        s.Error(where, "", g.uLayout != LayoutNew ? "a release 1.0 save holds no races"
                                                  : "the file holds races 0 to " + std::to_string(g.uRaceCount - 1));
        return;
    }
    const FieldDef* leader = FieldOf(FieldLeaderName);
    const bool isLeader = SameNoCase(a.field, leader->pszTitle) || SameNoCase(a.field, leader->pszJson);
    // Whatever is not the leader's name is tried as the treasury, and the test below refuses what
    // is neither.
    const FieldDef* t = isLeader ? leader : FieldOf(FieldTreasury);
    if (!(SameNoCase(a.field, t->pszTitle) || SameNoCase(a.field, t->pszJson))) {
        const FieldDef* dc = FieldOf(FieldDesignCount);
        const bool readOnly = SameNoCase(a.field, dc->pszTitle) || SameNoCase(a.field, dc->pszJson) ||
                              SameNoCase(a.field, "name");
        s.Error(where, EnumOwner[race],
                readOnly ? Quoted(a.field) + " is only for reading" : "no race field is called " + Quoted(a.field));
        return;
    }
    Edit e;
    e.kind = Kind::Race;
    e.f = t;
    e.race = unsigned(race);
    e.where = where;
    std::string why;
    // Asked before SetValue, because a step such as +100 would otherwise start from a treasury the
    // file does not hold.
    if (isLeader ? !g.races[race].bLeaderRead : !g.races[race].bTreasuryRead) {
        s.Error(where, s.Subject(e), isLeader ? "the file holds no leader's name for this race"
                                              : "the file holds no treasury for this race");
        return;
    }
    // The 0 given for the leader is not used, since a text takes no step.
    if (!SetValue(a, *t, isLeader ? 0 : g.races[race].uTreasury, &e, &why)) {
        s.Error(where, s.Subject(e), why);
        return;
    }
    s.edits.push_back(std::move(e));
}

// A --set of a planet field on the planets of rows; the first value that
// cannot be set ends it.
void SetPlanetField(Session& s, const SetArg& a, const std::string& where, const std::vector<int>& rows) {
    const SaveGame& g = s.game;
    CsvColumn col;
    if (!PlanetField(g, a.field, &col)) {
        s.Error(where, "", "no planet field is called " + Quoted(a.field));
        return;
    }
    // Refused before the planets are gone through, so the message comes once and not for each of
    // them.
    if (col.f->type == TypeSlot) {
        s.Error(where, "", "the Star Index places a planet in the file and is not set from the command line");
        return;
    }
    for (int row : rows) {
        Edit e;
        e.f = col.f;
        e.row = row;
        e.index = g.planets[row].uSlot;
        e.where = where;
        if (col.f->id == FieldFleetShips) {
            e.kind = Kind::Fleet;
            e.race = col.race;
            e.design = col.design;
        }
        uint64_t now = 0;
        std::string nowText, why;
        // The result is not needed: where the file has no word, now stays 0 and CheckEdits tells
        // that the value is missing. now comes from the image, where earlier --set edits are not
        // laid yet, so +5 given twice on 100 makes 105 both times.
        s.Current(e, &now, &nowText);
        if (!SetValue(a, *col.f, now, &e, &why)) {
            s.Error(where, s.Subject(e), why);
            break;
        }
        s.edits.push_back(std::move(e));
    }
}

}  // namespace

// Lists the choices with their numbers for messages, counted as EnumByName counts them, so that
// what is shown is also what is accepted. f must have names. With a divisor above 1 the range and
// the step follow, since values between the choices are allowed there.
std::string FieldValueList(const FieldDef& f) {
    const uint16_t n = FieldChoiceCount(f);
    const uint32_t div = f.uDivisor ? f.uDivisor : 1;
    const bool lastIsTop = f.uMax >= 16 * div;
    std::string out;
    for (uint16_t i = 0; i < n; ++i) {
        const uint32_t v = lastIsTop && i + 1 == n ? f.uMax : i * div;
        if (!out.empty()) out += ", ";
        out += std::string(f.ppszNames[i]) + " (" + std::to_string(v) + ")";
    }
    if (div > 1) out += "; 0 to " + std::to_string(f.uMax) + ", rounded down to steps of " + std::to_string(div);
    return out;
}

// Reads a patch of either shape and lays it over game. False leaves game as it was and adds the
// reasons to errors. The name passes through Shown once, here, because the messages start with it.
bool ApplyPatchText(SaveGame& game, const std::string& text, const std::string& name,
                    std::vector<std::string>* errors) {
    Session s{game, Shown(name), {}, errors, {}};
    // Asked before anything is parsed. Finish is still needed, since it moves the error from
    // pending to the caller's list.
    if (text.size() > MaxPatchBytes) {
        s.Error(s.name, "", "the patch is larger than " + std::to_string(MaxPatchBytes >> 20) + " MB");
        return Finish(s);
    }
    // The first character behind blanks and a byte-order mark tells the shape: { means JSON, and
    // all else is read as CSV, an empty text included. The parsers get the whole text, so their
    // line numbers count from its start.
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    if (text.compare(first, 3, "\xEF\xBB\xBF") == 0) first += 3;
    if (first < text.size() && text[first] == '{')
        ParseJsonPatch(s, text);
    else
        ParseCsvPatch(s, text);
    return Finish(s);
}

// Splits target.field=value at the first = and at the last dot before it, so a value may hold more
// = signs and a target may hold dots: A.B.name=x=y gives the target A.B, the field name and the
// value x=y. Without allowTarget a dot belongs to the field. *out is written only on success.
bool ParseSetArg(const std::string& text, bool allowTarget, SetArg* out) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    SetArg a;
    a.text = text;
    // Not trimmed, since blanks may belong to a name; numbers are trimmed where they are read.
    a.value = text.substr(eq + 1);
    const std::string left = text.substr(0, eq);
    const size_t dot = allowTarget ? left.rfind('.') : std::string::npos;
    if (dot != std::string::npos) {
        a.target = Trim(left.substr(0, dot));
        a.field = Trim(left.substr(dot + 1));
        if (a.target.empty()) return false;
    } else {
        a.field = Trim(left);
    }
    if (a.field.empty()) return false;
    *out = std::move(a);
    return true;
}

// Treats all the --set arguments as one patch. The conditions narrow one choice of planets, a
// --set without a target goes to that choice, and Finish checks and lays all the edits together,
// so one bad argument keeps the others out as well. The session's empty name makes Finish write
// "--set" in its last line.
bool ApplySetArgs(SaveGame& game, const std::vector<SetArg>& sets, const std::vector<SetArg>& wheres,
                  std::vector<std::string>* errors, size_t* picked) {
    Session s{game, "", {}, errors, {}};
    // The planets every --where holds for.
    std::vector<bool> chosen(game.planets.size(), true);
    for (const SetArg& w : wheres) ApplyWhere(s, w, &chosen);
    // Without a condition chosen still holds all planets, so 0 is given to tell the caller that
    // none was picked.
    if (picked) *picked = wheres.empty() ? 0 : size_t(std::count(chosen.begin(), chosen.end(), true));

    for (const SetArg& a : sets) {
        const std::string where = "--set " + Shown(a.text);
        std::vector<int> rows;
        int race = -1;
        if (a.target.empty()) {
            for (size_t i = 0; i < chosen.size(); ++i)
                if (chosen[i] && !wheres.empty()) rows.push_back(int(i));
        } else if (!SetTarget(s, a.target, where, &rows, &race)) {
            continue;
        }
        // SetTarget gives a race or one planet, never both, so race alone decides. It stays -1 for
        // a --set without a target.
        if (race >= 0) SetRaceField(s, a, where, race);
        else SetPlanetField(s, a, where, rows);
    }
    return Finish(s);
}
