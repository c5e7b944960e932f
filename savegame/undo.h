// The edit history of an open game: every step the player took, kept as
// the bytes it changed, so that it can be undone and redone.
//
// A step is marked by UndoBegin and UndoEnd around any edit; what changed in
// between is found by comparing the image with a copy taken at UndoBegin, so
// the edit itself needs to know nothing of the history.  Where the image
// state lies is known to ImageRegions alone.  A sort is kept as the row order
// it made (UndoRecordOrder), not as bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct SaveGame;

// One step: what it was ("Factory of Pramuk"), the cell to make active when
// it is undone or redone, and what it changed: runs of bytes of the image
// state (offset, length, then before XOR after), or for a sort the row order
// (order[i] is the row, before the step, of the record it put at row i).
struct UndoStep {
    std::string what;
    uint16_t row = 0, column = 0;
    std::vector<uint8_t> runs;
    std::vector<uint16_t> order;
    // A step that replaced the whole image (a version made the open game):
    // the state besides the edited regions as the other side of the step
    // had it (UndoSwapBase), swapped with the image's on undo and redo.
    std::vector<uint8_t> base;
};

// A piece of the image state that a step may change: for a step that is
// known to change nothing else (a cell's edit), only these bytes are copied
// and compared.
struct UndoScope {
    const uint8_t* p;
    size_t n;
};

// The most steps kept; older ones are dropped first.
constexpr size_t UndoMaxSteps = 1000;

struct UndoHistory {
    std::deque<UndoStep> steps;   // steps[0..done) can be undone, the rest redone
    size_t done = 0;
    // The step being recorded: its copy of the image state from UndoBegin
    // (of its scope alone where it was given one).
    bool open = false;
    UndoStep pending;
    std::vector<uint8_t> before;
    std::vector<UndoScope> scope;
    // The last sort: its column, direction and the row order it left (the
    // records' slot indices), so that the same sort again reverses it.
    int sortColumn = -1;
    bool sortDescending = false;
    std::vector<uint16_t> sortOrder;
};

// A piece of the image an edit can change.  record != 0 marks the planet
// records: an array of records of that size whose order a sort changes.
struct ImageRegion {
    uint8_t* p;
    size_t n;
    size_t record;
};
// Every piece of the image state that edits change, in a fixed order.
void ImageRegions(SaveGame* game, std::vector<ImageRegion>* out);

// Starts a step (a second begin before the end is part of the same step).
void UndoBegin(SaveGame* game, const std::string& what, uint16_t row, uint16_t column);
// The same for a step that changes nothing outside the given pieces of the
// image state (each inside one region of ImageRegions).
void UndoBeginScoped(SaveGame* game, const std::string& what, uint16_t row, uint16_t column,
                     std::vector<UndoScope> scope);
// Ends it; a step that changed nothing is not kept.  Keeping a step drops
// the steps that could be redone.
void UndoEnd(SaveGame* game);
// A sort that has already put the records into the new order.
void UndoRecordOrder(SaveGame* game, const std::string& what, uint16_t row, uint16_t column,
                     std::vector<uint16_t> order);
// Puts in the state of `from` that no edit changes (the bytes a save lays
// the fields over, the known flags as read, the counts).  For a step that
// replaces the whole image, between UndoBegin and UndoEnd: the image's own
// state is kept in the step, so that undo and redo exchange them again.
void UndoSwapBase(SaveGame* game, const SaveGame& from);
// Undoes or redoes one step and returns it; null when there is none.
const UndoStep* UndoUndo(SaveGame* game);
const UndoStep* UndoRedo(SaveGame* game);
// Bytes the history holds (steps, their texts and changes, the copy).
size_t UndoBytes(const UndoHistory& h);
