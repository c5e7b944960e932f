// Loading and saving save files through a SaveIo table.
#include "savegame/savefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's calls through functions of our own: the table then holds
// addresses within the program, and each call is bound when first made,
// where the table of the library's own addresses would have the loader
// bind every one of them at start.
int SysOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysRead(int fd, void* buf, size_t size) { return ::read(fd, buf, size); }
ssize_t SysWrite(int fd, const void* buf, size_t size) { return ::write(fd, buf, size); }
int SysFsync(int fd) { return ::fsync(fd); }
int SysClose(int fd) { return ::close(fd); }
int SysRename(const char* from, const char* to) { return ::rename(from, to); }
int SysUnlink(const char* path) { return ::unlink(path); }
int SysFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SysStat(const char* path, struct stat* st) { return ::stat(path, st); }
int SysLstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int SysFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysFchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SysLink(const char* from, const char* to) { return ::link(from, to); }

const SaveIo kSystemIo = {SysOpen,  SysRead, SysWrite, SysFsync,  SysClose,  SysRename, SysUnlink,
                          SysFstat, SysStat, SysLstat, SysFchmod, SysFchown, SysLink};

int IoFchown(const SaveIo& io, int fd, uid_t u, gid_t g) { return io.fchown ? io.fchown(fd, u, g) : ::fchown(fd, u, g); }
int IoLink(const SaveIo& io, const char* a, const char* b) { return io.link ? io.link(a, b) : ::link(a, b); }

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.valid = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec;
}

// Reads the whole of a regular file, never waiting on it.
FileResult ReadWhole(const std::string& path, const SaveIo& io, std::vector<uint8_t>* out, FileStamp* stamp,
                     int* err) {
    const int fd = io.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        *err = errno;
        return errno == EISDIR ? FileIsDirectory : FileOpenFailed;
    }
    struct stat st;
    FileResult result = FileOk;
    if (io.fstat(fd, &st) != 0) {
        *err = errno;
        result = FileReadFailed;
    } else if (S_ISDIR(st.st_mode)) {
        result = FileIsDirectory;
    } else if (!S_ISREG(st.st_mode)) {
        result = FileNotRegular;
    } else if (st.st_size < 0 || size_t(st.st_size) > MaxSaveFileBytes) {
        result = FileTooLong;
    }
    if (result == FileOk) {
        // Read straight into the vector, sized for the file as it stands and
        // a byte more, so that the end is seen without growing it; a file
        // that grows meanwhile grows it, up to a byte past the largest taken.
        constexpr size_t kLimit = MaxSaveFileBytes + 1;
        size_t have = 0;
        out->resize(size_t(st.st_size) + 1);
        for (;;) {
            if (have == out->size()) {
                if (have >= kLimit) {
                    result = FileTooLong;
                    break;
                }
                out->resize(std::min(have + 16384, kLimit));
            }
            ssize_t n = io.read(fd, out->data() + have, out->size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *err = errno;
                result = FileReadFailed;
                break;
            }
            if (n == 0) break;
            have += size_t(n);
        }
        out->resize(have);
        *stamp = StampOf(st);
    }
    io.close(fd);
    return result;
}

