// The version store: where it lies, keeping a version, and listing what is
// kept.  Plain system calls: a version is written whole to a temporary name,
// synced, and given its own name with link(), which never replaces a file.
#include "savegame/versions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "savegame/savefile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPathFile = "path";
// A version is never larger than a save a load takes.
constexpr size_t kMaxVersionBytes = MaxSaveFileBytes;

// FNV-1a, 64 bits: the same path gives the same folder in every build.
uint64_t PathHash(const std::string& s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The path with every link and "." or ".." resolved as far as it exists.
std::string RealPath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return p.string();
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// Makes each missing folder of `path` with mode 0700.
bool MakeFolders(const std::string& path) {
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        part = path.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// Writes `size` bytes to a fresh temporary file in `dir`, synced (when
// `sync`) and closed; its name in *temp.
bool WriteTemp(const std::string& dir, const void* data, size_t size, std::string* temp, bool sync = true) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *temp = dir + "/.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteAll(SystemSaveIo(), fd, data, size) && (!sync || ::fsync(fd) == 0);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temp->c_str());
        errno = saved;
    }
    return ok;
}

// Replaces a small text file of the folder (the recorded path).  Not synced
// on its own: a record lost in a crash loses no version.
bool WriteTextFile(const std::string& dir, const char* name, const std::string& text) {
    std::string temp;
    if (!WriteTemp(dir, text.data(), text.size(), &temp, false)) return false;
    if (::rename(temp.c_str(), (dir + "/" + name).c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool ReadSmall(const std::string& path, std::vector<uint8_t>* out, size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= limit;
    out->clear();
    uint8_t buf[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out->insert(out->end(), buf, buf + n);
        if (out->size() > limit) ok = false;
    }
    ::close(fd);
    return ok;
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> b;
    if (!ReadSmall(path, &b, 64 * 1024)) return "";
    std::string s(b.begin(), b.end());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// A version's name: 20261225T180512.123456Z.
std::string VersionName(int64_t seconds, uint32_t micros) {
    const time_t t = time_t(seconds);
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d.%06uZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, unsigned(micros));
    return buf;
}

bool ParseVersionName(const std::string& name, int64_t* seconds, uint32_t* micros) {
    if (name.size() != 23 || name[8] != 'T' || name[15] != '.' || name[22] != 'Z') return false;
    for (size_t i = 0; i < 22; ++i)
        if (i != 8 && i != 15 && (name[i] < '0' || name[i] > '9')) return false;
    auto num = [&name](size_t at, size_t len) { return std::atoi(name.substr(at, len).c_str()); };
    struct tm tm = {};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(9, 2);
    tm.tm_min = num(11, 2);
    tm.tm_sec = num(13, 2);
    *seconds = int64_t(timegm(&tm));
    *micros = uint32_t(num(16, 6));
    return true;
}

// The versions in a folder, newest first (names sort as times do).
std::vector<VersionInfo> ListFolder(const std::string& folder) {
    std::vector<VersionInfo> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        VersionInfo v{folder + "/" + e->d_name, e->d_name, 0, 0, 0, false};
        if (!ParseVersionName(v.name, &v.utcSeconds, &v.micros)) continue;
        struct stat st;
        if (::lstat(v.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        v.size = uint64_t(st.st_size);
        out.push_back(v);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const VersionInfo& a, const VersionInfo& b) { return a.name > b.name; });
    // The earliest is the original: no version is ever named before the
    // newest one kept, and the original is never removed.
    if (!out.empty()) out.back().original = true;
    return out;
}

// Removes the temporary files ".tmp-<pid>-<n>" of processes that no longer
// run (a crash or a kill in the middle of keeping a version).
void RemoveStaleStoreTemps(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, 5, ".tmp-") != 0) continue;
        const size_t dash = name.find('-', 5);
        if (dash == std::string::npos || dash == 5 || dash + 1 == name.size()) continue;
        if (name.find_first_not_of("0123456789-", 5) != std::string::npos) continue;
        const long pid = std::atol(name.substr(5, dash - 5).c_str());
        if (pid <= 0 || pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        stale.push_back(folder + "/" + name);
    }
    ::closedir(d);
    for (const std::string& p : stale) {
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(p.c_str());
    }
}

}  // namespace

