// Turning the bytes a terminal sends into PC key pairs.
//
// A pure function over a byte buffer, driven by a table of known sequences
// (xterm, rxvt, the Linux console, tmux/screen, CSI u), that never looks at
// TERM.  Typed UTF-8 becomes its code page 437 byte where a glyph exists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

// Decodes the key at the start of buf[0..len).
//  > 0: that many bytes were used; *key holds the pair, or {0, 0} when the
//       bytes form a sequence that is no key of ours (to be dropped).
//  0:   the bytes are an incomplete prefix of a longer sequence; call again
//       with more bytes, or with final = true once no more arrive in time
//       (a lone Esc then decodes as Esc, Esc + key as Alt-key).
// With final = true the result is always > 0 for len > 0.
//
// A mouse report in the SGR form (\e[<b;x;yM or m) gives the pair
// {0, MouseScan} and its event in *mouse (clicks 1); without mouse, or when
// the report is malformed, it is dropped as no key.  The old fixed-length
// form (\e[M and three bytes) is always dropped whole.
size_t KeyDecode(const uint8_t* buf, size_t len, bool final, KeyPair* key,
                 MouseEvent* mouse = nullptr);

// How long to wait for the rest of a sequence after a lone Esc.
constexpr int KeyEscWaitMs = 25;
