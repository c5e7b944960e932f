// The ship editor: a form of 21 fields over one ship design of a race.
//
// The form edits copies of the design's name and twenty of its numbers; the
// design record changes only when the form is accepted with Enter.  Bytes of
// the record that no field shows (and the name bytes behind its terminating
// 0) are never written.
#include <cstdio>
#include <cstring>

#include "editors/editors.h"
#include "editors/keytable.h"
#include "lib/Kbd1/kbd1.h"
#include "lib/Scr1/scr1.h"

namespace {

// A form field: its label and the design field it edits (place and range
// from the table of fields).  The label is held as text rather than a
// pointer so the table needs no relocation.
struct ShipField {
    char szLabel[18];
    FieldId field;
    uint16_t Offset() const { return static_cast<uint16_t>(FieldOf(field)->uOffset); }
    uint16_t Max() const { return static_cast<uint16_t>(FieldOf(field)->uMax); }
};

// Field 0 is the name; the others are 16-bit numbers clamped to 0..Max().
constexpr ShipField kFields[] = {
    {"Ship Name:", FieldDesignName},
    {"Hit points:", FieldHitPoints},
    {"Ship Cost:", FieldDesignCost},
    {"Size (0-3):", FieldDesignSize},
    {"Engine (0-8):", FieldEngine},
    {"Shield (0-11):", FieldDesignShield},
    {"ECM (0-10):", FieldEcm},
    {"Computer (0-11):", FieldComputer},
    {"Armor (0-10):", FieldArmor},
    {"Manuver (0-10):", FieldManeuver},
    {"Special#1 (0-30):", FieldId(FieldSpecial1 + 0)},
    {"Special#2 (0-30):", FieldId(FieldSpecial1 + 1)},
    {"Special#3 (0-30):", FieldId(FieldSpecial1 + 2)},
    {"Weapon#1 (0-99):", FieldId(FieldWeapon1 + 0)},
    {"Weapon#2 (0-99):", FieldId(FieldWeapon1 + 1)},
    {"Weapon#3 (0-99):", FieldId(FieldWeapon1 + 2)},
    {"Weapon#4 (0-99):", FieldId(FieldWeapon1 + 3)},
    {"Weapon#1 Count:", FieldId(FieldWeaponCount1 + 0)},
    {"Weapon#2 Count:", FieldId(FieldWeaponCount1 + 1)},
    {"Weapon#3 Count:", FieldId(FieldWeaponCount1 + 2)},
    {"Weapon#4 Count:", FieldId(FieldWeaponCount1 + 3)},
};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);
constexpr uint16_t kTextWidth = 12;
constexpr uint16_t kFormRows = 25;
// The design's name area; a name without its 0 is never read past it.
constexpr size_t kNameBytes = 20;

// Leading blanks and tabs, an optional sign, then decimal digits up to the
// first other character; no digits give 0.  The result is clamped to
// 0..max however many digits there are.
uint16_t ConvertNumber(const char* text, uint16_t max) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + uint32_t(*p - '0');
        if (value > max) value = uint32_t(max) + 1;   // saturate: only "above max" matters
    }
    if (negative) return 0;
    return value > max ? max : uint16_t(value);
}

// What the form's loop works on: the window, the texts of the fields and
// the field being edited.
struct ShipState {
    Window* w = nullptr;
    char texts[kFieldCount][kTextWidth + 1];   // the line editor needs room for the width and a 0
    int field = 0;
};

// A click on a field's row (label or value) moves there.
KeyOutcome Click(ShipState& s, KeyCode) {
    MouseEvent ev{};
    uint16_t row = 0;
    if (KeyMouseEvent(&ev) && PressOn(ev, s.w, &row, nullptr) && row >= 1 && row <= kFieldCount)
        s.field = row - 1;
    return KeyOutcome::Stay;
}

KeyOutcome Abandon(ShipState&, KeyCode) { return KeyOutcome::Leave; }
KeyOutcome Accept(ShipState&, KeyCode) { return KeyOutcome::Accept; }

