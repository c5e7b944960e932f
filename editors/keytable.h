// Inside the editors: the tables of keys that the editors' loops dispatch
// through, and the test for a left mouse press on a window.
//
// Each editor keeps what its loop works on in one state struct and binds
// its keys to actions on that struct in a const table, as the keyboard
// module binds its hot keys.  Not part of the editors' interface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/Kbd0/kbd0.h"
#include "lib/Scr1/scr1.h"

// What an editor's loop does after a key's action: read the next key, leave
// dropping the edit, or leave taking it (Enter).
enum class KeyOutcome { Stay, Leave, Accept };

template <typename State>
using KeyActionFn = KeyOutcome (*)(State& s, KeyCode key);

template <typename State>
struct KeyBinding {
    KeyCode key;
    KeyActionFn<State> action;
};

// Runs the action that `table` binds to `key`, or `other` for a key the
// table does not name.
template <typename State, size_t N>
KeyOutcome RunKey(const KeyBinding<State> (&table)[N], State& s, KeyCode key, KeyActionFn<State> other) {
    for (const KeyBinding<State>& b : table)
        if (b.key == key) return b.action(s, key);
    return other(s, key);
}

// Whether `ev` is a press of the left button inside the client area of `w`;
// then gives the client row and column (either may be null).
bool PressOn(const MouseEvent& ev, const Window* w, uint16_t* row, uint16_t* col);