std::string VersionStoreRoot() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        std::string h = home && home[0] ? home : "";
        if (h.empty()) {
            if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir ? pw->pw_dir : "";
        }
        // No home to keep a store in: no store (every keep then fails).
        if (h.empty()) return "";
        base = h + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/quib/versions";
}

std::string VersionFolder(const std::string& root, const std::string& savePath) {
    if (root.empty()) return "";
    const std::string real = RealPath(savePath);
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", unsigned(PathHash(real) & 0xffffffffu));
    return root + "/" + FileBaseName(real) + "-" + hash;
}

std::vector<VersionInfo> ListVersions(const std::string& root, const std::string& savePath) {
    return ListFolder(VersionFolder(root, savePath));
}

bool ReadVersion(const VersionInfo& v, std::vector<uint8_t>* bytes) {
    return ReadSmall(v.path, bytes, kMaxVersionBytes);
}

std::vector<StoredSave> ListStore(const std::string& root) {
    std::vector<StoredSave> out;
    DIR* d = ::opendir(root.c_str());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string folder = root + "/" + name;
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        out.push_back({folder, ReadText(folder + "/" + kPathFile), ListFolder(folder).size()});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const StoredSave& a, const StoredSave& b) { return a.folder < b.folder; });
    return out;
}

KeepResult KeepVersion(const std::string& root, const std::string& savePath, const std::vector<uint8_t>& bytes,
                       int* err) {
    *err = 0;
    HeldSignals held;
    const std::string folder = VersionFolder(root, savePath);
    if (folder.empty()) {
        *err = ENOENT;
        return VersionFailed;
    }
    const bool existed = ::access(folder.c_str(), F_OK) == 0;
    if (!existed && !MakeFolders(folder)) {
        *err = errno;
        return VersionFailed;
    }
    if (!existed && !SyncFolder(root)) {
        *err = errno;
        return VersionFailed;
    }
    const std::string savedAs = AbsolutePath(savePath);
    if (ReadText(folder + "/" + kPathFile) != savedAs && !WriteTextFile(folder, kPathFile, savedAs + "\n")) {
        *err = errno;
        return VersionFailed;
    }

    RemoveStaleStoreTemps(folder);
    std::vector<VersionInfo> kept = ListFolder(folder);
    for (const VersionInfo& v : kept) {
        std::vector<uint8_t> old;
        if (v.size == bytes.size() && ReadVersion(v, &old) && old == bytes) return VersionAlreadyKept;
    }

    std::string temp;
    if (!WriteTemp(folder, bytes.data(), bytes.size(), &temp)) {
        *err = errno;
        return VersionFailed;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t seconds = now.tv_sec;
    uint32_t micros = uint32_t(now.tv_nsec / 1000);
    if (!kept.empty() && (kept.front().utcSeconds > seconds ||
                          (kept.front().utcSeconds == seconds && kept.front().micros >= micros))) {
        seconds = kept.front().utcSeconds;
        micros = kept.front().micros + 1;
    }
    // Never before the newest kept (whatever the clock says), so that the
    // earliest name is always the original.
    std::string name;
    bool linked = false;
    for (int attempt = 0; attempt < 1000 && !linked; ++attempt) {
        if (micros >= 1000000) {
            micros -= 1000000;
            ++seconds;
        }
        name = VersionName(seconds, micros);
        linked = ::link(temp.c_str(), (folder + "/" + name).c_str()) == 0;
        if (!linked && errno != EEXIST) break;
        ++micros;
    }
    const int linkErr = errno;
    ::unlink(temp.c_str());
    if (!linked) {
        *err = linkErr;
        return VersionFailed;
    }
    if (!SyncFolder(folder)) {
        *err = errno;
        return VersionFailed;
    }
    // Past the limit the oldest versions that are not the original go.
    kept = ListFolder(folder);
    size_t others = kept.size() - 1;
    for (auto it = kept.rbegin(); it != kept.rend() && others > KeptVersionLimit; ++it) {
        if (it->original) continue;
        if (::unlink(it->path.c_str()) == 0) --others;
    }
    return VersionKept;
}
