// The technology catalogue: every advance of the six fields, by id, with
// its name as the game shows it.
#include "savegame/techcat.h"

#include <cstring>

// Translates between the id bytes of a save's technology lists and positions in constant tables,
// one table per field. An entry's position, not its id, is what indexes the last dimension of
// TechKnown::flags, so both numberings meet here. TechCatalogue gathers the tables under their
// field numbers, and the first lookup derives from it a reverse index from id to position. Loops
// over whole lists take a field's row of that index once, while single lookups go through the
// range-checked function. Nothing changes after that first build.
static const TechEntry ComputerEntries[] = {
    {1, "Battle Comp Mark 1"},
    {2, "ECM Jammer Mark 1"},
    {4, "Deep Space Scanner"},
    {5, "Battle Comp Mark 2"},
    {7, "ECM Jammer Mark 2"},
    {8, "Improcved Robotics 3"},
    {10, "Battle Comp Mark 3"},
    {12, "ECM Jammer Mark 3"},
    {13, "Improved Space Scanner"},
    {15, "Battle Comp Mark 4"},
    {17, "ECM Jammer Mark 4"},
    {18, "Improcved Robotics 4"},
    {20, "Battle Comp Mark 5"},
    {22, "ECM Jammer Mark 5"},
    {23, "Advanced Space Scanner"},
    {25, "Battle Comp Mark 6"},
    {27, "ECM Jammer Mark 6"},
    {28, "Improcved Robotics 5"},
    {30, "Battle Comp Mark 7"},
    {32, "ECM Jammer Mark 7"},
    {34, "Hyperspace Communications"},
    {35, "Battle Comp Mark 8"},
    {37, "ECM Jammer Mark 8"},
    {38, "Improcved Robotics 6"},
    {40, "Battle Comp Mark 9"},
    {42, "ECM Jammer Mark 9"},
    {45, "Battle Comp Mark 10"},
    {46, "Oracle Interface"},
    {47, "ECM Jammer Mark 10"},
    {48, "Improved Robotics 7"},
    {49, "Technology Nullifier"},
    {50, "Battle Computer Mark 11"},
    {0, nullptr},
};

// Ids have gaps, so a position can't be computed from an id: id 10 is the fifth entry here, at
// position 4. Inserting a row shifts the positions of all rows after it, and with them the meaning
// of their known flags.
static const TechEntry ConstructionEntries[] = {
    {1, "Titanium Armor"},
    {3, "Indistrial Tech 9"},
    {5, "Reduced Waste 80%"},
    {8, "Indistrial Tech 8"},
    {10, "Duralloy Armor"},
    {11, "Battle Suit"},
    {13, "Indistrial Tech 7"},
    {14, "Automated Repair Units"},
    {15, "Reduced Waste 60%"},
    {17, "Zortrium Armor"},
    {18, "Indistrial Tech 6"},
    {23, "Indistrial Tech 5"},
    {24, "Armored Exoskeleton"},
    {25, "Reduced Waste 40%"},
    {26, "Andrium Armor"},
    {28, "Indistrial Tech 4"},
    {33, "Indistrial Tech 3"},
    {34, "Tritanium Armor"},
    {35, "Reduced Waste 20%"},
    {36, "Advanced Damage Control"},
    {38, "Indistrial Tech 2"},
    {40, "Powered Armor"},
    {42, "Adamantium Armor"},
    {45, "Waste Elimination"},
    {50, "Neutronium Armor"},
    {0, nullptr},
};

// The closing {0, nullptr} row lets a loop stop at the null name without knowing the count. It is
// left out of uCount, so id 0 gets no position.
static const TechEntry ForceFieldEntries[] = {
    {1, "Class 1 Deflector"},
    {4, "Class 2 Deflector"},
    {8, "Personal Deflector"},
    {10, "Class 3 Deflector"},
    {12, "Class 5 Planet Shield"},
    {14, "Class 4 Deflector"},
    {16, "Repulsor Beam"},
    {20, "Class 5 Deflector"},
    {21, "Personal Absorb Shield"},
    {22, "Class 10 Planet Shield"},
    {24, "Class 6 Deflector"},
    {27, "Cloaking Device"},
    {30, "Class 7 Deflector"},
    {31, "Zyro Shield"},
    {32, "Class 15 Planet Shield"},
    {34, "Class 9 Deflector"},
    {37, "Stasis Field"},
    {38, "Personal Barrier Shield"},
    {40, "Class 11 Deflector"},
    {42, "Class 20 Planet Shield"},
    {43, "Black Hole Generator"},
    {44, "Class 13 Deflector"},
    {46, "Lightning Shield"},
    {50, "Class 15 Deflector"},
    {0, nullptr},
};

