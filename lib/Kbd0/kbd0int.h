// Shared inside Kbd0: the mode of the key stream, for the macro handlers.
#pragma once

enum KeyStreamMode { KeyStreamDirect, KeyStreamRecording, KeyStreamPlayback };

KeyStreamMode KeyStreamGetMode();