std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The path a save writes to: the file itself, or the target of a link.
std::string WriteTarget(const std::string& path, const SaveIo& io) {
    struct stat st;
    if (io.lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

std::string TempName(const std::string& dir, const std::string& base, int attempt) {
    return dir + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// Writes `bytes` to a fresh temporary file beside `target`, given the owner
// and group of `like` (when they differ from the new file's) and its mode,
// synced and closed; its name in *temp.  *ownerLost when the owner or group
// could not be given (the file is then removed).
bool WriteTempFile(const std::string& target, const std::vector<uint8_t>& bytes, const struct stat& like,
                   const SaveIo& io, std::string* temp, bool* ownerLost, int* err) {
    const std::string dir = DirName(target);
    const std::string base = FileBaseName(target);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *temp = TempName(dir, base, attempt);
        fd = io.open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *err = errno;
        return false;
    }
    bool ok = WriteAll(io, fd, bytes.data(), bytes.size());
    struct stat mine;
    if (ok && io.fstat(fd, &mine) == 0 && (mine.st_uid != like.st_uid || mine.st_gid != like.st_gid) &&
        IoFchown(io, fd, like.st_uid, like.st_gid) != 0) {
        ok = false;
        *ownerLost = true;
    }
    // After the owner: a change of owner may clear the set-id bits.
    if (ok && io.fchmod(fd, like.st_mode & 07777) != 0) ok = false;
    if (ok && io.fsync(fd) != 0) ok = false;
    if (!ok) *err = errno;
    if (io.close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    if (!ok) io.unlink(temp->c_str());
    return ok;
}

FileResult SyncDir(const std::string& dir, const SaveIo& io, int* err) {
    const int dfd = io.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd < 0) {
        *err = errno;
        return FileSyncFailed;
    }
    FileResult result = FileOk;
    if (io.fsync(dfd) != 0 && errno != EINVAL) {
        *err = errno;
        result = FileSyncFailed;
    }
    if (io.close(dfd) != 0 && result == FileOk) {
        *err = errno;
        result = FileSyncFailed;
    }
    return result;
}

// Replaces `target` with `bytes`: a temporary file beside it, renamed over
// it; then the directory synced.  The file is the old or the new contents
// whatever fails.
FileResult ReplaceFile(const std::string& target, const std::vector<uint8_t>& bytes, const struct stat& like,
                       const SaveIo& io, bool* ownerLost, int* err) {
    std::string temp;
    if (!WriteTempFile(target, bytes, like, io, &temp, ownerLost, err)) return FileTempFailed;
    if (io.rename(temp.c_str(), target.c_str()) != 0) {
        *err = errno;
        io.unlink(temp.c_str());
        return FileReplaceFailed;
    }
    return SyncDir(DirName(target), io, err);
}

// Makes `path` with `bytes` only when no file of that name exists: written
// whole to a temporary file, then linked to the name (a link never replaces
// a file).  *existed when one was there.
FileResult CreateExclusive(const std::string& path, const std::vector<uint8_t>& bytes, const struct stat& like,
                           const SaveIo& io, bool* existed, int* err) {
    *existed = false;
    struct stat st;
    if (io.lstat(path.c_str(), &st) == 0) {
        *existed = true;
        return FileOk;
    }
    std::string temp;
    bool ownerLost = false;
    if (!WriteTempFile(path, bytes, like, io, &temp, &ownerLost, err)) {
        // A backup owned by the saver instead of the player is still a backup.
        if (!ownerLost) return FileTempFailed;
        struct stat mine = like;
        mine.st_uid = ::geteuid();
        mine.st_gid = ::getegid();
        if (!WriteTempFile(path, bytes, mine, io, &temp, &ownerLost, err)) return FileTempFailed;
    }
    const int linked = IoLink(io, temp.c_str(), path.c_str());
    const int linkErr = errno;
    io.unlink(temp.c_str());
    if (linked != 0) {
        if (linkErr == EEXIST) {
            *existed = true;
            return FileOk;
        }
        *err = linkErr;
        return FileTempFailed;
    }
    return SyncDir(DirName(path), io, err);
}

// Writes `bytes` into the file itself: the one way to keep its other hard
// links and its owner.  Not atomic: the caller has the old contents kept.
FileResult WriteInPlace(const std::string& target, const std::vector<uint8_t>& bytes, const SaveIo& io, int* err) {
    const int fd = io.open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) {
        *err = errno;
        return FileInPlaceFailed;
    }
    bool ok = WriteAll(io, fd, bytes.data(), bytes.size());
    if (ok && ::ftruncate(fd, off_t(bytes.size())) != 0) ok = false;
    if (ok && io.fsync(fd) != 0) ok = false;
    if (!ok) *err = errno;
    if (io.close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    return ok ? FileOk : FileInPlaceFailed;
}

// Whether this process can give a new file this owner and group.
bool CanGiveOwner(const struct stat& st) {
    if (::geteuid() == 0) return true;
    if (st.st_uid != ::geteuid()) return false;
    if (st.st_gid == ::getegid()) return true;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == st.st_gid) return true;
    return false;
}

// "." NAME "." digits "-" digits ".tmp": the pid in *pid.
bool IsTempOf(const std::string& entry, const std::string& base, long* pid) {
    const std::string head = "." + base + ".";
    if (entry.size() <= head.size() + 4 || entry.compare(0, head.size(), head) != 0) return false;
    if (entry.compare(entry.size() - 4, 4, ".tmp") != 0) return false;
    const std::string mid = entry.substr(head.size(), entry.size() - head.size() - 4);
    const size_t dash = mid.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == mid.size()) return false;
    for (size_t i = 0; i < mid.size(); ++i)
        if (i != dash && (mid[i] < '0' || mid[i] > '9')) return false;
    if (dash > 9) return false;
    *pid = std::atol(mid.substr(0, dash).c_str());
    return *pid > 0;
}

}  // namespace