// The id is also the number the level rule works with, as the highest known id. With ids 1 and 6
// known, n = 2 and m = 6 give 6 + 2 - (5 / 5 + 2) = 5.
static const TechEntry PlanetologyEntries[] = {
    {1, "Eco Restoration"},
    {2, "Terraforming +10"},
    {3, "Barren Landings"},
    {5, "Improved Eco Restoration"},
    {6, "Tundra Landings"},
    {8, "Terraforming +20"},
    {9, "Dead Planet Landings"},
    {10, "Death Spores"},
    {12, "Inferno Landings"},
    {13, "Enhanced Eco Restoration"},
    {14, "Terraforming +30"},
    {15, "Toxic Landings"},
    {16, "Soil Enrichment"},
    {17, "Bio Toxin Antidote"},
    {18, "Radioactive Landings"},
    {20, "Terraforming +40"},
    {21, "Cloning"},
    {22, "Atmospheric Terraform"},
    {24, "Advanced Eco Restoration"},
    {26, "Terraforming +50"},
    {27, "Doom Virus"},
    {30, "Advanced Soil Enrichment"},
    {32, "Terraforming +60"},
    {34, "Complete Eco Restoration"},
    {36, "Universal Antidote"},
    {38, "Terraforming +80"},
    {40, "Bio Terminator"},
    {42, "Advanced Cloning"},
    {44, "Terraforming +100"},
    {50, "Terraforming +120"},
    {0, nullptr},
};

static const TechEntry PropulsionEntries[] = {
    {1, "Retro Engines (Warp 1)"},
    {3, "Hydrogen Cells (Rng 4)"},
    {5, "Deuterium Cells (Rng 5)"},
    {6, "Nuclear Engines (Warp 2)"},
    {9, "Irridium Cells (Rng 6)"},
    {10, "Inertial Stabilizer"},
    {12, "Sub-Light Drive (Warp 3)"},
    {14, "Dotomite Crystal (Rng 7)"},
    {16, "Energy Pulser"},
    {18, "Fusion Drive (Warp 4)"},
    {19, "Uridium Cells (Rng 8)"},
    {20, "Warp Dissipator"},
    {23, "Reajax 2 Cells (Rng 9)"},
    {24, "Impulse Engines (Warp 5)"},
    {27, "Star Gates"},
    {29, "Trilithium Cell (Rng 10)"},
    {30, "Ion Drive (Warp 6)"},
    {34, "High Energy Focus"},
    {36, "~Matter Engines (Warp 7)"},
    {38, "Sub space Teleporter"},
    {40, "Ionic Pulsar"},
    {41, "Thorium Cells (Rng 99)"},
    {42, "Interphase drive (Warp 8)"},
    {43, "Sub space Interdictor"},
    {45, "Combat Transporters"},
    {46, "Inertial Nullifier"},
    {48, "Hyper Drive (Warp 9)"},
    {50, "Displacement Device"},
    {0, nullptr},
};

