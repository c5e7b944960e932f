// Kernel services: machine mode, tones, sleep, the console keys, and the
// file system presented as one drive whose letter is '/'.
#pragma once
#include <cstdint>

// 0 = real mode (the screen buffer may be written directly), 1 = protected.
uint16_t DosGetMachineMode(uint8_t* mode);
uint16_t DosBeep(uint16_t freq, uint16_t ms);
uint16_t DosSleep(uint32_t ms);

// Console key input.  A key is a character/scan-code pair as the PC keyboard
// gives it: ordinary keys {character, scan}, named keys {0 or 0xE0, scan code}.
struct KeyPair {
    uint8_t ch;
    uint8_t scan;
};
// Waits for the next key (the terminal is brought up to date first).
void ConReadKey(KeyPair* key);
// True when a key is waiting; never waits.
bool ConKeyWaiting();

// Mouse reports, where the terminal sends them.  Each arrives among the keys
// as the pair {0, MouseScan}; ConReadMouse then gives its event, once.
constexpr uint8_t MouseScan = 0xFF;   // beyond every PC scan code
enum : uint8_t {
    MousePress = 1,
    MouseRelease = 2,
    MouseWheelUp = 3,
    MouseWheelDown = 4,
};
struct MouseEvent {
    uint8_t kind;      // MousePress .. MouseWheelDown
    uint8_t button;    // 0 left, 1 middle, 2 right (presses and releases)
    uint8_t mods;      // 1 Shift, 2 Alt, 4 Ctrl
    uint8_t clicks;    // 2 for a second left press on the same cell soon after the first
    uint16_t row, col; // the screen cell, from 0 (may lie outside the screen)
};
// The event of the mouse pair ConReadKey gave last; false when there is
// none (already taken, or the pair came from somewhere else).
bool ConReadMouse(MouseEvent* ev);

// ---- Directory services -------------------------------------------------
// Packed date: day bits 0-4, month bits 5-8, years since 1980 bits 9-15.
// Packed time: two-second units bits 0-4, minutes bits 5-10, hours 11-15.
struct FDATE { uint16_t packed; };
struct FTIME { uint16_t packed; };

enum : uint16_t {
    FILE_NORMAL = 0x00,
    FILE_READONLY = 0x01,
    FILE_HIDDEN = 0x02,
    FILE_SYSTEM = 0x04,
    FILE_DIRECTORY = 0x10,
};

struct FILEFINDBUF {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    uint32_t cbFile;
    uint32_t cbFileAlloc;
    uint16_t attrFile;
    uint8_t cchName;
    char achName[256];   // POSIX names are longer than 8.3
};

// Error codes the callers know.
enum : uint16_t {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_DRIVE = 15,
    ERROR_NO_MORE_FILES = 18,
    ERROR_NOT_READY = 21,
    ERROR_CRC = 23,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_BUFFER_OVERFLOW = 111,
};

// Drive 1 is the one drive ('/'); bit 0 of the map is set for it.
uint16_t DosQCurDisk(uint16_t* drive, uint32_t* driveMap);
// The directory the program was started in, relative to '/', without the
// leading slash.  len is the buffer size in, the length used out.
uint16_t DosQCurDir(uint16_t drive, char* buf, uint16_t* len);
// pattern is "/" + directory + name pattern; names match case-insensitively,
// names starting with '.' are hidden (".." is found where a parent exists).
// attr 0x10 finds directories too, 0 normal files only.
uint16_t DosFindFirst(const char* pattern, uint16_t* hdir, uint16_t attr, FILEFINDBUF* buf,
                      uint16_t len, uint16_t* count, uint32_t reserved);
uint16_t DosFindNext(uint16_t hdir, FILEFINDBUF* buf, uint16_t len, uint16_t* count);
uint16_t DosFindClose(uint16_t hdir);
uint16_t DosError(uint16_t flag);

// The root and separator that compose a path: "/" and '/'.
extern const char DosRootPrefix[];
extern const char DosPathSep;
// The letter of drive number `drive` (1 = the first), as a picker shows it:
// '/' for the one drive here.  0 for a drive that does not exist.
char DosDriveLetter(uint16_t drive);
// The drive number of a letter from DosDriveLetter, 0 when there is none.
uint16_t DosDriveNumber(char letter);

// For tests.  The start directory that DosQCurDir reports (an absolute
// path; null goes back to the real one).  The fault hook is asked before
// each directory is opened ("find", the search's directory) and before the
// current directory is reported ("curdir"); a non-zero errno it returns
// makes that call fail as if the system had answered it.
void DosSetStartDir(const char* absolutePath);
using DosFaultHook = int (*)(const char* operation, const char* path);
void DosSetFaultHook(DosFaultHook hook);
// The system error code for an errno value, as the directory services give it.
uint16_t DosErrorFromErrno(int err);
