// The line editor: edits one line of text in place on the screen.
#pragma once
#include <cstdint>

#include "lib/Kbd0/kbd0.h"

// Returns 0 to go on editing, 27 to abandon, anything else to accept.
using LineEditHandler = KeyCode (*)(KeyCode key);

enum : KeyCode {
    LineEditInsertKey = 0xF000,
    LineEditStartKey = 0xF001,
    LineEditAcceptKey = 0xF002,
    LineEditAbandonKey = 0xF003,
};

// str must hold width characters and a terminator.  Returns the key that
// accepted the edit, or 0 when it was abandoned (str unchanged).
KeyCode LineEdit(char* str, uint16_t row, uint16_t col, uint16_t width, uint16_t mode);
// Null leaves a setting unchanged; upcase 0/1 sets, 2 or more leaves it.
void LineEditSetKeys(const char* exitChars, const char* exitScans, uint16_t upcase);
uint16_t LineEditAddKey(KeyCode key, LineEditHandler handler);
// While on, a left click accepts the edit and LineEdit returns KeyMouse
// (KeyMouseEvent tells where); otherwise mouse events never reach the field.
void LineEditSetMouseExit(bool on);