KeyOutcome PreviousField(ShipState& s, KeyCode) {
    s.field = s.field == 0 ? kFieldCount - 1 : s.field - 1;
    return KeyOutcome::Stay;
}

// Tab or Down, the line editor's other exits.
KeyOutcome NextField(ShipState& s, KeyCode) {
    s.field = s.field == kFieldCount - 1 ? 0 : s.field + 1;
    return KeyOutcome::Stay;
}

// The line editor gives 0 for Esc: the whole form is abandoned.
constexpr KeyBinding<ShipState> kShipKeys[] = {
    {0, Abandon},
    {KeyMouse, Click},
    {KeyEnter, Accept},
    {KeyUp, PreviousField},
};

}  // namespace

void ShipEdit(Session& session, const ColumnDef* column) {
    SaveGame* game = session.Game();
    if (!game) {
        ScrBeep(0);
        return;
    }
    if (!column || column->uKind != KindShip || column->uRace >= RaceMax ||
        column->uDesign >= DesignMax) {
        ScrMessageBox("[Error]", "You need to be on a ship column", "");
        return;
    }
    if (ScrGetVideo()->uRows < kFormRows - 1) {
        // The window is 25 lines tall: on 24 only its bottom frame line falls
        // off the screen; on fewer the form no longer fits.
        ScrMessageBox("[Error]", "The screen is too small", "for the ship editor (24 lines)");
        return;
    }
    const uint16_t race = column->uRace;
    ShipDesign& design = game->races[race].designs[column->uDesign];
    const uint16_t valueType = uint16_t(OwnerAttr(race, false) << 8) | 0xFF;

    Window* w = ScrCreateCentered(kFormRows, 60, nullptr);
    w->pszTitle = "[Edit Ship]";
    w->pszFooter = "[<Arrows>=move <Enter>=accept <esc>=abort]";
    ScrDrawFrame(w);

    // One text per field.
    ShipState s;
    s.w = w;
    {
        const char* name = reinterpret_cast<const char*>(design.bytes + SdName);
        size_t n = strnlen(name, kNameBytes);
        if (n > kTextWidth) n = kTextWidth;
        std::memcpy(s.texts[0], name, n);
        s.texts[0][n] = 0;
    }
    for (int f = 1; f < kFieldCount; ++f)
        std::snprintf(s.texts[f], sizeof s.texts[f], "%u", unsigned(DesignWord(design, kFields[f].Offset())));

    for (int f = 0; f < kFieldCount; ++f) {
        const uint16_t row = uint16_t(f + 1);
        ScrWriteText(w, row, 19, JustRight, AttrNormal, kFields[f].szLabel);
        ScrWriteRepeated(w, row, 20, JustLeft, valueType, ' ', kTextWidth);
        ScrWritePlain(w, row, 20, JustLeft, valueType, s.texts[f], unsigned(std::strlen(s.texts[f])));
    }

    LineEditSetKeys("\r\x1b\t", "HP", 2);
    LineEditSetMouseExit(true);
    KeyOutcome next = KeyOutcome::Stay;
    while (next == KeyOutcome::Stay) {
        const KeyCode key = LineEdit(s.texts[s.field], uint16_t(w->uRow + 2 + s.field),
                                     uint16_t(w->uCol + 21), kTextWidth, 1);
        next = RunKey(kShipKeys, s, key, NextField);
    }

    LineEditSetMouseExit(false);
    ScrDestroyWindow(w);
    if (next != KeyOutcome::Accept) return;

    size_t n = std::strlen(s.texts[0]);
    std::memcpy(design.bytes + SdName, s.texts[0], n);
    design.bytes[SdName + n] = 0;
    for (int i = 1; i < kFieldCount; ++i)
        SetDesignWord(design, kFields[i].Offset(), ConvertNumber(s.texts[i], kFields[i].Max()));
    // The ship columns' headers point at the design names, so this shows the new name.
    RepaintAll(session);
}
