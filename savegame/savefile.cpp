// Loading and saving save files through a SaveIo table.
#include "savegame/savefile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int SysOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const SaveIo kSystemIo = {SysOpen, ::read, ::write, ::fsync, ::close, ::rename, ::unlink,
                          ::fstat,  ::stat, ::lstat, ::fchmod};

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
        out->clear();
        uint8_t buf[16384];
        for (;;) {
            ssize_t n = io.read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *err = errno;
                result = FileReadFailed;
                break;
            }
            if (n == 0) break;
            out->insert(out->end(), buf, buf + n);
            if (out->size() > MaxSaveFileBytes) {
                result = FileTooLong;
                break;
            }
        }
        *stamp = StampOf(st);
    }
    io.close(fd);
    return result;
}

bool WriteAll(const SaveIo& io, int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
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

// Replaces `target` with `bytes`: a temporary file beside it, written,
// given the mode, synced, closed and renamed over it; then the directory
// synced.  The file is the old or the new contents whatever fails.
FileResult ReplaceFile(const std::string& target, const std::vector<uint8_t>& bytes, mode_t mode,
                       const SaveIo& io, FileResult writeFailure, int* err) {
    const std::string dir = DirName(target);
    const std::string base = FileBaseName(target);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = io.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *err = errno;
        return writeFailure;
    }
    bool ok = WriteAll(io, fd, bytes);
    if (ok && io.fchmod(fd, mode & 07777) != 0) ok = false;
    if (ok && io.fsync(fd) != 0) ok = false;
    if (!ok) *err = errno;
    if (io.close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    if (!ok) {
        io.unlink(temp.c_str());
        return writeFailure;
    }
    if (io.rename(temp.c_str(), target.c_str()) != 0) {
        *err = errno;
        io.unlink(temp.c_str());
        return FileReplaceFailed;
    }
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

// A write past the file-size limit must fail with EFBIG, not end the program.
struct IgnoreFileSizeSignal {
    struct sigaction saved;
    IgnoreFileSizeSignal() {
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGXFSZ, &ign, &saved);
    }
    ~IgnoreFileSizeSignal() { sigaction(SIGXFSZ, &saved, nullptr); }
};

}  // namespace

const SaveIo& SystemSaveIo() { return kSystemIo; }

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

FileResult LoadSaveFile(const std::string& path, uint16_t releaseOption, const SaveIo& io, SaveGame* game,
                        int* err) {
    *err = 0;
    std::vector<uint8_t> bytes;
    FileStamp stamp;
    FileResult r = ReadWhole(path, io, &bytes, &stamp, err);
    if (r != FileOk) return r;
    SaveGame fresh;
    fresh.fileName = path;
    fresh.stamp = stamp;
    switch (ReadImage(fresh, std::move(bytes), releaseOption)) {
    case ReadOk: break;
    case ReadTooShort: return FileTooShort;
    case ReadShortPlanet: return FileShortPlanet;
    }
    *game = std::move(fresh);
    return FileOk;
}

bool FileChangedOnDisk(const SaveGame& game, const SaveIo& io) {
    std::vector<uint8_t> now;
    FileStamp stamp;
    int err = 0;
    if (ReadWhole(game.fileName, io, &now, &stamp, &err) != FileOk) return true;
    return !SameStamp(stamp, game.stamp) || now != game.disk;
}

FileResult SaveSaveFile(SaveGame& game, const SaveIo& io, int* err) {
    *err = 0;
    std::vector<uint8_t> bytes;
    if (ImageBytes(game, &bytes) != WriteOk) return FileBadSlots;
    IgnoreFileSizeSignal guard;

    const std::string target = WriteTarget(game.fileName, io);
    struct stat st;
    mode_t mode = 0644;
    if (io.stat(target.c_str(), &st) == 0) {
        mode = st.st_mode;
        // A rename would replace a file the user made read-only: refuse, as
        // writing into it would be refused.
        if (!(mode & S_IWUSR) || ::access(target.c_str(), W_OK) != 0) {
            *err = EACCES;
            return FileReadOnly;
        }
    }

    if (!game.backupKept) {
        // The backup is a file of its own: a link of that name is replaced, not followed.
        FileResult b = ReplaceFile(BackupName(game.fileName), game.disk, mode, io,
                                   FileBackupFailed, err);
        // A backup that may not survive a crash is no backup: the file is
        // then left alone.
        if (b != FileOk) return FileBackupFailed;
        game.backupKept = true;
    }
    FileResult r = ReplaceFile(target, bytes, mode, io, FileTempFailed, err);
    if (r != FileOk && r != FileSyncFailed) return r;
    ImageSaved(game, std::move(bytes));
    if (io.stat(target.c_str(), &st) == 0) game.stamp = StampOf(st);
    return r;
}
