// The table of fields: every field of every race, slot and design lies in
// the file without overlapping another, ids and names are unique, and the
// grid finds the column of each field it shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "savegame/fields.h"
#include "tools/fixture/fixture.h"

namespace {

TEST(Fields, EveryFieldOfAFullFileHasBytesOfItsOwn) {
    // A 1.2/1.3 file of 108 planets: every field at every place it has.
    std::vector<int> owner(59036, -1);
    std::string wrong;
    auto claim = [&](const FieldDef& f, unsigned race, unsigned index, unsigned design) {
        ASSERT_TRUE(FieldInFile(f, LayoutNew, owner.size(), race, index, design)) << f.pszTitle;
        const size_t at = FieldOffset(f, race, index, design);
        for (size_t i = 0; i < f.uWidth; ++i) {
            if (owner[at + i] >= 0 && wrong.size() < 400)
                wrong += std::string(f.pszTitle) + " over " + FieldTable[owner[at + i]].pszTitle + " at " +
                         std::to_string(at + i) + "; ";
            owner[at + i] = int(&f - FieldTable);
        }
    };
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        switch (f.area) {
        case AreaPlanet:
            if (f.type == TypeSlot) break;
            EXPECT_LE(f.uOffset + f.uWidth, 184u) << f.pszTitle;
            for (unsigned s = 0; s < 108; ++s) claim(f, 0, s, 0);
            break;
        case AreaRace:
            for (unsigned r = 0; r < 6; ++r) claim(f, r, 0, 0);
            break;
        case AreaRaceTech:
        case AreaTechList:
            for (unsigned r = 0; r < 6; ++r)
                for (unsigned k = 0; k < 6; ++k) claim(f, r, k, 0);
            break;
        case AreaDesign:
            EXPECT_LE(f.uOffset + f.uWidth, 68u) << f.pszTitle;
            for (unsigned r = 0; r < 6; ++r)
                for (unsigned d = 0; d < 6; ++d) claim(f, r, d, 0);
            break;
        case AreaFleet:
            for (unsigned r = 0; r < 6; ++r)
                for (unsigned s = 0; s < 108; ++s)
                    for (unsigned d = 0; d < 6; ++d) claim(f, r, s, d);
            break;
        }
    }
    EXPECT_EQ(wrong, "");
    // The planet count words belong to no field.
    for (size_t at : {58048u, 58049u, 58070u, 58071u}) EXPECT_EQ(owner[at], -1) << at;
    // A release 1.0 file holds the planets only.
    EXPECT_TRUE(FieldInFile(*FieldOf(FieldFactories), LayoutOld, 58200, 0, 23));
    EXPECT_FALSE(FieldInFile(*FieldOf(FieldTreasury), LayoutOld, 58200, 0, 0));
}

TEST(Fields, IdsAndNamesAreUnique) {
    std::set<int> ids;
    std::set<std::string> names;
    for (size_t i = 0; i < FieldTableCount; ++i) {
        const FieldDef& f = FieldTable[i];
        EXPECT_TRUE(ids.insert(f.id).second) << f.pszTitle;
        EXPECT_EQ(FieldOf(f.id), &f);
        const std::string area = std::to_string(f.area == AreaRaceTech ? AreaRace : f.area);
        EXPECT_TRUE(names.insert(area + " " + f.pszTitle).second) << f.pszTitle;
        EXPECT_TRUE(names.insert(area + " json " + f.pszJson + "[" + std::to_string(f.uElement) + "]").second)
            << f.pszJson;
    }
    EXPECT_EQ(FieldOf(FieldNone), nullptr);
}

TEST(Fields, TheGridFindsTheColumnOfEachFieldItShows) {
    Session s;
    s.game = std::make_unique<SaveGame>();
    ASSERT_EQ(ReadImage(*s.game, FixtureBytes(FixtureDemo()), 0), ReadOk);
    BuildColumnTable(s);
    const std::vector<ColumnDef>& columns = s.grid.columns;
    ASSERT_GT(columns.size(), 18u);
    std::set<int> shown;
    for (uint16_t c = 0; c < columns.size(); ++c) {
        const FieldId id = KindField(columns[c].uKind);
        ASSERT_NE(FieldOf(id), nullptr) << c;
        EXPECT_EQ(ColumnOfField(s, id, columns[c].uRace, columns[c].uDesign), c) << c;
        if (id != FieldFleetShips) shown.insert(id);
    }
    // Every planet field with a grid position has its column; the others none.
    for (const FieldDef* f : FieldsOfArea(AreaPlanet))
        EXPECT_EQ(shown.count(f->id) == 1, f->iColumn >= 0) << f->pszTitle;
    EXPECT_EQ(ColumnOfField(s, FieldFunding1), -1);
    EXPECT_EQ(ColumnOfField(s, FieldFleetShips, 1, 5), -1) << "Race#1 has five designs";
}

}  // namespace
