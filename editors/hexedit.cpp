// The hex editor: the 184 file bytes of a planet record as a dump of twelve
// rows of sixteen bytes, overtyped digit by digit.
//
// The record changes only on Enter.  The typed digits are kept in a digit
// grid in step with the screen, and the stored bytes are taken from it: the
// same bytes as the dump shows, without depending on what else reached
// those screen cells.  The record's slot index is neither shown nor changed.
#include <cstdio>
#include <cstring>

#include "editors/editors.h"
#include "editors/keytable.h"
#include "lib/Scr1/scr1.h"
#include "platform/vio.h"

namespace {

constexpr int kRows = 12;
constexpr int kDigitCols = 32;
constexpr uint16_t kFirstDumpRow = 3;
constexpr uint16_t kWindowRows = 18;
constexpr char kHex[] = "0123456789ABCDEF";

// Client column of digit column k of a row.
uint16_t DigitColumn(int k) {
    const int b = k / 2;
    return uint16_t(5 + 3 * b + b / 4 + k % 2);
}

int DigitValue(char c) {
    return c <= '9' ? c - 48 : c - 55;
}

// What the dump's loop works on: the window, the typed digits and the
// cursor's row and digit column.
struct HexState {
    Window* w = nullptr;
    char digits[kRows][kDigitCols];
    int cr = 0, ck = 0;
};

void StepRight(HexState& s) {
    if (++s.ck == kDigitCols) {
        s.ck = 0;
        s.cr = (s.cr + 1) % kRows;
    }
}

// A click on a digit moves the cursor there.
KeyOutcome Click(HexState& s, KeyCode) {
    MouseEvent ev{};
    uint16_t row = 0, col = 0;
    if (!KeyMouseEvent(&ev) || !PressOn(ev, s.w, &row, &col) || row < kFirstDumpRow ||
        row >= kFirstDumpRow + kRows)
        return KeyOutcome::Stay;
    for (int k = 0; k < kDigitCols; ++k) {
        if (DigitColumn(k) == col) {
            s.cr = row - kFirstDumpRow;
            s.ck = k;
            break;
        }
    }
    return KeyOutcome::Stay;
}

KeyOutcome Up(HexState& s, KeyCode) {
    s.cr = (s.cr + kRows - 1) % kRows;
    return KeyOutcome::Stay;
}

KeyOutcome Down(HexState& s, KeyCode) {
    s.cr = (s.cr + 1) % kRows;
    return KeyOutcome::Stay;
}

KeyOutcome Left(HexState& s, KeyCode) {
    if (--s.ck < 0) {
        s.ck = kDigitCols - 1;
        s.cr = (s.cr + kRows - 1) % kRows;
    }
    return KeyOutcome::Stay;
}

KeyOutcome Right(HexState& s, KeyCode) {
    StepRight(s);
    return KeyOutcome::Stay;
}

KeyOutcome Accept(HexState&, KeyCode) { return KeyOutcome::Accept; }
KeyOutcome Abort(HexState&, KeyCode) { return KeyOutcome::Leave; }

// A hex digit overtypes the one under the cursor; any other key is refused.
KeyOutcome Type(HexState& s, KeyCode key) {
    if (key >= 256 || key == 0 || !std::strchr(kHex, char(key))) {
        ScrBeep(0);
        return KeyOutcome::Stay;
    }
    const char text[2] = {char(key), 0};
    ScrWriteText(s.w, uint16_t(kFirstDumpRow + s.cr), DigitColumn(s.ck), JustLeft, AttrHigh, text);
    s.digits[s.cr][s.ck] = char(key);
    StepRight(s);
    return KeyOutcome::Stay;
}

constexpr KeyBinding<HexState> kHexKeys[] = {
    {KeyMouse, Click}, {KeyEnter, Accept}, {KeyEsc, Abort}, {KeyUp, Up},
    {KeyDown, Down},   {KeyLeft, Left},    {KeyRight, Right},
};

}  // namespace

void HexEdit(Session& session, uint16_t row) {
    SaveGame* game = session.Game();
    if (!game || row >= game->planets.size() || !session.grid.window || session.grid.window->uItemCount == 0) {
        ScrBeep(0);
        return;
    }
    if (ScrGetVideo()->uRows < kWindowRows - 1) {
        // The window is 18 lines tall: on 17 only its bottom frame line falls
        // off the screen; on fewer the dump no longer fits.
        ScrMessageBox("[Error]", "The screen is too small", "for the hex editor (17 lines)");
        return;
    }
    PlanetRecord& record = game->planets[row];

    // The digits of the dump: two per byte, blanks behind the last byte.
    HexState s;
    std::memset(s.digits, ' ', sizeof s.digits);
    for (int n = 0; n < PlanetBytes; ++n) {
        s.digits[n / 16][2 * (n % 16)] = kHex[record.bytes[n] >> 4];
        s.digits[n / 16][2 * (n % 16) + 1] = kHex[record.bytes[n] & 15];
    }

    Window* w = ScrCreateCentered(kWindowRows, 60, nullptr);
    s.w = w;
    w->pszTitle = "[Edit Offset]";
    w->pszFooter = "[<Enter>=accept <esc>=abort]";
    ScrDrawFrame(w);
    ScrWriteText(w, 1, 5, JustLeft, AttrNormal,
                 "00 01 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F");
    ScrWriteRepeated(w, 2, 1, JustLeft, AttrNormal, '-', 54);
    ScrWriteWrapped(w, kFirstDumpRow, 1, kRows, 4, JustLeft, AttrNormal,
                    "00:\n10:\n20:\n30:\n40:\n50:\n60:\n70:\n80:\n90:\nA0:\nB0:\n");
    for (int n = 0; n < PlanetBytes; ++n) {
        const char text[3] = {s.digits[n / 16][2 * (n % 16)], s.digits[n / 16][2 * (n % 16) + 1], 0};
        ScrWriteText(w, uint16_t(kFirstDumpRow + n / 16), DigitColumn(2 * (n % 16)), JustLeft,
                     AttrNormal, text);
    }

    ScrPushCursor(1);
    for (;;) {
        ScrSetCursor(w, uint16_t(kFirstDumpRow + s.cr), DigitColumn(s.ck));
        const KeyOutcome next = RunKey(kHexKeys, s, KeyGetMouse(true), Type);
        if (next == KeyOutcome::Accept) break;
        if (next == KeyOutcome::Leave) {
            ScrPopCursor();
            ScrDestroyWindow(w);
            return;
        }
    }

    // Store: the dump's byte positions are overwritten with ".." as they are
    // taken; of the 192 positions only the first 184 are bytes.
    ScrPopCursor();
    uint8_t bytes[kRows * 16];
    for (int r = 0; r < kRows; ++r) {
        for (int b = 0; b < 16; ++b) {
            bytes[r * 16 + b] =
                uint8_t(16 * DigitValue(s.digits[r][2 * b]) + DigitValue(s.digits[r][2 * b + 1]));
            uint16_t srow = uint16_t(kFirstDumpRow + r), scol = DigitColumn(2 * b);
            ScrClientToScreen(w, &srow, &scol);
            VioWrtCharStr("..", 2, srow, scol, 0);
        }
    }
    ScrDestroyWindow(w);
    std::memcpy(record.bytes, bytes, PlanetBytes);
    RepaintRow(session, row);
}
