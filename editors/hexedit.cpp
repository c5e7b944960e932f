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
#include "lib/Scr1/scr1.h"
#include "platform/vio.h"

namespace {

constexpr int kRows = 12;
constexpr int kDigitCols = 32;
constexpr uint16_t kFirstDumpRow = 3;
constexpr uint16_t kWindowRows = 18;

// Client column of digit column k of a row.
uint16_t DigitColumn(int k) {
    const int b = k / 2;
    return uint16_t(5 + 3 * b + b / 4 + k % 2);
}

int DigitValue(char c) {
    return c <= '9' ? c - 48 : c - 55;
}

}  // namespace

void HexEdit(Session& s, uint16_t row) {
    SaveGame* game = s.Game();
    if (!game || row >= game->planets.size() || !s.grid.window || s.grid.window->uItemCount == 0) {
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
    char digits[kRows][kDigitCols];
    std::memset(digits, ' ', sizeof digits);
    static const char kHex[] = "0123456789ABCDEF";
    for (int n = 0; n < PlanetBytes; ++n) {
        digits[n / 16][2 * (n % 16)] = kHex[record.bytes[n] >> 4];
        digits[n / 16][2 * (n % 16) + 1] = kHex[record.bytes[n] & 15];
    }

    Window* w = ScrCreateCentered(kWindowRows, 60, nullptr);
    w->pszTitle = "[Edit Offset]";
    w->pszFooter = "[<Enter>=accept <esc>=abort]";
    ScrDrawFrame(w);
    ScrWriteText(w, 1, 5, JustLeft, AttrNormal,
                 "00 01 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F");
    ScrWriteRepeated(w, 2, 1, JustLeft, AttrNormal, '-', 54);
    ScrWriteWrapped(w, kFirstDumpRow, 1, kRows, 4, JustLeft, AttrNormal,
                    "00:\n10:\n20:\n30:\n40:\n50:\n60:\n70:\n80:\n90:\nA0:\nB0:\n");
    for (int n = 0; n < PlanetBytes; ++n) {
        const char text[3] = {digits[n / 16][2 * (n % 16)], digits[n / 16][2 * (n % 16) + 1], 0};
        ScrWriteText(w, uint16_t(kFirstDumpRow + n / 16), DigitColumn(2 * (n % 16)), JustLeft,
                     AttrNormal, text);
    }

    ScrPushCursor(1);
    int cr = 0, ck = 0;   // cursor row and digit column
    auto right = [&]() {
        if (++ck == kDigitCols) {
            ck = 0;
            cr = (cr + 1) % kRows;
        }
    };
    for (;;) {
        ScrSetCursor(w, uint16_t(kFirstDumpRow + cr), DigitColumn(ck));
        KeyCode key = KeyGetMouse(true);
        if (key == KeyMouse) {
            // A click on a digit moves the cursor there.
            MouseEvent ev{};
            uint16_t row = 0, col = 0;
            if (!KeyMouseEvent(&ev) || ev.kind != MousePress || ev.button != 0 ||
                !ScrClientHit(w, ev.row, ev.col, &row, &col) || row < kFirstDumpRow ||
                row >= kFirstDumpRow + kRows)
                continue;
            for (int k = 0; k < kDigitCols; ++k) {
                if (DigitColumn(k) == col) {
                    cr = row - kFirstDumpRow;
                    ck = k;
                    break;
                }
            }
            continue;
        }
        if (key == KeyEnter) break;
        if (key == KeyEsc) {
            ScrPopCursor();
            ScrDestroyWindow(w);
            return;
        }
        if (key == KeyUp) {
            cr = (cr + kRows - 1) % kRows;
        } else if (key == KeyDown) {
            cr = (cr + 1) % kRows;
        } else if (key == KeyLeft) {
            if (--ck < 0) {
                ck = kDigitCols - 1;
                cr = (cr + kRows - 1) % kRows;
            }
        } else if (key == KeyRight) {
            right();
        } else if (key < 256 && key != 0 && std::strchr(kHex, char(key))) {
            const char text[2] = {char(key), 0};
            ScrWriteText(w, uint16_t(kFirstDumpRow + cr), DigitColumn(ck), JustLeft, AttrHigh, text);
            digits[cr][ck] = char(key);
            right();
        } else {
            ScrBeep(0);
        }
    }

    // Store: the dump's byte positions are overwritten with ".." as they are
    // taken; of the 192 positions only the first 184 are bytes.
    ScrPopCursor();
    uint8_t bytes[kRows * 16];
    for (int r = 0; r < kRows; ++r) {
        for (int b = 0; b < 16; ++b) {
            bytes[r * 16 + b] =
                uint8_t(16 * DigitValue(digits[r][2 * b]) + DigitValue(digits[r][2 * b + 1]));
            uint16_t srow = uint16_t(kFirstDumpRow + r), scol = DigitColumn(2 * b);
            ScrClientToScreen(w, &srow, &scol);
            VioWrtCharStr("..", 2, srow, scol, 0);
        }
    }
    ScrDestroyWindow(w);
    std::memcpy(record.bytes, bytes, PlanetBytes);
    RepaintRow(s, row);
}