// The longest table: 48 entries, with ids 3 and 49 absent, so id 4 sits at position 2 and id 50 at
// position 47. That stays within the TechEntryMax flags kept per field.
static const TechEntry WeaponsEntries[] = {
    {1, "Lasers and Nukes"},
    {2, "Hand Laser"},
    {4, "Hyper-V Rockets"},
    {5, "Gattling Laser"},
    {6, "Anti-Missile Rockets"},
    {7, "Neutron Pellet Gun"},
    {8, "Hyper-X Missiles"},
    {9, "Fusion Bomb"},
    {10, "Ion Cannon"},
    {11, "Scatter Pack V Rockets"},
    {12, "Ion Rifle"},
    {13, "Mass Driver"},
    {14, "Merculite Missiles"},
    {15, "Neutron Blaster"},
    {16, "Anti-Matter Bomb"},
    {17, "Graviton Beam"},
    {18, "Stinger Missiles"},
    {19, "Hard Beam"},
    {20, "Fusion Beam"},
    {21, "Ion Stream Projector"},
    {22, "Omega-V Bomb"},
    {23, "Anti-Matter Torpedos"},
    {24, "Fusion Rifle"},
    {25, "Megabolt Cannon"},
    {26, "Phasor"},
    {27, "Scatter Pack-7 Rockets"},
    {28, "Auto Blaster"},
    {29, "Pulson Missile"},
    {30, "Tachyon Beam"},
    {31, "Hand Phasor"},
    {32, "Gauss Auto Cannon"},
    {33, "Particle Beam"},
    {34, "Hercular Missiles"},
    {35, "Plasma Cannon"},
    {36, "Death Ray"},
    {37, "Disruptor"},
    {38, "Pulse Phasor"},
    {39, "Neutronium Bomb"},
    {40, "Hellfire Torpidos"},
    {41, "Zeon Missiles"},
    {42, "Plasma Rifle"},
    {43, "Proton Torpedos"},
    {44, "Scatter Pack X Missiles"},
    {45, "Tri-Focus Plasma"},
    {46, "Stellar Converter"},
    {47, "Neutronium Prjector"},
    {48, "Mauler Device"},
    {50, "Plasma Torpedos"},
    {0, nullptr},
};

// The row number is the field number used throughout, including the second dimension of
// TechKnown::flags, so the order must not change. Each count is written by hand and must equal the
// rows before the table's end row: one too few would leave the last id unknown to the index, one
// too many would give id 0 a position.
const TechField TechCatalogue[TechFieldCount] = {
    {"Computer", ComputerEntries, 32},
    {"Construction", ConstructionEntries, 25},
    {"Force Field", ForceFieldEntries, 24},
    {"Planetology", PlanetologyEntries, 30},
    {"Propultion", PropulsionEntries, 28},
    {"Weapons", WeaponsEntries, 48},
};

namespace {

// Per field, the entry index of every id 0..255 (-1: none), made once from
// the tables above; a read looks up every byte of a list.
struct IdIndex {
    // A signed byte is enough, since positions stay below TechEntryMax (50) and -1 marks an id
    // without an entry.
    int8_t at[TechFieldCount][256];
    IdIndex() {
        // Must come before the fill below, which touches only ids that exist; an id left at 0
        // would pass for the field's first entry.
        for (auto& field : at)
            for (int8_t& e : field) e = -1;
        // Running backwards lets the lower position overwrite a higher one: if positions 3 and 5
        // shared an id, 5 would be stored first and then replaced by 3. The test against 256 keeps
        // a 16-bit id inside the row.
        for (uint16_t k = 0; k < TechFieldCount; ++k)
            for (int i = TechCatalogue[k].uCount - 1; i >= 0; --i)   // the first entry wins
                if (TechCatalogue[k].pEntries[i].uId < 256) at[k][TechCatalogue[k].pEntries[i].uId] = int8_t(i);
    }
};

}  // namespace

// Gives a row of 256 entries, so any uint8_t can index it without a check. A field out of range
// gets the row of field 0 rather than null, so the caller must check the field itself or it will
// read Computer positions.
const int8_t* TechEntryIndexes(uint16_t field) {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and may be held across a loop. The language makes this initialization run once even if
    // several threads call together.
    static const IdIndex index;
    return index.at[field < TechFieldCount ? field : 0];
}

// For example, field 0 with id 5 gives 3, as ids 1, 2 and 4 come before it, while id 3 gives -1.
int TechEntryIndex(uint16_t field, int id) {
    // The field must be refused here, because the row lookup would answer for field 0 instead. The
    // id is a plain int, so both ends need the check before it indexes the 256 entries.
    if (field >= TechFieldCount || id < 0 || id > 255) return -1;
    return TechEntryIndexes(field)[id];
}
