// Helpers shared by the commands of batch/.
#pragma once
#include <cstdint>
#include <string>

#include "savegame/savegame.h"

// Loads a save as the load command does; false with the reason for
// standard error when it cannot be read as one.  Without a release option
// the planet count must be a galaxy size.
bool BatchReadImage(const std::string& name, uint16_t releaseOption, SaveGame* game, std::string* error);
// "quib: message" on standard error; returns status.
int BatchFail(const std::string& message, int status);
// Writes text to standard output; false (errno set) when it was not all
// written and flushed.
bool BatchWrite(const std::string& text);

#include <vector>

#include "savegame/fields.h"

// One named field of one file: the field and where it lies.
struct FieldPlace {
    const FieldDef* f;
    unsigned race, index, design;   // as FieldOffset takes them
    size_t at;                      // offset in the file
};
// Every named field a file of this layout, planet count and length holds
// whole, in a fixed order: the planets by slot, each field in record order;
// then per race its own fields, per technology field the level, count and
// known set, its designs, its fleet words by slot and design.
std::vector<FieldPlace> FieldPlaces(uint16_t layout, size_t planets, size_t fileBytes);

// The bytes of a field that its value stands for, from its start: a text's
// bytes up to and with the terminator, a known set's ids the count uses,
// a number's width.
size_t ValueBytes(const FieldPlace& p, const std::vector<uint8_t>& bytes);
// The value as a line shows it: a number, an enumeration as "Name (v)", a
// text in quotes (code page 437 glyphs), a known set as "Name (id), ...".
std::string ValueText(const FieldPlace& p, const std::vector<uint8_t>& bytes);
// The text of a field without quotes; a number's value (-1 for texts and
// known sets).
std::string RawText(const FieldPlace& p, const std::vector<uint8_t>& bytes);
int64_t NumberValue(const FieldPlace& p, const std::vector<uint8_t>& bytes);

// The name of a technology field as a word ("force_field").
std::string TechFieldWord(unsigned field);
// A field's name in the dump and the JSON differences: its JSON name, with
// the element for a group of words ("funding[2]").
std::string FieldWordName(const FieldDef& f);

// The stored values a field allows: up to its range and, for an
// enumeration, a value one of its choices stands for (the owner's "Nobody"
// is stored as the top of its range).
// Inline: the check of a whole save asks it of every word of every record.
// EnumValueAllowed is the part for an enumeration, for a value in range.
bool EnumValueAllowed(const FieldDef& f, uint32_t value);
inline bool FieldValueAllowed(const FieldDef& f, uint32_t value) {
    return value <= f.uMax && (!f.ppszNames || EnumValueAllowed(f, value));
}
// Every value below this one is allowed (the rest may be or not): what a
// quick test of many values compares with before it asks of one.
uint32_t FieldAllowedBelow(const FieldDef& f);
// The choices of an enumeration with their stored values, for messages.
std::string FieldValueList(const FieldDef& f);
