// Scr6, the file picker: a window that browses drives and directories and
// returns one file whose name matches a list of patterns.
//
// Owns the picker's module state, which lives from one call to the next:
// the current drive letter, the current directory (relative to the drive's
// root, with a trailing separator unless it is the root) and the pending
// disk error.  It reads directories only through the kernel's search
// services and never changes the process's current directory.
//
// The entry list is the caller's array, and past its end the picker's own,
// which grows as far as memory allows.  Entries are drive entries "[X]",
// directory entries (name and separator) and file lines (the name padded to
// 12 columns, size, date and time).  A file line's block also keeps the
// bare name after the line's terminator, so that names longer than 12
// characters or ending in blanks come back exactly.  Names are drawn as the
// bytes they are, never read as attribute escapes.
#include "lib/Scr6/scr6.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lib/Kbd0/kbd0.h"
#include "lib/Mem1/mem1.h"
#include "lib/Scr1/scr1.h"
#include "platform/dos.h"

namespace {

const char kFooter[] = "[select file or <ESC> to abort]";
const char kModule[] = "Scr6";

// ---- Growing texts (through the allocation table) ---------------------------

struct Text {
    char* p = nullptr;
    size_t len = 0;
    size_t cap = 0;
};

bool Reserve(Text* t, size_t n) {
    if (n + 1 <= t->cap) return true;
    size_t cap = t->cap ? t->cap : 128;
    while (cap < n + 1) cap *= 2;
    char* p = static_cast<char*>(MemRealloc(t->p, cap, kModule, __LINE__));
    if (!p) return false;
    t->p = p;
    t->cap = cap;
    return true;
}

bool Set(Text* t, const char* s, size_t n) {
    if (!Reserve(t, n)) return false;
    if (n) std::memmove(t->p, s, n);
    t->len = n;
    t->p[n] = '\0';
    return true;
}

bool Append(Text* t, const char* s, size_t n) {
    if (!Reserve(t, t->len + n)) return false;
    std::memcpy(t->p + t->len, s, n);
    t->len += n;
    t->p[t->len] = '\0';
    return true;
}

bool Append(Text* t, const char* s) { return Append(t, s, std::strlen(s)); }

void Release(Text* t) {
    if (t->p) MemFree(t->p, kModule, __LINE__);
    *t = Text{};
}

// ---- Module state ---------------------------------------------------------------

char g_drive = 0;
Text g_dir;               // "" for the root, else "a/b/"
uint16_t g_diskError = 0; // the pending disk error, 0 when none

char** g_entries = nullptr;
uint32_t g_count = 0;
uint32_t g_max = 0;
// Where the caller's array is full, the list goes on in this one (through
// the allocation table, doubling): no entry is dropped for want of room.
char** g_own = nullptr;
// Set when an entry or the room for it could not be allocated: the listing
// stops there and says so rather than leave entries out unseen.
bool g_short = false;
const char kShortText[] = "Out of memory: not every entry is listed";

uint16_t Rows() { return ScrGetVideo()->uRows; }
uint16_t Cols() { return ScrGetVideo()->uCols; }

// Makes room for one more entry: moves the list into the picker's own
// array (doubling) when the caller's is full.  False when there is no
// memory for it; the list never holds more than a list can select, which
// memory runs out of long before.
bool Room() {
    if (g_count < g_max) return true;
    if (g_max >= ScrMostItems) return false;
    const uint64_t want = g_max < 1024 ? 2048 : uint64_t(g_max) * 2;
    const uint64_t grown = want < ScrMostItems ? want : ScrMostItems;
    if (grown > SIZE_MAX / sizeof(char*)) return false;
    const bool own = g_own && g_entries == g_own;
    char** p = static_cast<char**>(
        MemRealloc(own ? g_own : nullptr, size_t(grown) * sizeof(char*), kModule, __LINE__));
    if (!p) return false;
    if (!own && g_count) std::memcpy(p, g_entries, size_t(g_count) * sizeof(char*));
    g_own = g_entries = p;
    g_max = uint32_t(grown);
    return true;
}

bool Add(char* entry) {
    if (entry && Room()) {
        g_entries[g_count++] = entry;
        return true;
    }
    MemFreeData(entry);
    g_short = true;
    return false;
}

char LastChar(const char* s) {
    size_t n = std::strlen(s);
    return n ? s[n - 1] : '\0';
}

bool IsDrive(const char* e) { return LastChar(e) == ']'; }
bool IsDirectory(const char* e) { return LastChar(e) == DosPathSep; }

// The bare name kept after a file line's terminator.
const char* FileName(const char* e) { return e + std::strlen(e) + 1; }

// Releases every entry after the last drive entry.
void DropBrowsed() {
    while (g_count > 0 && !IsDrive(g_entries[g_count - 1])) {
        --g_count;
        g_entries[g_count] = static_cast<char*>(MemFreeData(g_entries[g_count]));
    }
}

void DropAll() {
    while (g_count > 0) {
        --g_count;
        g_entries[g_count] = static_cast<char*>(MemFreeData(g_entries[g_count]));
    }
}

// Releases every entry and the picker's own array; the caller's is left.
void ReleaseList() {
    DropAll();
    if (g_own) MemFree(g_own, kModule, __LINE__);
    g_own = nullptr;
    g_entries = nullptr;
    g_max = 0;
}

uint32_t DriveEntries() {
    uint32_t n = 0;
    while (n < g_count && IsDrive(g_entries[n])) ++n;
    return n;
}

// ---- Drawing ----------------------------------------------------------------------

// Writes n bytes as they are (no attribute escapes), cut at the right edge.
void WriteRaw(uint16_t row, int col, const char* s, size_t n, uint8_t attr) {
    if (row >= Rows() || n == 0) return;
    if (col < 0) {
        if (size_t(-col) >= n) return;
        s += -col;
        n -= size_t(-col);
        col = 0;
    }
    if (col >= Cols()) return;
    if (n > size_t(Cols() - col)) n = size_t(Cols() - col);
    ScreenOutput.OutWrtCharStrAtt(uint16_t(n), row, uint16_t(col), s, &attr);
}

// Centred on the screen the way JustCenter centres: starting len / 2 left of
// the middle column.
int CentredCol(size_t len) { return int(Cols() / 2) - int(len / 2); }

void Blank(uint16_t row, size_t n, uint8_t attr) {
    char spaces[256];
    if (n > sizeof spaces) n = sizeof spaces;
    std::memset(spaces, ' ', n);
    int col = CentredCol(n);
    if (col < 0) col = 0;
    WriteRaw(row, col, spaces, n, attr);
}

uint16_t PickerPaint(Window* w, uint32_t item, uint16_t row) {
    if (!w || !w->ppszItems || item >= w->uItemCount) return 0;
    const char* e = w->ppszItems[item];
    if (!e) return 0;
    uint16_t type = int64_t(item) == w->iSelected ? AttrSelect
                    : (IsDrive(e) || IsDirectory(e)) ? AttrHigh
                                                     : AttrNormal;
    uint8_t attr = ScrAttr(w, type);
    size_t width = w->uClientWidth;
    size_t n = strnlen(e, width);
    uint32_t r = uint32_t(w->uClientRow) + row;
    if (r >= Rows()) return 1;
    WriteRaw(uint16_t(r), w->uClientCol, e, n, attr);
    if (n < width) {
        char spaces[256];
        size_t fill = width - n < sizeof spaces ? width - n : sizeof spaces;
        std::memset(spaces, ' ', fill);
        WriteRaw(uint16_t(r), int(w->uClientCol + n), spaces, fill, attr);
    }
    return 1;
}

void DrawDirLine(Window* w) {
    uint8_t attr = ScrAttr(nullptr, AttrHigh);
    uint16_t row = uint16_t(w->uRow + 2);
    size_t room = w->uWidth > 2 ? w->uWidth - 2u : 0;
    Blank(row, room, attr);

    const char prefix[] = "Viewing: ";
    size_t prefixLen = sizeof prefix - 1;
    size_t rootLen = std::strlen(DosRootPrefix);
    size_t total = prefixLen + rootLen + g_dir.len;
    if (total <= room) {
        char line[256];
        std::snprintf(line, sizeof line, "%s%s%s", prefix, DosRootPrefix, g_dir.p ? g_dir.p : "");
        WriteRaw(row, CentredCol(total), line, total, attr);
        return;
    }
    // Too long for the window: the deepest part of the path is shown.
    const char dots[] = "...";
    size_t keep = room > prefixLen + 3 ? room - prefixLen - 3 : 0;
    int col = w->uCol + 1;
    WriteRaw(row, col, prefix, prefixLen, attr);
    WriteRaw(row, col + int(prefixLen), dots, 3, attr);
    if (keep > g_dir.len) keep = g_dir.len;
    WriteRaw(row, col + int(prefixLen) + 3, g_dir.p + g_dir.len - keep, keep, attr);
}

// ---- The system -----------------------------------------------------------------

// Asks the system for a drive's current directory into g_dir, with a
// trailing separator when it is not the root.  0 or a system error code.
uint16_t QueryDir(char letter) {
    uint16_t drive = DosDriveNumber(letter);
    char small[128];
    uint16_t len = sizeof small;
    DosError(0);
    uint16_t rc = DosQCurDir(drive, small, &len);
    DosError(1);
    if (rc == 0) {
        bool ok = Set(&g_dir, small, len);
        if (ok && len) ok = Append(&g_dir, &DosPathSep, 1);
        if (!ok) Set(&g_dir, "", 0);
        return 0;
    }
    if (rc != ERROR_BUFFER_OVERFLOW || len <= sizeof small) return rc;
    // A deep start directory: ask again with room for all of it.
    char* big = static_cast<char*>(MemAlloc(len, kModule, __LINE__));
    if (!big) return rc;
    uint16_t bigLen = len;
    DosError(0);
    rc = DosQCurDir(drive, big, &bigLen);
    DosError(1);
    if (rc == 0) {
        bool ok = Set(&g_dir, big, bigLen);
        if (ok && bigLen) ok = Append(&g_dir, &DosPathSep, 1);
        if (!ok) Set(&g_dir, "", 0);
    }
    MemFree(big, kModule, __LINE__);
    return rc;
}

void AddDrives() {
    uint16_t current = 0;
    uint32_t map = 0;
    DosError(0);
    DosQCurDisk(&current, &map);
    DosError(1);
    for (uint16_t i = 0; i < 26 && !g_short; ++i) {
        if (!(map & (uint32_t(1) << i))) continue;
        char letter = DosDriveLetter(uint16_t(i + 1));
        if (!letter) continue;
        char entry[4] = {'[', letter, ']', '\0'};
        Add(MemStrDup(entry, kModule, __LINE__));
    }
}

// Composes root + directory + name pattern into path.
bool SearchPath(Text* path, const char* pattern, size_t n) {
    return Set(path, DosRootPrefix, std::strlen(DosRootPrefix)) &&
           Append(path, g_dir.p ? g_dir.p : "", g_dir.len) && Append(path, pattern, n);
}

void AddDirectories(Window* w, Text* path) {
    static const char all[] = "*.*";
    if (!SearchPath(path, all, sizeof all - 1)) return;
    FILEFINDBUF found;
    uint16_t handle = 1, count = 1;
    DosError(0);
    uint16_t rc = DosFindFirst(path->p, &handle, FILE_DIRECTORY, &found, sizeof found, &count, 0);
    DosError(1);
    if (ScrShowDiskError(rc, w) || rc != 0) return;
    Text entry;
    while (rc == 0 && !g_short) {
        if ((found.attrFile & FILE_DIRECTORY) && std::strcmp(found.achName, ".") != 0) {
            if (Set(&entry, found.achName, std::strlen(found.achName)) &&
                Append(&entry, &DosPathSep, 1))
                Add(MemStrDup(entry.p, kModule, __LINE__));
            else
                g_short = true;
        }
        count = 1;
        DosError(0);
        rc = DosFindNext(handle, &found, sizeof found, &count);
        DosError(1);
    }
    Release(&entry);
    DosError(0);
    DosFindClose(handle);
    DosError(1);
}

// One file line: the padded name and the fixed tail, then the bare name.
char* FileEntry(const FILEFINDBUF& f) {
    unsigned date = f.fdateLastWrite.packed, time = f.ftimeLastWrite.packed;
    unsigned day = date & 0x1F, month = (date >> 5) & 0x0F, year = (1980 + (date >> 9)) % 100;
    unsigned minute = (time >> 5) & 0x3F, hour24 = (time >> 11) & 0x1F;
    unsigned hour = hour24 % 12 == 0 ? 12 : hour24 % 12;
    // "%10lu  %2.2u-%2.2u-%2.2u  %2u:%2.2u%cm", put together by hand: it is
    // made for every file of a directory.
    char tail[64];
    char* t = tail;
    // The size's ten columns, the last made kept: the saves of a directory
    // are mostly of one size (every 1.2/1.3 save has 59036 bytes).
    static unsigned long lastSize = ~0ul;
    static char sizeField[10];
    if (f.cbFile != lastSize) {
        char digits[12];
        int nd = 0;
        unsigned long size = f.cbFile;
        do {
            digits[nd++] = char('0' + size % 10);
            size /= 10;
        } while (size > 0);
        char* z = sizeField;
        for (int i = nd; i < 10; ++i) *z++ = ' ';
        while (nd > 0) *z++ = digits[--nd];
        lastSize = f.cbFile;
    }
    std::memcpy(t, sizeField, sizeof sizeField);
    t += sizeof sizeField;
    auto two = [&](unsigned v, char lead) {
        *t++ = v >= 10 ? char('0' + v / 10 % 10) : lead;
        *t++ = char('0' + v % 10);
    };
    *t++ = ' ';
    *t++ = ' ';
    two(month, '0');
    *t++ = '-';
    two(day, '0');
    *t++ = '-';
    two(year, '0');
    *t++ = ' ';
    *t++ = ' ';
    two(hour, ' ');
    *t++ = ':';
    two(minute, '0');
    *t++ = hour24 >= 12 ? 'p' : 'a';
    *t++ = 'm';
    *t = '\0';
    size_t nameLen = strnlen(f.achName, sizeof f.achName);
    size_t padded = nameLen < 12 ? 12 : nameLen;
    size_t tailLen = size_t(t - tail);
    size_t bytes = padded + tailLen + 1 + nameLen + 1;
    char* e = static_cast<char*>(MemAlloc(bytes, kModule, __LINE__));
    if (!e) return nullptr;
    std::memcpy(e, f.achName, nameLen);
    std::memset(e + nameLen, ' ', padded - nameLen);
    std::memcpy(e + padded, tail, tailLen + 1);
    std::memcpy(e + padded + tailLen + 1, f.achName, nameLen);
    e[padded + tailLen + 1 + nameLen] = '\0';
    return e;
}

void AddFiles(Window* w, Text* path, const char* patterns) {
    const char* p = patterns ? patterns : "";
    for (;;) {
        if (g_diskError || g_short) return;
        const char* end = std::strchr(p, ';');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        if (SearchPath(path, p, n)) {
            FILEFINDBUF found;
            uint16_t handle = 1, count = 1;
            DosError(0);
            uint16_t rc = DosFindFirst(path->p, &handle, FILE_NORMAL, &found, sizeof found, &count, 0);
            DosError(1);
            if (!ScrShowDiskError(rc, w) && rc == 0) {
                while (rc == 0 && !g_short) {
                    Add(FileEntry(found));
                    count = 1;
                    DosError(0);
                    rc = DosFindNext(handle, &found, sizeof found, &count);
                    DosError(1);
                }
                DosError(0);
                DosFindClose(handle);
                DosError(1);
            }
        }
        if (!end) return;
        p = end + 1;
    }
}

// Leaves the current directory for its parent ("" at the top).
void GoUp() {
    while (g_dir.len > 0 && g_dir.p[g_dir.len - 1] == DosPathSep) --g_dir.len;
    while (g_dir.len > 0 && g_dir.p[g_dir.len - 1] != DosPathSep) --g_dir.len;
    if (g_dir.p) g_dir.p[g_dir.len] = '\0';
}

bool IsParent(const char* e) {
    return e[0] == '.' && e[1] == '.' && e[2] == DosPathSep && e[3] == '\0';
}

// The drive the picker starts on: the current one, unless an earlier call
// left it on a drive other than A: or B:.
void StartDrive() {
    if (g_drive != 0 && g_drive != 'A' && g_drive != 'B') return;
    uint16_t drive = 0;
    uint32_t map = 0;
    DosError(0);
    DosQCurDisk(&drive, &map);
    DosError(1);
    g_drive = DosDriveLetter(drive);
    if (QueryDir(g_drive) != 0) Set(&g_dir, "", 0);
}

// The picker's window, its list below the directory line, with its frame
// drawn; nullptr when it cannot be made.
Window* OpenPicker(const char* title, char** entries) {
    uint16_t height = Rows() - 2 < 21 ? uint16_t(Rows() - 2) : 21;
    uint16_t width = Cols() - 2 < 55 ? uint16_t(Cols() - 2) : 55;
    Window* w = ScrCreateCentered(height, width, PickerPaint);
    if (!w) return nullptr;
    w->pszTitle = title;
    w->pszFooter = kFooter;
    w->ppszItems = entries;
    w->uClientRow = uint16_t(w->uClientRow + 3);
    w->uClientCol = uint16_t(w->uClientCol + 1);
    w->uClientHeight = w->uClientHeight > 4 ? uint16_t(w->uClientHeight - 4) : 0;
    w->uClientWidth = w->uClientWidth > 2 ? uint16_t(w->uClientWidth - 2) : 0;
    w->bThumb = 1;
    ScrDrawFrame(w);
    return w;
}

// Lists the current directory's subdirectories and matching files (unless
// a disk error is pending) after the drives, and draws the list with the
// selection near `selection`, the directory line and, when the listing was
// cut short, its notice.  *shortShown: that notice is on the screen.
void ShowListing(Window* w, Text* path, const char* patterns, int64_t selection, bool* shortShown) {
    ScrDrawThumb(w, w->uTop, 0);
    if (*shortShown) Blank(uint16_t(w->uRow + 3), sizeof kShortText - 1, ScrAttr(nullptr, AttrNormal));
    if (!g_diskError) AddDirectories(w, path);
    if (!g_diskError) AddFiles(w, path, patterns);

    w->ppszItems = g_entries;
    w->uItemCount = g_count;
    ScrFitListEnd(w);
    const int64_t last = int64_t(g_count) - 1;
    ScrSelectItem(w, int32_t(selection < last ? selection : last), 1);
    ScrPaintItem(w, PaintAllClear);
    DrawDirLine(w);
    *shortShown = g_short;
    // The next listing tries again.
    g_short = false;
    if (*shortShown)
        WriteRaw(uint16_t(w->uRow + 3), CentredCol(sizeof kShortText - 1), kShortText,
                 sizeof kShortText - 1, ScrAttr(nullptr, AttrNormal));
    ScrDrawFrame(w);
    // The frame line runs over the thumb; put it back.
    ScrDrawThumb(w, w->uTop, 1);
}

// Moves in the list until Enter (or a double click) or Esc; that key.
KeyCode WaitChoice(Window* w) {
    for (;;) {
        KeyCode key = KeyGetMouse(true);
        if (key == KeyMouse) {
            MouseEvent ev{};
            if (!KeyMouseEvent(&ev) || ScrListMouse(w, ev) != 2) continue;
            key = KeyEnter;   // a double click chooses
        }
        if (key == KeyEsc || key == KeyEnter) return key;
        if (!ScrListKey(w, key)) ScrBeep(0);
    }
}

// Goes to the drive or directory of entry e (the i-th); the entry to
// select in the next listing.
int64_t Browse(Window* w, const char* e, int64_t i) {
    if (IsDrive(e)) {
        g_drive = e[1];
        uint16_t rc = QueryDir(g_drive);
        if (rc != 0) {
            DosBeep(700, 75);
            ScrShowDiskError(rc, w);
            Set(&g_dir, "", 0);
        } else {
            ScrShowDiskError(0, w);
        }
        return DriveEntries();
    }
    if (IsParent(e))
        GoUp();
    else
        Append(&g_dir, e);
    return i;
}

}  // namespace

