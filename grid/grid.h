// The planet grid: the column table, the main screen with its bars and
// status row, the grid window and its navigation (keys, mouse, find), cell
// editing alone and on marked rows, marks and the filter, sort, propagate,
// the maximum-funding command, and undo and redo as the main screen shows
// them.  Every function works on the session it is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lib/Scr1/scr1.h"
#include "savegame/fields.h"
#include "savegame/savegame.h"
#include "grid/session.h"

enum : uint16_t {
    KindName = 0, KindPopulation = 1, KindMaxPop = 2, KindFactories = 3, KindMissiles = 4,
    KindEcology = 5, KindWealth = 6, KindTerrain = 7, KindLocX = 8, KindLocY = 9,
    KindStar = 11, KindShipCredits = 12, KindDefenseCredits = 13, KindSlot = 14,
    KindOwner = 15, KindShield = 16, KindBaseMaxPop = 17, KindModMaxPop = 18, KindShip = 20,
};

// The field a kind shows (FieldFleetShips for ship columns), from the
// table of fields, whose enumerations (EnumOwner, ...) the grid uses.
FieldId KindField(uint16_t kind);
// The column that shows a field: for FieldFleetShips the ship column of
// that race and design; -1 when no column shows it.
int ColumnOfField(Session& s, FieldId field, int race = -1, int design = -1);

uint16_t GridNameWidth(uint16_t shownCols);
// The client column where a slot starts, and the columns it takes.
inline uint16_t SlotX(Session& s, uint16_t slot) {
    return slot == 0 ? 0 : static_cast<uint16_t>(s.grid.nameWidth + ColumnWidth * (slot - 1));
}
inline uint16_t SlotWidth(Session& s, uint16_t slot) { return slot == 0 ? s.grid.nameWidth : ColumnWidth; }

// The columns for the open game (its designs and races).
void BuildColumnTable(Session& s);
// Shows the session's game as a load leaves it: no marks, every row, the
// first cell active, its columns, bars and grid drawn.
void ShowGame(Session& s);
// The grid window's paint callback (the window's pUser is the session).
uint16_t GridRowPainter(Window* w, uint32_t planet, uint16_t row);
// Literal attribute of a planet cell (attribute * 256 + 0xFF).
uint16_t CellAttr(uint16_t owner, bool active);
// The race colour the grid uses for an owner (a PC attribute byte).
uint8_t OwnerAttr(uint16_t owner, bool active);

// The grid window's width where the display shows that many columns: 76 at
// 80, one more nine-wide column for every nine columns beyond, and one fewer
// for every nine (or part) below.
uint16_t GridWindowWidth(uint16_t shownCols);
// Fits the grid window to the screen's rows and to the columns shown of it,
// keeping the active row and column in view; draws nothing.
void GridLayout(Session& s, uint16_t shownCols);

void RepaintRow(Session& s, uint16_t planet);
void RepaintColumn(Session& s, uint16_t column);
void RepaintHeaders(Session& s);
void RepaintAll(Session& s);
void RedrawBars(Session& s);
// Whether the key lines, as last drawn, name the map, races, undo and find.
bool KeyLinesShowStartKeys(Session& s);
uint16_t MoveLeft(Session& s);
uint16_t MoveRight(Session& s);
void JumpLeft(Session& s);
void JumpRight(Session& s);

// True when a file with planets and rows is open (the grid commands need it).
bool GridHasRows(Session& s);

uint16_t EditActiveCell(Session& s, int step, uint16_t firstKey);
// Decimal conversion as a number cell takes it: optional blanks, an optional
// sign, digits up to the first other character; no digits give 0.  A number
// above `max` gives `max` and a negative one 0, each with *clamped set.
uint32_t ParseNumber(const char* text, uint32_t max, bool* clamped);
uint16_t SortPlanets(Session& s, const ColumnDef* def);
uint16_t PropagateDown(Session& s, uint16_t row, const ColumnDef* def);
uint16_t MaxFunding(Session& s, uint16_t row);