const SaveIo& SystemSaveIo() { return kSystemIo; }

bool WriteAll(const SaveIo& io, int fd, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io.write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &saved_);
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGXFSZ, &ign, &savedXfsz_);
}
HeldSignals::~HeldSignals() {
    sigaction(SIGXFSZ, &savedXfsz_, nullptr);
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

void RemoveStaleTemps(const std::string& path, const SaveIo& io) {
    const std::string target = WriteTarget(path, io);
    const std::string dir = DirName(target);
    const std::string bases[] = {FileBaseName(target), FileBaseName(BackupName(path))};
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        long pid = 0;
        const std::string name = e->d_name;
        if (!IsTempOf(name, bases[0], &pid) && !IsTempOf(name, bases[1], &pid)) continue;
        if (pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        stale.push_back(dir + "/" + name);
    }
    ::closedir(d);
    for (const std::string& p : stale) {
        struct stat st;
        if (io.lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) io.unlink(p.c_str());
    }
}

std::string FileBaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BackupName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start) dot = path.size();
    const std::string ext = path.substr(dot);
    bool lower = false;
    for (char c : ext) lower = lower || (c >= 'a' && c <= 'z');
    const char* bak = lower ? ".bak" : ".BAK";
    if (strcasecmp(ext.c_str(), ".bak") == 0) return path + bak;
    return path.substr(0, dot) + bak;
}

namespace {

// The load of both forms: `fill(bytes, stamp)` makes the image of bytes
// that read whole.
template <typename Fill>
FileResult LoadWith(const std::string& path, uint16_t releaseOption, const SaveIo& io, int* err, Fill fill) {
    *err = 0;
    std::vector<uint8_t> bytes;
    FileStamp stamp;
    FileResult r = ReadWhole(path, io, &bytes, &stamp, err);
    if (r != FileOk) return r;
    RemoveStaleTemps(path, io);
    // Found before the image is touched, so that the read itself cannot
    // fail and needs no image of its own to fill.
    switch (ImageReadResult(bytes, releaseOption)) {
    case ReadOk: break;
    case ReadTooShort: return FileTooShort;
    case ReadShortPlanet: return FileShortPlanet;
    }
    fill(std::move(bytes), stamp);
    return FileOk;
}

}  // namespace

FileResult LoadSaveFile(const std::string& path, uint16_t releaseOption, const SaveIo& io, SaveGame* game,
                        int* err) {
    return LoadWith(path, releaseOption, io, err, [&](std::vector<uint8_t> bytes, const FileStamp& stamp) {
        game->fileName = path;
        game->stamp = stamp;
        ReadImage(*game, std::move(bytes), releaseOption);
    });
}

FileResult LoadSaveFile(const std::string& path, uint16_t releaseOption, const SaveIo& io,
                        std::unique_ptr<SaveGame>* game, int* err) {
    return LoadWith(path, releaseOption, io, err, [&](std::vector<uint8_t> bytes, const FileStamp& stamp) {
        // Default-initialised: its constructor zeroes what needs it, and
        // make_unique would zero the whole image once more first.
        std::unique_ptr<SaveGame> made(new SaveGame);
        made->fileName = path;
        made->stamp = stamp;
        ReadMadeImage(*made, std::move(bytes), releaseOption);
        *game = std::move(made);
    });
}

