// Moving a SaveGame between the disk and memory: a load that never blocks
// and refuses what cannot be a save, a check that the file on disk is still
// the one loaded, and an atomic save that keeps the file as loaded beside it
// as NAME.BAK.  No screen: the callers tell the user.
//
// Every file operation goes through a SaveIo table, so that tests can fail
// any one step of a save.
#pragma once
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "savegame/savegame.h"

struct SaveIo {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buf, size_t size);
    ssize_t (*write)(int fd, const void* buf, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fchmod)(int fd, mode_t mode);
};

// The system's own calls.
const SaveIo& SystemSaveIo();

// The largest file a load takes: a save is under 60 KB.
constexpr size_t MaxSaveFileBytes = 1u << 20;

enum FileResult : int {
    FileOk = 0,
    FileOpenFailed,       // errno says why
    FileIsDirectory,
    FileNotRegular,       // a device, FIFO or socket
    FileReadFailed,
    FileTooLong,          // more than MaxSaveFileBytes
    FileTooShort,         // no room for the layout's planet count word
    FileShortPlanet,      // a planet record the count promises is cut off
    // Save steps.
    FileBadSlots,         // the image's slot indices are not 0..n-1
    FileReadOnly,         // the file (or a link's target) is not writable: nothing written
    FileBackupFailed,     // NAME.BAK could not be written: nothing written
    FileTempFailed,       // the new contents could not be written: nothing changed
    FileReplaceFailed,    // the rename failed: the file is as it was
    FileSyncFailed,       // the file is new, but its directory could not be synced
};

// Reads and parses a save file into `game` (a fresh image; `game` is left as
// it was when this fails).  Never blocks: opened without waiting and refused
// unless it is a regular file.  *err gets errno where one applies.
FileResult LoadSaveFile(const std::string& path, uint16_t releaseOption, const SaveIo& io, SaveGame* game,
                        int* err);

// True when the file on disk is no longer what the image was loaded from or
// last saved to: gone, replaced, or with another size, time or contents.
bool FileChangedOnDisk(const SaveGame& game, const SaveIo& io);

// NAME.BAK beside the file: SAVE1.GAM gives SAVE1.BAK (save1.gam save1.bak);
// a name already ending in .BAK gets .BAK added.
std::string BackupName(const std::string& path);

// Saves the image: on the first save after a load, NAME.BAK with the file as
// loaded; then the new contents to a temporary file in the same directory,
// synced and renamed over the file (a symbolic link stays a link and its
// target gets the contents), then the directory synced.  The file keeps its
// mode.  At every moment the file is exactly the old or exactly the new
// contents.  On success the image's base is the new contents.
FileResult SaveSaveFile(SaveGame& game, const SaveIo& io, int* err);

// The base name of a path (after the last '/').
std::string FileBaseName(const std::string& path);
