// The editor's state as one value: the open game, the grid's place and
// layout, the marks and the filter, the status row's texts and what the
// application keeps between commands.  The application makes one at
// start-up and passes it to every command of the grid, the editors and
// itself; nothing of it lives anywhere else.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/Scr1/scr1.h"
#include "savegame/savefile.h"
#include "savegame/savegame.h"

struct ColumnDef;
struct Session;

// Draws one cell: planet row, client row and column of the grid window,
// literal attribute (attribute * 256 + 0xFF).
using ColDisplayFn = void (*)(Session& s, uint16_t planet, uint16_t row, uint16_t col, uint16_t attr,
                              const ColumnDef* def);
// Edits (step 0) or steps (+1/-1) one cell at a screen position.
// firstKey: the key that started the edit, or 1 when a command started it
// without a typed character.  1 when a value was given (typed and stored,
// chosen, or stepped), 0 when the edit was left without one.
using ColEditFn = uint16_t (*)(Session& s, uint16_t planet, uint16_t row, uint16_t col, int step,
                               const ColumnDef* def, uint16_t firstKey);

struct ColumnDef {
    uint16_t uKind;
    const char* pszUpper;
    const char* pszLower;
    ColDisplayFn pfnDisplay;
    ColEditFn pfnEdit;
    uint16_t uRace;
    uint16_t uDesign;
    // The planet word the column shows and its enumeration (null for a
    // number), taken from the table of fields when the column is made:
    // every cell drawn needs them.
    uint16_t uOffset = 0;
    const char* const* ppszNames = nullptr;
};

constexpr uint16_t ColumnWidth = 9;

// The grid: its columns (built for the open game), the window that shows
// its rows, the active column and the scrolled slots.
struct GridState {
    std::vector<ColumnDef> columns;
    Window* window = nullptr;        // made at start-up, never destroyed
    uint16_t column = 0;             // the active column
    uint16_t scroll = 0;             // slot s >= 1 shows column s + scroll
    uint16_t visible = 0;            // slots shown, the name's included
    // The name column: 9 wide as designed, 12 from 100 columns on so that
    // names of 11 characters show whole.  Set by the layout.
    uint16_t nameWidth = ColumnWidth;
    // A space in the screen's AttrNormal, for clearing by scrolling.
    uint8_t blank[2] = {' ', 0x07};
    size_t keysShown = 0;            // added keys the key lines show
    std::string lastFind;            // the find prompt offers it again

    uint16_t ColumnCount() const { return static_cast<uint16_t>(columns.size()); }
};

// Marks belong to planet records, kept by Star Index so that they follow
// sorts; the filter shows a chosen set of rows.
struct MarkState {
    std::vector<uint8_t> marks;      // by Star Index
    std::vector<uint16_t> shown;     // grid row -> row of the records, while filtered
    bool filtered = false;
    bool drawn = false;              // column 3 shows marks
    std::string filterName;
};

// The status row's texts, taken in this order: the last command's message,
// the marks and filter, the last load's result, a hint.
struct StatusState {
    std::string message;
    std::string loadResult;
    std::string hint;
    bool modified = false;           // the "Modified" marker
};

struct Session {
    std::unique_ptr<SaveGame> game;  // the open file's image; null when none is open
    GridState grid;
    MarkState marks;
    StatusState status;
    // The file operations of load and save (the system's unless a test
    // swaps them), and the layout the command line asked for.
    const SaveIo* io = nullptr;
    uint16_t releaseOption = 0;
    // The version store's folder, decided once at start-up.
    std::string versionStore;
    // The picker's entry array, made at the first pick and kept.
    std::vector<char*> pickerArea;
    // Whether the screen may be laid out anew now (the main loop waits for
    // a command), and whether a new layout is owed.
    bool layoutWaiting = false;
    bool layoutOwed = false;

    SaveGame* Game() const { return game.get(); }
    const SaveIo& Io() const { return io ? *io : SystemSaveIo(); }
};
