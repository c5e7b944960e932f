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

#include "batch/batch.h"
#include "batch/batchint.h"
#include "savegame/fields.h"
#include "savegame/savefile.h"
#include "savegame/savegame.h"
#include "savegame/techcat.h"

namespace {

using Json = nlohmann::ordered_json;

// ---- Shared pieces ----------------------------------------------------------

std::string PlanetText(const PlanetRecord& p) { return FieldText(p.bytes + PlName, 12); }
std::string DesignText(const ShipDesign& d) { return FieldText(d.bytes + SdName, 20); }

// The planet table's columns in the grid's order, between Planet Name and
// Star Index.
std::vector<const FieldDef*> PlanetColumns() {
    const std::vector<const FieldDef*>& order = GridFieldOrder();
    return std::vector<const FieldDef*>(order.begin() + 1, order.end() - 1);
}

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
    std::vector<std::string> row = {FieldOf(FieldPlanetName)->pszTitle};
    const std::vector<const FieldDef*> columns = PlanetColumns();
    for (const FieldDef* c : columns) row.push_back(c->pszTitle);
    for (const ShipColumn& s : ships)
        row.push_back(CsvText(std::string(EnumOwner[s.race]) + ": " +
                              DesignText(im.races[s.race].designs[s.design])));
    row.push_back(FieldOf(FieldStarIndex)->pszTitle);
    CsvRow(out, row);
    const SaveGame& game = im;
    for (const PlanetRecord& p : im.planets) {
        row = {CsvText(PlanetText(p))};
        for (const FieldDef* c : columns) {
            const uint16_t v = PlanetWord(p, uint16_t(c->uOffset));
            row.push_back(c->ppszNames ? CsvText(FieldEnumName(*c, v)) : std::to_string(v));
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

// The fields of an area from `bytes` (a record): fields of their own by
// their names, a group of words (funding, weapons) as one array.  keep
// chooses the fields.
template <typename Keep>
void PutFields(Json& j, FieldArea area, const uint8_t* bytes, Keep keep) {
    for (const FieldDef* f : FieldsOfArea(area)) {
        if (!keep(*f)) continue;
        const uint16_t v = uint16_t(bytes[f->uOffset] | bytes[f->uOffset + 1] << 8);
        if (f->uElements == 1)
            j[f->pszJson] = v;
        else if (f->uElement == 0)
            j[f->pszJson] = Json::array({v});
        else
            j[f->pszJson].push_back(v);
    }
}

Json PlanetJson(const SaveGame& game, const PlanetRecord& p, const std::vector<ShipColumn>& ships) {
    Json j;
    j[FieldOf(FieldStarIndex)->pszJson] = p.uSlot;
    j[FieldOf(FieldPlanetName)->pszJson] = PlanetText(p);
    for (const FieldDef* c : PlanetColumns()) {
        const uint16_t v = PlanetWord(p, uint16_t(c->uOffset));
        if (c->ppszNames)
            j[c->pszJson] = {{"value", v}, {"name", FieldEnumName(*c, v)}};
        else
            j[c->pszJson] = v;
    }
    // The words no grid column shows: the funding levels and their flags.
    PutFields(j, AreaPlanet, p.bytes, [](const FieldDef& f) { return f.type == TypeWord && f.iColumn < 0; });
    Json fleet = Json::array();
    const char* shipsKey = FieldOf(FieldFleetShips)->pszJson;
    for (const ShipColumn& s : ships) {
        const uint16_t* w = FleetWord(game, s.race, p.uSlot, s.design);
        fleet.push_back({{"race", s.race}, {"design", s.design}, {shipsKey, w ? Json(*w) : Json(nullptr)}});
    }
    j[shipsKey] = fleet;
    return j;
}

Json DesignJson(uint16_t index, const ShipDesign& d) {
    Json j;
    j["index"] = index;
    j[FieldOf(FieldDesignName)->pszJson] = DesignText(d);
    PutFields(j, AreaDesign, d.bytes, [](const FieldDef& f) { return f.type == TypeWord; });
    return j;
}

Json RaceJson(uint16_t r, const SaveGame& im) {
    const RaceBlock& b = im.races[r];
    Json j;
    j["race"] = r;
    j["name"] = EnumOwner[r];
    // The leader's name as the file holds it (up to its NUL), null where the
    // file does not hold the 15 bytes.
    const char* leader = reinterpret_cast<const char*>(b.leader);
    j[FieldOf(FieldLeaderName)->pszJson] =
        b.bLeaderRead ? Json(FieldText(b.leader, strnlen(leader, LeaderNameBytes - 1))) : Json(nullptr);
    j[FieldOf(FieldTreasury)->pszJson] = b.bTreasuryRead ? Json(b.uTreasury) : Json(nullptr);
    j[FieldOf(FieldDesignCount)->pszJson] = b.uDesignCount;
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
        fleets.push_back({{FieldOf(FieldStarIndex)->pszJson, slot}, {FieldOf(FieldFleetShips)->pszJson, ships}});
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
    j[FieldOf(FieldTechKnown)->pszJson] = tech;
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

}  // namespace

int ExportMain(uint16_t format, bool haveFile, const std::string& file, uint16_t releaseOption) {
    const char* option = format == ExportJson ? "--json" : "--csv";
    if (format == (ExportCsv | ExportJson)) return BatchFail("--csv and --json cannot be given together", 2);
    if (!haveFile) return BatchFail(std::string(option) + " needs the name of a save file", 2);
    SaveGame im;
    std::string error;
    if (!BatchReadImage(file, releaseOption, &im, &error)) return BatchFail(error, 1);
    const std::string text = format == ExportJson ? JsonText(im) : Csv(im);
    if (!BatchWrite(text)) return BatchFail(std::string("cannot write the export: ") + std::strerror(errno), 1);
    return 0;
}
