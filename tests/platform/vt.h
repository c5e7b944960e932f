// A terminal emulator (libvterm) to feed the terminal backend's bytes into,
// and the check that it shows the screen model cell by cell.
#pragma once
#include <vterm.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/term/render.h"

class Vt {
public:
    Vt(int rows, int cols) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks cb = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
                Vt* self = static_cast<Vt*>(user);
                if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean;
                if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean;
                if (prop == VTERM_PROP_MOUSE) self->mouse_ = val->number;
                return 1;
            };
            c.bell = [](void* user) {
                ++static_cast<Vt*>(user)->bells_;
                return 1;
            };
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &cb, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~Vt() { vterm_free(vt_); }
    Vt(const Vt&) = delete;
    Vt& operator=(const Vt&) = delete;

    // Non-zero while the program has mouse reports turned on.
    int mouse() const { return mouse_; }
    void Feed(const std::string& bytes) {
        raw_ += bytes;
        if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    void Resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        vterm_set_size(vt_, rows, cols);
    }
    VTermScreenCell Cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    VTermPos Cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }
    int bells() const { return bells_; }
    // xterm's "meta sends escape" mode (CSI ?1036 h/l, saved with s and
    // restored with r) after everything fed so far, starting from initial.
    // The emulator itself does not keep this mode.
    bool MetaSendsEscape(bool initial) const {
        const std::string key = "\x1b[?1036";
        bool on = initial, saved = initial;
        for (size_t i = raw_.find(key); i != std::string::npos; i = raw_.find(key, i + 1)) {
            if (i + key.size() >= raw_.size()) break;
            switch (raw_[i + key.size()]) {
            case 'h': on = true; break;
            case 'l': on = false; break;
            case 's': saved = on; break;
            case 'r': on = saved; break;
            }
        }
        return on;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_, cols_;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int bells_ = 0;
    std::string raw_;   // every byte fed
    int mouse_ = 0;     // the mouse mode the terminal was asked for (VTERM_PROP_MOUSE_*)
};

// Colour index of a cell colour, -1 for the terminal's default.
inline int ColorIndex(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;
}

// The glyph a terminal should show for a byte in a glyph mode.  In the
// alternate set the double lines become single ones.
inline uint32_t ExpectedGlyph(uint8_t ch, TermGlyphs glyphs) {
    if (glyphs == TermGlyphs::Utf8) return Cp437ToUnicode(ch);
    if (glyphs == TermGlyphs::Acs) {
        switch (ch) {
        case 0xC9: return 0x250C;
        case 0xBB: return 0x2510;
        case 0xC8: return 0x2514;
        case 0xBC: return 0x2518;
        case 0xCD: case 0xC4: return 0x2500;
        case 0xBA: case 0xB3: return 0x2502;
        default: break;
        }
        if (ch < 0x20 || ch >= 0x7F) return 0;   // a stand-in or a graphic of the set
    }
    return uint32_t(uint8_t(Cp437ToAscii(ch)));
}

// Describes the first difference between the emulator and the model within
// the part of the model the terminal shows, or "" when they agree.
inline std::string CompareWithModel(const Vt& vt, const ScreenModel& m, TermColors colors,
                                    TermGlyphs glyphs, bool canHideCursor = true) {
    static const int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int rows = m.rows < vt.rows() ? m.rows : vt.rows();
    int cols = vt.cols() < m.cols ? vt.cols() : m.cols;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint8_t ch = m.cells[(r * m.cols + c) * 2], at = m.cells[(r * m.cols + c) * 2 + 1];
            VTermScreenCell cell = vt.Cell(r, c);
            std::string where = "cell " + std::to_string(r) + "," + std::to_string(c) + " byte " +
                                std::to_string(ch) + " attr " + std::to_string(at) + ": ";
            uint32_t want = ExpectedGlyph(ch, glyphs);
            uint32_t got = cell.chars[0] ? cell.chars[0] : 0x20;
            bool standIn = got >= 0xA0 || got == uint8_t(Cp437ToAscii(ch));
            if (want == 0 ? !standIn : got != want)
                return where + "glyph U+" + std::to_string(got) + " wanted U+" + std::to_string(want);
            if (cell.width != 1) return where + "width " + std::to_string(cell.width);
            int fg = at & 15, bg = at >> 4;
            int gf = ColorIndex(cell.fg, true), gb = ColorIndex(cell.bg, false);
            // A blank shows its background only: its foreground is free.
            if (ch == ' ' && got == 0x20) {
                if (colors == TermColors::Mono) {
                    bool wantRev = ((bg & 7) != 0 && (fg & 7) == 0) || (bg & 6) != 0;
                    if (gb != -1 || cell.attrs.reverse != wantRev) return where + "blank mono";
                } else if (gb != (colors == TermColors::Sixteen ? (kPcToAnsi[bg & 7] | (bg & 8)) : kPcToAnsi[bg & 7])) {
                    return where + "blank background " + std::to_string(gb);
                }
                continue;
            }
            bool bold = cell.attrs.bold, rev = cell.attrs.reverse;
            switch (colors) {
            case TermColors::Sixteen:
                if (gf != (kPcToAnsi[fg & 7] | (fg & 8)) || gb != (kPcToAnsi[bg & 7] | (bg & 8)) || bold)
                    return where + "colours " + std::to_string(gf) + "/" + std::to_string(gb) +
                           (bold ? " bold" : "");
                break;
            case TermColors::Eight:
                if (gf != kPcToAnsi[fg & 7] || gb != kPcToAnsi[bg & 7] || bold != bool(fg & 8))
                    return where + "colours " + std::to_string(gf) + "/" + std::to_string(gb) +
                           (bold ? " bold" : "");
                break;
            case TermColors::Mono: {
                bool wantRev = ((bg & 7) != 0 && (fg & 7) == 0) || (bg & 6) != 0;
                if (gf != -1 || gb != -1 || bold != bool(fg & 8) || rev != wantRev)
                    return where + "mono " + std::to_string(gf) + "/" + std::to_string(gb) +
                           (bold ? " bold" : "") + (rev ? " reverse" : "");
                break;
            }
            }
        }
    bool show = m.cursor.attr != 0xFFFF && m.curRow < rows && m.curCol < cols;
    if (show != vt.cursorVisible() && canHideCursor) return std::string("cursor visible ") + (show ? "wanted" : "unwanted");
    if (show && (vt.Cursor().row != m.curRow || vt.Cursor().col != m.curCol))
        return "cursor at " + std::to_string(vt.Cursor().row) + "," + std::to_string(vt.Cursor().col);
    return "";
}
