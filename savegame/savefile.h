// Moving a SaveGame between the disk and memory: a load that never blocks
// and refuses what cannot be a save, a check that the file on disk is still
// the one loaded, and an atomic save that keeps the file as it was beside it
// as NAME.BAK when no file of that name exists.  No screen: the callers tell
// the user.
//
// Every file operation goes through a SaveIo table, so that tests can fail
// any one step of a save.
#pragma once
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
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
    // May be null: the system's call is used then.
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*link)(const char* from, const char* to);
};

// The system's own calls.
const SaveIo& SystemSaveIo();

// Writes all `size` bytes to fd, going on after a short write or EINTR;
// false with errno set (EIO for a write that took nothing) when it fails.
bool WriteAll(const SaveIo& io, int fd, const void* data, size_t size);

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
    FileCurrentUnread,    // the file on disk could not be read before the save: nothing written
    FileInPlaceRefused,   // the file must be written in place and no version is kept: nothing written
    FileInPlaceFailed,    // writing in place failed: the file may be partly new; the old is a version
};

// TERM, HUP, INT and QUIT are held while one lives and act once it is gone,
// so that no save stops half done and leaves its temporary file; and a
// write past the file-size limit fails with EFBIG instead of ending the
// program (SIGXFSZ ignored meanwhile).
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t saved_;
    struct sigaction savedXfsz_;
};

// Reads and parses a save file into `game` (a fresh image; `game` is left as
// it was when this fails).  Never blocks: opened without waiting and refused
// unless it is a regular file.  *err gets errno where one applies.  A file
// that loads has the temporary files of ended processes beside it removed.
FileResult LoadSaveFile(const std::string& path, uint16_t releaseOption, const SaveIo& io, SaveGame* game,
                        int* err);
// The same into an image made once the file has read whole: *game is then
// that image, and is left as it was when this fails.
FileResult LoadSaveFile(const std::string& path, uint16_t releaseOption, const SaveIo& io,
                        std::unique_ptr<SaveGame>* game, int* err);

enum DiskCheck : int {
    DiskUnchanged = 0,    // the file is what the image was loaded from or last saved to
    DiskChanged,          // gone, replaced, or with another size, time or contents
    DiskUnreadable,       // it could not be opened, examined or read: errno in *err
};
// Compares the file on disk with the image's stamp and bytes, reading it
// whole; its bytes go to *now when given and read (left empty when the file
// is gone or no file a load takes).
DiskCheck FileChangedOnDisk(const SaveGame& game, const SaveIo& io, int* err,
                            std::optional<std::vector<uint8_t>>* now = nullptr);
// The cheap form for every key: one stat of the file (device, inode, size,
// time) against the stamp.  True when they differ or the stat fails.
bool FileStampChanged(const SaveGame& game, const SaveIo& io);

// NAME.BAK beside the file: SAVE1.GAM gives SAVE1.BAK (save1.gam save1.bak);
// a name already ending in .BAK gets .BAK added.
std::string BackupName(const std::string& path);

// True when a save of the image must write into the file itself instead of
// replacing it: the file has other hard links, or its owner and group could
// not be given to a new file.
bool SaveWritesInPlace(const SaveGame& game, const SaveIo& io);

struct SaveOutcome {
    bool backupWritten = false;   // this save made NAME.BAK
    bool inPlace = false;         // the file was written in place
};

// Saves the image.  On the first save after a load, NAME.BAK with the file
// as it is on disk, only when no file of that name exists (never replaced).
// Then the new contents to a temporary file in the same directory, given the
// file's owner, group and mode, synced and renamed over the file (a symbolic
// link stays a link and its target gets the contents), then the directory
// synced: at every moment the file is exactly the old or exactly the new
// contents.  A file with other hard links, or whose owner cannot be kept, is
// written in place instead (written and synced), and only when
// `versionKept` says its contents are a version in the store.  Temporary
// files of this file left by processes that no longer run are removed
// first; TERM, HUP, INT and QUIT wait until the save is done.  On success
// (and FileSyncFailed) the image's base is the new contents.
FileResult SaveSaveFile(SaveGame& game, const SaveIo& io, bool versionKept, SaveOutcome* outcome, int* err);

// Removes the temporary files `.NAME.<pid>-<n>.tmp` beside the file (and
// beside its NAME.BAK) of processes that no longer run.
void RemoveStaleTemps(const std::string& path, const SaveIo& io);

// The base name of a path (after the last '/').
std::string FileBaseName(const std::string& path);
