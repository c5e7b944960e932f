// Export for scripts: `--csv FILE` writes the planet table as CSV, `--json
// FILE` the whole image as one JSON document, both to standard output.
// Runs before anything touches the screen and needs no terminal.
//
// Text from the file (planet and design names) is bytes of the game's code
// page 437; both exports give it as UTF-8 of those glyphs, byte for byte (the
// mapping is one to one, so the bytes can be recovered), and never as raw
// control codes.  In CSV a text field that a spreadsheet would take for a
// formula (first character = + - @, tab or carriage return) gets a leading
// apostrophe; the JSON document always carries the text exactly.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "grid/grid.h"
#include "platform/cp437.h"
#include "savegame/savefile.h"
#include "savegame/savegame.h"
#include "savegame/techcat.h"

namespace {

using Json = nlohmann::ordered_json;

// ---- Reading the file -------------------------------------------------------

bool IsGalaxySize(uint16_t v) { return v == 24 || v == 48 || v == 70 || v == 108; }

// Loads the save as the load command does, with the reason of a refusal
// for standard error.
bool ReadExportImage(const std::string& name, uint16_t releaseOption, SaveGame* game, std::string* error) {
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

// ---- Shared pieces ----------------------------------------------------------

// The name bytes of a field (up to its first 0) as UTF-8 of their glyphs.
std::string FileText(const uint8_t* bytes, size_t width) {
    std::string out;
    for (size_t i = 0; i < width && bytes[i]; ++i) Cp437AppendUtf8(bytes[i], &out);
    return out;
}

std::string PlanetText(const PlanetRecord& p) { return FileText(p.bytes + PlName, 12); }
std::string DesignText(const ShipDesign& d) { return FileText(d.bytes + SdName, 20); }

// The name an enumeration shows for a value, as the grid shows it.
const char* EnumName(const char* const* names, unsigned v) { return names[v < 16 ? v : 16]; }

// The planet table's columns in the grid's order, titled as the columns
// are named; enum is null for numbers.
struct ExportColumn {
    const char* title;
    const char* key;        // the JSON name
    uint16_t offset;
    const char* const* names;
    unsigned divisor;       // the shield's classes are steps of 5
};
const ExportColumn kColumns[] = {
    {"Owner", "owner", PlOwner, EnumOwner, 1},
    {"Factory", "factories", PlFactories, nullptr, 1},
    {"Missile Bases", "missile_bases", PlMissileBases, nullptr, 1},
    {"Shield", "shield", PlShield, EnumShield, 5},
    {"Ecology", "ecology", PlEcology, EnumEcology, 1},
    {"Wealth", "wealth", PlWealth, EnumWealth, 1},
    {"Ship Credits", "ship_credits", PlShipCredits, nullptr, 1},
    {"Defense Credits", "defense_credits", PlDefenseCredits, nullptr, 1},
    {"Population", "population", PlPopulation, nullptr, 1},
    {"Base Max Pop", "base_max_pop", PlBaseMaxPop, nullptr, 1},
    {"Mod Max Pop", "mod_max_pop", PlModMaxPop, nullptr, 1},
    {"Max Pop", "max_pop", PlMaxPop, nullptr, 1},
    {"Location X", "location_x", PlLocX, nullptr, 1},
    {"Location Y", "location_y", PlLocY, nullptr, 1},
    {"Terrain", "terrain", PlTerrain, EnumTerrain, 1},
    {"Star Color", "star_color", PlStar, EnumStar, 1},
};

// The ship columns: every design of every race the file holds.
struct ShipColumn {
    uint16_t race, design;
};
std::vector<ShipColumn> ShipColumns(const SaveGame& game) {
    std::vector<ShipColumn> out;
    if (game.uLayout != LayoutNew) return out;
    for (uint16_t r = 0; r < game.uRaceCount && r < RaceMax; ++r)
        for (uint16_t d = 0; d < game.races[r].uDesignCount && d < DesignMax; ++d) out.push_back({r, d});
    return out;
}

// ---- CSV --------------------------------------------------------------------

std::string CsvText(const std::string& text) {
    std::string s = text;
    if (!s.empty() && std::strchr("=+-@\t\r", s[0])) s.insert(0, 1, '\'');
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

void CsvRow(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += fields[i];
    }
    out += "\r\n";
}

std::string Csv(const SaveGame& im) {
    const std::vector<ShipColumn> ships = ShipColumns(im);
    std::string out;
    std::vector<std::string> row = {"Planet Name"};
    for (const ExportColumn& c : kColumns) row.push_back(c.title);
    for (const ShipColumn& s : ships)
        row.push_back(CsvText(std::string(EnumOwner[s.race]) + ": " +
                              DesignText(im.races[s.race].designs[s.design])));
    row.push_back("Star Index");
    CsvRow(out, row);
    const SaveGame& game = im;
    for (const PlanetRecord& p : im.planets) {
        row = {CsvText(PlanetText(p))};
        for (const ExportColumn& c : kColumns) {
            const uint16_t v = PlanetWord(p, c.offset);
            row.push_back(c.names ? CsvText(EnumName(c.names, v / c.divisor)) : std::to_string(v));
        }
        for (const ShipColumn& s : ships) {
            const uint16_t* w = FleetWord(game, s.race, p.uSlot, s.design);
            row.push_back(w ? std::to_string(*w) : "");
        }
        row.push_back(std::to_string(p.uSlot));
        CsvRow(out, row);
    }
    return out;
}

// ---- JSON -------------------------------------------------------------------

Json Words(const uint8_t* bytes, uint16_t first, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(uint16_t(bytes[first + 2 * i] | bytes[first + 2 * i + 1] << 8));
    return a;
}

Json PlanetJson(const SaveGame& game, const PlanetRecord& p, const std::vector<ShipColumn>& ships) {
    Json j;
    j["slot"] = p.uSlot;
    j["name"] = PlanetText(p);
    for (const ExportColumn& c : kColumns) {
        const uint16_t v = PlanetWord(p, c.offset);
        if (c.names)
            j[c.key] = {{"value", v}, {"name", EnumName(c.names, v / c.divisor)}};
        else
            j[c.key] = v;
    }
    j["funding"] = Words(p.bytes, PlFunding, 5);
    j["funding_flags"] = Words(p.bytes, PlFundFlags, 5);
    Json fleet = Json::array();
    for (const ShipColumn& s : ships) {
        const uint16_t* w = FleetWord(game, s.race, p.uSlot, s.design);
        fleet.push_back({{"race", s.race}, {"design", s.design}, {"ships", w ? Json(*w) : Json(nullptr)}});
    }
    j["ships"] = fleet;
    return j;
}

Json DesignJson(uint16_t index, const ShipDesign& d) {
    const uint8_t* b = d.bytes;
    auto w = [&](uint16_t off) { return DesignWord(d, off); };
    return {{"index", index},         {"name", DesignText(d)},
            {"cost", w(SdCost)},      {"size", w(SdSize)},
            {"weapons", Words(b, SdWeapon, 4)}, {"weapon_counts", Words(b, SdWeaponCount, 4)},
            {"engine", w(SdEngine)},  {"specials", Words(b, SdSpecial, 3)},
            {"shield", w(SdShield)},  {"ecm", w(SdEcm)},
            {"computer", w(SdComputer)}, {"armor", w(SdArmor)},
            {"maneuver", w(SdManeuver)}, {"hit_points", w(SdHitPoints)}};
}

Json RaceJson(uint16_t r, const SaveGame& im) {
    const RaceBlock& b = im.races[r];
    Json j;
    j["race"] = r;
    j["name"] = EnumOwner[r];
    j["treasury"] = b.bTreasuryRead ? Json(b.uTreasury) : Json(nullptr);
    j["design_count"] = b.uDesignCount;
    Json designs = Json::array();
    for (uint16_t d = 0; d < b.uDesignCount && d < DesignMax; ++d) designs.push_back(DesignJson(d, b.designs[d]));
    j["designs"] = designs;
    // One row of the fleet table per planet slot: the ships of each design.
    Json fleets = Json::array();
    for (uint16_t slot = 0; slot < im.planets.size(); ++slot) {
        Json ships = Json::array();
        for (uint16_t d = 0; d < DesignMax; ++d) {
            const uint16_t* w = FleetWord(im, r, slot, d);
            ships.push_back(w ? Json(*w) : Json(nullptr));
        }
        fleets.push_back({{"slot", slot}, {"ships", ships}});
    }
    j["fleets"] = fleets;
    Json tech;
    for (uint16_t k = 0; k < TechFieldCount; ++k) {
        const TechField& field = TechCatalogue[k];
        Json known = Json::array();
        for (uint16_t e = 0; field.pEntries[e].pszName; ++e)
            if (TechIsKnown(im, r, k, e))
                known.push_back({{"id", field.pEntries[e].uId}, {"name", field.pEntries[e].pszName}});
        tech[field.pszName] = known;
    }
    j["technologies"] = tech;
    return j;
}

std::string JsonText(const SaveGame& im) {
    const std::vector<ShipColumn> ships = ShipColumns(im);
    Json doc;
    doc["file"] = im.fileName;
    doc["layout"] = {{"value", im.uLayout},
                     {"release", im.uLayout == LayoutNew ? "1.2/1.3" : "1.0"},
                     {"planet_count", im.planets.size()},
                     {"race_count", im.uRaceCount}};
    Json planets = Json::array();
    for (const PlanetRecord& p : im.planets) planets.push_back(PlanetJson(im, p, ships));
    doc["planets"] = planets;
    Json races = Json::array();
    if (im.uLayout == LayoutNew)
        for (uint16_t r = 0; r < im.uRaceCount && r < RaceMax; ++r) races.push_back(RaceJson(r, im));
    doc["races"] = races;
    // Names from the file are valid UTF-8 already; the file name comes from
    // the command line and may not be: such bytes become U+FFFD.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "quib: %s\n", message.c_str());
    std::fflush(stderr);
    return status;
}

}  // namespace

int ExportMain(const Settings& settings) {
    const char* option = settings.exportFormat == ExportJson ? "--json" : "--csv";
    if (settings.exportFormat == (ExportCsv | ExportJson))
        return Fail("--csv and --json cannot be given together", 2);
    if (!settings.haveFile) return Fail(std::string(option) + " needs the name of a save file", 2);
    SaveGame im;
    std::string error;
    if (!ReadExportImage(settings.startupFile, settings.releaseOption, &im, &error)) return Fail(error, 1);
    const std::string text = settings.exportFormat == ExportJson ? JsonText(im) : Csv(im);
    const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                    std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) return Fail(std::string("cannot write the export: ") + std::strerror(errno), 1);
    return 0;
}