DiskCheck FileChangedOnDisk(const SaveGame& game, const SaveIo& io, int* err,
                            std::optional<std::vector<uint8_t>>* now) {
    *err = 0;
    if (now) now->reset();
    std::vector<uint8_t> bytes;
    FileStamp stamp;
    switch (ReadWhole(game.fileName, io, &bytes, &stamp, err)) {
    case FileOk: break;
    case FileOpenFailed:
        if (*err == ENOENT) return DiskChanged;   // gone
        return DiskUnreadable;
    case FileReadFailed: return DiskUnreadable;
    default: return DiskChanged;                  // no longer a file a load takes
    }
    *err = 0;
    const bool changed = !SameStamp(stamp, game.stamp) || bytes != DiskBytes(game);
    if (now) *now = std::move(bytes);
    return changed ? DiskChanged : DiskUnchanged;
}

bool FileStampChanged(const SaveGame& game, const SaveIo& io) {
    struct stat st;
    if (io.stat(game.fileName.c_str(), &st) != 0) return true;
    return !SameStamp(StampOf(st), game.stamp);
}

bool SaveWritesInPlace(const SaveGame& game, const SaveIo& io) {
    struct stat st;
    if (io.stat(WriteTarget(game.fileName, io).c_str(), &st) != 0) return false;
    return st.st_nlink > 1 || !CanGiveOwner(st);
}

FileResult SaveSaveFile(SaveGame& game, const SaveIo& io, bool versionKept, SaveOutcome* outcome, int* err) {
    *err = 0;
    *outcome = SaveOutcome{};
    std::vector<uint8_t> bytes;
    if (ImageBytes(game, &bytes) != WriteOk) return FileBadSlots;
    HeldSignals held;
    RemoveStaleTemps(game.fileName, io);

    const std::string target = WriteTarget(game.fileName, io);
    struct stat st = {};
    st.st_mode = 0644;
    st.st_uid = ::geteuid();
    st.st_gid = ::getegid();
    st.st_nlink = 1;
    const bool exists = io.stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A directory, device or pipe now stands at the name: it is not
        // the save, and nothing replaces it or writes into it.
        *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return FileReplaceFailed;
    }
    if (exists) {
        // A rename would replace a file the user made read-only: refuse, as
        // writing into it would be refused.
        if (!(st.st_mode & S_IWUSR) || ::access(target.c_str(), W_OK) != 0) {
            *err = EACCES;
            return FileReadOnly;
        }
    }
    bool inPlace = exists && (st.st_nlink > 1 || !CanGiveOwner(st));
    if (inPlace && !versionKept) return FileInPlaceRefused;

    if (!game.backupKept && exists) {
        // The backup holds the file as it is now, and is made only where no
        // file of its name is: nothing but the save itself is ever replaced.
        std::vector<uint8_t> current;
        FileStamp ignored;
        if (ReadWhole(target, io, &current, &ignored, err) != FileOk) return FileCurrentUnread;
        bool existed = false;
        // A backup that may not survive a crash is no backup: the file is
        // then left alone.
        if (CreateExclusive(BackupName(game.fileName), current, st, io, &existed, err) != FileOk)
            return FileBackupFailed;
        game.backupKept = true;
        game.backupWritten = outcome->backupWritten = !existed;
    }
    FileResult r = FileOk;
    if (!inPlace) {
        bool ownerLost = false;
        r = ReplaceFile(target, bytes, st, io, &ownerLost, err);
        // An owner this process could not give after all: in place, when
        // the old contents are kept.
        if (r == FileTempFailed && ownerLost) {
            if (!versionKept) return FileInPlaceRefused;
            inPlace = true;
        }
    }
    if (inPlace) {
        r = WriteInPlace(target, bytes, io, err);
        outcome->inPlace = true;
    }
    if (r != FileOk && r != FileSyncFailed) return r;
    ImageSaved(game, std::move(bytes));
    if (io.stat(target.c_str(), &st) == 0) game.stamp = StampOf(st);
    return r;
}
