// A raw terminal for diagnostic tools: /dev/tty in raw mode, bytes read and
// written as they are, and the terminal given back as it was found at every
// way out (close, exit, fatal signals).  The editor itself uses the
// terminal backend instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Opens /dev/tty, saves its mode and puts it into raw mode; Alt is asked to
// arrive as an Esc prefix (the user's own setting is saved and restored).
// False with *error set when there is no terminal or it cannot be set.
bool RawTtyOpen(std::string* error);

// Reads up to n bytes, waiting up to timeoutMs (-1: no limit).  The bytes
// read; 0 when none came in time; -1 at the terminal's end or on an error.
int RawTtyRead(uint8_t* buf, size_t n, int timeoutMs);

// Writes all of s to the terminal.
void RawTtyWrite(const std::string& s);

// Gives the terminal back as it was found and closes it.
void RawTtyClose();

// True when the terminal on fd echoes, edits lines and sends signals for
// the interrupt keys: the mode a shell leaves it in.
bool TtyModesCooked(int fd);
