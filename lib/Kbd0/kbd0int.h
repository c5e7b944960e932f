// Shared inside Kbd0: the mode of the key stream, for the macro handlers.
#pragma once
#include <cstdint>

enum KeyStreamMode { KeyStreamDirect, KeyStreamRecording, KeyStreamPlayback };

KeyStreamMode KeyStreamGetMode();

// The library's tones, sounded through the kernel service as the screen
// library's ScrBeep sounds them (75 ms): the error tone, and the tones of
// recording's start and end.
constexpr uint16_t KeyToneError = 123, KeyToneRecordStart = 500, KeyToneRecordEnd = 900;
void KeyTone(uint16_t freq);