uint16_t ScrShowDiskError(uint16_t code, Window* w) {
    uint16_t row = w ? uint16_t(w->uRow + 3) : 0;
    uint8_t attr = ScrAttr(nullptr, AttrNormal);
    if (g_diskError && w) Blank(row, 30, attr);
    g_diskError = code;
    if (code == 0) return 0;
    if (code == ERROR_NO_MORE_FILES) {
        g_diskError = 0;
        return 0;
    }
    const char* text;
    switch (code) {
    case 21: text = "Drive Not Ready"; break;
    case 23: text = "CRC Error on Drive"; break;
    case 26: text = "Non Dos Disk"; break;
    case 27: text = "Sector Not Found"; break;
    case 31: text = "General Disk Failure"; break;
    case 32: text = "Sharing Violation"; break;
    case 34: text = "Wrong Disk!"; break;
    case 108: text = "Drive Locked"; break;
    default: text = "Unknown Disk Error"; break;
    }
    if (w) {
        size_t len = std::strlen(text);
        WriteRaw(row, CentredCol(len), text, len, attr);
    }
    return 1;
}

uint16_t ScrPickFile(std::string& result, const char* patterns, const char* title, char** entries,
                     uint32_t maxEntries) {
    result.clear();
    ScrPushCursor(0);
    StartDrive();

    g_entries = entries;
    g_max = entries ? (maxEntries < ScrMostItems ? maxEntries : ScrMostItems) : 0;
    g_count = 0;
    g_short = false;
    AddDrives();

    Window* w = OpenPicker(title, entries);
    if (!w) {
        ReleaseList();
        ScrPopCursor();
        return 0;
    }
    // An error still pending from the last call keeps the list to the
    // drives; say why.
    if (g_diskError) ScrShowDiskError(g_diskError, w);

    int64_t selection = 0;
    bool chosen = false;
    bool shortShown = false;   // the notice of a listing cut short is on the screen
    Text path;
    for (;;) {
        ShowListing(w, &path, patterns, selection, &shortShown);
        if (WaitChoice(w) == KeyEsc) break;

        const int64_t i = w->iSelected;
        if (i < 0 || i >= int64_t(g_count)) {
            ScrBeep(0);   // nothing to choose
            DropBrowsed();
            continue;
        }
        const char* e = g_entries[i];
        if (!IsDrive(e) && !IsDirectory(e)) {
            // A file: keep its name before the entries go.
            Set(&path, FileName(e), std::strlen(FileName(e)));
            chosen = true;
            break;
        }
        selection = Browse(w, e, i);
        DropBrowsed();
    }

    ScrDestroyWindow(w);
    if (chosen) {
        result = DosRootPrefix;
        if (g_dir.p) result += g_dir.p;
        result += path.p;
    }
    Release(&path);
    ReleaseList();
    ScrPopCursor();
    return chosen ? 1 : 0;
}