// Undo and redo of the open game's steps (the tone when there is none);
// the status row says what was undone or redone.
uint16_t UndoCommand(Session& s);
uint16_t RedoCommand(Session& s);
// Marks a step of the history around any edit of the image: the current
// cell is the one made active when it is undone.
void GridStepBegin(Session& s, const std::string& what);
// The same for the edit of one cell: the step looks only at the planet's
// record and, for a ship column, its fleet word.
void GridStepBeginCell(Session& s, const std::string& what, uint16_t planet, const ColumnDef* def);
void GridStepEnd(Session& s);
// A column's name for messages ("Factory", "Missile Bases", "Race#1 Scout")
// and a cell's ("Factory of Pramuk").
std::string ColumnName(const ColumnDef* def);
std::string CellWhat(Session& s, uint16_t planet, const ColumnDef* def);
// The planet name as a terminated string of at most 12 characters.
void PlanetName(Session& s, uint16_t planet, char out[13]);
// Makes a cell active and scrolls it into view (clamped to the grid).
void GoToCell(Session& s, uint16_t row, uint16_t column);
// The grid cell at a screen position: false on the frame, the headers, or
// past the rows and columns.
bool GridCellAt(Session& s, uint16_t screenRow, uint16_t screenCol, uint16_t* planet, uint16_t* column);
// A mouse event on the main screen: 0 nothing done, 1 a cell made active,
// 2 a double click on a cell (to be edited as by Enter).
uint16_t GridMouse(Session& s, const MouseEvent& ev);
// Find a planet: the prompt on the status row, then the next row whose name
// holds the text.
uint16_t FindPlanet(Session& s);

// Marks and the filter.  A mark belongs to a planet record (kept by its
// Star Index, so it follows sorts); the filter shows a chosen set of rows.
// Rows are the grid window's items; planets are indices into the game's
// records, the same while no filter is chosen.
uint16_t RowPlanet(Session& s, uint32_t row);
int PlanetRow(Session& s, uint16_t planet);            // -1 when the filter hides it
bool PlanetMarked(Session& s, uint16_t planet);
void SetPlanetMarked(Session& s, uint16_t planet, bool marked);
size_t MarkCount(Session& s);
void ClearMarks(Session& s);
bool FilterActive(Session& s);
// The marked planets among the rows shown, in row order.
std::vector<uint16_t> MarkedShownPlanets(Session& s);
// A load: no marks, every row shown.
void ResetMarksAndFilter(Session& s);
// Every row shown again, the current planet staying current.
void ShowAllRows(Session& s);
// Makes a planet's cell active, showing every row first when the filter
// hides it.
void GoToPlanet(Session& s, uint16_t planet, uint16_t column);
// "Showing 10 of 108 planets: Player  12 marked, 3 hidden", or empty.
std::string StandingStatus(Session& s);
// Column 3 of the grid's rows: a mark on each marked row, in the row's
// colours (drawn only while marks exist or were drawn).
void RepaintMarks(Session& s);
// A screen cell in column 3 of a row shown: its row.
bool MarkColumnAt(Session& s, uint16_t screenRow, uint16_t screenCol, uint32_t* row);
void ToggleMark(Session& s, uint32_t row);
// Space, Alt-A and Alt-F.
uint16_t MarkCommand(Session& s);
uint16_t MarkOwnerCommand(Session& s);
uint16_t FilterCommand(Session& s);

// The status row (R - 3).  StatusShow replaces the message (plain text, cut to
// the row); StatusClear removes it; the marker says "Modified" while set.
void StatusShow(Session& s, const char* text);
void StatusClear(Session& s);
const char* StatusMessage(Session& s);
void StatusSetModified(Session& s, bool modified);
// The result of the last load (the reason it failed), shown while no
// command has a message, until the next load; null or "" clears it.
void StatusLoadResult(Session& s, const char* text);
// A game just loaded: no message, no load result, no marker, set without
// drawing the row (showing the game draws it).
void StatusForNewGame(Session& s);
// A hint, shown while nothing else is; null or "" clears it.
void StatusHint(Session& s, const char* text);
void StatusRepaint(Session& s);
