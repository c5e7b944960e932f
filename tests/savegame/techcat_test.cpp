// The technology catalogue: its shape, a few names exactly as the game
// spells them, and clearing the known flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "savegame/techcat.h"

TEST(TechCatalogue, FieldsHaveTheirEntriesInAscendingIdOrderEndingAtFifty) {
    const char* names[] = {"Computer", "Construction", "Force Field", "Planetology", "Propultion", "Weapons"};
    const uint16_t counts[] = {32, 25, 24, 30, 28, 48};
    int total = 0;
    for (int k = 0; k < TechFieldCount; ++k) {
        const TechField& f = TechCatalogue[k];
        EXPECT_STREQ(f.pszName, names[k]);
        int n = 0;
        uint16_t last = 0;
        for (const TechEntry* e = f.pEntries; e->pszName; ++e, ++n) {
            EXPECT_GT(e->uId, last) << f.pszName << " entry " << n;
            EXPECT_LE(e->uId, 50);
            last = e->uId;
        }
        EXPECT_EQ(n, counts[k]) << f.pszName;
        EXPECT_EQ(f.uCount, counts[k]) << f.pszName;
        EXPECT_EQ(last, 50) << f.pszName;
        total += n;
    }
    EXPECT_EQ(total, 187);
    // Id 3 does not exist in the computer field.
    for (const TechEntry* e = TechCatalogue[0].pEntries; e->pszName; ++e) EXPECT_NE(e->uId, 3);
}

TEST(TechCatalogue, NamesAreSpelledAsTheGameShowsThem) {
    struct Case {
        int field;
        uint16_t id;
        const char* name;
    } cases[] = {
        {0, 8, "Improcved Robotics 3"}, {0, 48, "Improved Robotics 7"},  {0, 50, "Battle Computer Mark 11"},
        {1, 3, "Indistrial Tech 9"},    {2, 31, "Zyro Shield"},          {3, 50, "Terraforming +120"},
        {4, 36, "~Matter Engines (Warp 7)"}, {5, 47, "Neutronium Prjector"}, {5, 40, "Hellfire Torpidos"},
    };
    for (const Case& c : cases) {
        const TechEntry* found = nullptr;
        for (const TechEntry* e = TechCatalogue[c.field].pEntries; e->pszName; ++e)
            if (e->uId == c.id) found = e;
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_STREQ(found->pszName, c.name);
    }
}

// Every field name, id and entry name, one line each ("field name id name"),
// hashed: a single changed character anywhere in the catalogue shows here.
TEST(TechCatalogue, EveryNameAndIdIsAsListed) {
    std::string text;
    for (int k = 0; k < TechFieldCount; ++k)
        for (const TechEntry* e = TechCatalogue[k].pEntries; e->pszName; ++e)
            text += std::to_string(k) + " " + TechCatalogue[k].pszName + " " + std::to_string(e->uId) + " " +
                    e->pszName + "\n";
    uint64_t hash = 0xcbf29ce484222325u;   // FNV-1a
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3u;
    EXPECT_EQ(text.size(), 6245u);
    EXPECT_EQ(hash, 0x1f9aff732ebaf2a6u);
}

TEST(TechCatalogue, AnIdFindsTheFirstEntryOfItsFieldOnly) {
    EXPECT_EQ(TechEntryIndex(0, 1), 0);
    EXPECT_EQ(TechEntryIndex(0, 3), -1);      // no computer has id 3
    EXPECT_EQ(TechEntryIndex(0, -56), -1);    // a byte read as signed
    EXPECT_EQ(TechEntryIndex(6, 1), -1);
    for (uint16_t k = 0; k < TechFieldCount; ++k)
        for (int e = 0; TechCatalogue[k].pEntries[e].pszName; ++e) {
            EXPECT_LT(e, TechEntryMax);
            EXPECT_EQ(TechEntryIndex(k, TechCatalogue[k].pEntries[e].uId), e);
        }
}
