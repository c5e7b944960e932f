// Directory services: the file system presented as one drive whose letter
// is '/'.  Its current directory is the one the program was started in
// (or, once that is gone, its nearest remaining ancestor), relative to '/'
// and without the leading slash.  Searches take a pattern
// "/" + directory + name pattern and return one entry per call.
//
// Names match case-insensitively with * and ?; a pattern ending in ".*"
// also matches names without that dot, so "*.*" finds everything.  Names
// starting with '.' are hidden, except ".." below the root.  Attribute 0x10
// finds directories as well as regular files, 0 regular files only; other
// kinds of file (devices, pipes, sockets, dangling links) are never found.
// Each search takes a sorted snapshot of its directory when it starts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"

const char DosRootPrefix[] = "/";
const char DosPathSep = '/';

namespace {

constexpr uint16_t kSystemHandle = 1;
constexpr uint16_t kCreateHandle = 0xFFFF;
constexpr uint16_t kErrorInvalidFunction = 1;
constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorInvalidHandle = 6;
constexpr uint16_t kErrorNotEnoughMemory = 8;
constexpr uint16_t kErrorInvalidParameter = 87;

std::string StartDir() {
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

// Taken before main runs: the directory the program was started in.
std::string g_startDir = StartDir();
DosFaultHook g_fault = nullptr;
uint16_t g_hardErrors = 1;

int Fault(const char* operation, const std::string& path) {
    return g_fault ? g_fault(operation, path.c_str()) : 0;
}

struct Found {
    std::string name;
    FILEFINDBUF info;
};

struct Search {
    std::vector<Found> entries;
    size_t next = 0;
};

std::map<uint16_t, Search> g_searches;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool Glob(const char* p, const char* n) {
    // Iterative matcher with one star to fall back to.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && Lower(*p) == Lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

bool Matches(const std::string& pattern, const std::string& name) {
    if (Glob(pattern.c_str(), name.c_str())) return true;
    // "NAME.*" also matches NAME itself, as the old searches did.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        std::string stem = pattern.substr(0, pattern.size() - 2);
        return Glob(stem.c_str(), name.c_str());
    }
    return false;
}

void PackTime(time_t t, FDATE* date, FTIME* time) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) {
        date->packed = uint16_t(1 | 1 << 5);
        time->packed = 0;
        return;
    }
    int year = tm.tm_year + 1900;
    // The packed form holds 1980 to 2107; outside it the nearest end is shown.
    if (year < 1980) {
        date->packed = uint16_t(1 | 1 << 5);
        time->packed = 0;
        return;
    }
    if (year > 2107) {
        date->packed = uint16_t(31 | 12 << 5 | 127 << 9);
        time->packed = uint16_t(29 | 59 << 5 | 23 << 11);
        return;
    }
    date->packed = uint16_t(tm.tm_mday | (tm.tm_mon + 1) << 5 | (year - 1980) << 9);
    time->packed = uint16_t(tm.tm_sec / 2 | tm.tm_min << 5 | tm.tm_hour << 11);
}

uint32_t Clamp32(long long v) {
    if (v < 0) return 0;
    return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(v);
}

bool IsRoot(int dirfd) {
    struct stat here {}, root {};
    if (fstat(dirfd, &here) != 0 || stat("/", &root) != 0) return false;
    return here.st_dev == root.st_dev && here.st_ino == root.st_ino;
}

bool NameLess(const Found& a, const Found& b) {
    // ".." first, then by name ignoring case, then by bytes.
    if (a.name == "..") return b.name != "..";
    if (b.name == "..") return false;
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a.name[i]), y = Lower(b.name[i]);
        if (x != y) return (unsigned char)x < (unsigned char)y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Reads the matching entries of a directory into the search.
uint16_t Collect(const std::string& dir, const std::string& pattern, uint16_t attr,
                 Search* search) {
    if (int err = Fault("find", dir)) return DosErrorFromErrno(err);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno);
    DIR* d = fdopendir(fd);
    if (!d) {
        int err = errno;
        close(fd);
        return DosErrorFromErrno(err);
    }
    bool root = IsRoot(fd);
    bool wantDirs = (attr & FILE_DIRECTORY) != 0;
    errno = 0;
    int readError = 0;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name.size() > 255) continue;
        if (name[0] == '.' && (name != ".." || root)) continue;
        if (!Matches(pattern, name)) continue;
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, 0) != 0) continue;   // gone, or a dangling link
        bool isDir = S_ISDIR(st.st_mode);
        if (!S_ISREG(st.st_mode) && !isDir) continue;
        if (isDir && !wantDirs) continue;

        Found f;
        f.name = name;
        std::memset(&f.info, 0, sizeof f.info);
        PackTime(st.st_ctime, &f.info.fdateCreation, &f.info.ftimeCreation);
        PackTime(st.st_atime, &f.info.fdateLastAccess, &f.info.ftimeLastAccess);
        PackTime(st.st_mtime, &f.info.fdateLastWrite, &f.info.ftimeLastWrite);
        f.info.cbFile = isDir ? 0 : Clamp32(st.st_size);
        f.info.cbFileAlloc = Clamp32(static_cast<long long>(st.st_blocks) * 512);
        f.info.attrFile = uint16_t((isDir ? FILE_DIRECTORY : 0) |
                                   ((st.st_mode & S_IWUSR) ? 0 : FILE_READONLY));
        f.info.cchName = uint8_t(name.size());
        std::memcpy(f.info.achName, name.c_str(), name.size() + 1);
        search->entries.push_back(std::move(f));
        errno = 0;
    }
    if (errno != 0) readError = errno;
    closedir(d);
    if (readError != 0 && search->entries.empty()) return DosErrorFromErrno(readError);
    std::sort(search->entries.begin(), search->entries.end(), NameLess);
    return 0;
}

// Hands the next entry of a search to the caller's buffer.
uint16_t Deliver(Search* search, FILEFINDBUF* buf, uint16_t len, uint16_t* count) {
    if (search->next >= search->entries.size()) {
        if (count) *count = 0;
        return ERROR_NO_MORE_FILES;
    }
    const Found& f = search->entries[search->next];
    size_t need = offsetof(FILEFINDBUF, achName) + f.name.size() + 1;
    if (len < need) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buf, &f.info, std::min<size_t>(len, sizeof f.info));
    ++search->next;
    if (count) *count = 1;
    return 0;
}

}  // namespace

uint16_t DosErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return ERROR_NOT_READY;
    case EIO: return ERROR_GEN_FAILURE;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOMEM: return kErrorNotEnoughMemory;
    default: return kErrorInvalidFunction;
    }
}

char DosDriveLetter(uint16_t drive) { return drive == 1 ? '/' : '\0'; }

uint16_t DosDriveNumber(char letter) { return letter == '/' ? 1 : 0; }

uint16_t DosQCurDisk(uint16_t* drive, uint32_t* driveMap) {
    if (drive) *drive = 1;
    if (driveMap) *driveMap = 1;
    return 0;
}

uint16_t DosQCurDir(uint16_t drive, char* buf, uint16_t* len) {
    if (!buf || !len) return kErrorInvalidParameter;
    if (drive != 0 && drive != 1) return ERROR_NOT_READY;
    const std::string& start = g_startDir;
    if (int err = Fault("curdir", start)) return DosErrorFromErrno(err);
    if (start.empty() || start[0] != '/') return ERROR_PATH_NOT_FOUND;
    size_t from = start.find_first_not_of('/');
    std::string rel = from == std::string::npos ? std::string() : start.substr(from);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    // A start directory removed since start-up would leave the picker with
    // nowhere to go: its nearest ancestor that is still there stands in.
    struct stat st {};
    while (!rel.empty() && !(stat(("/" + rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        size_t cut = rel.find_last_of('/');
        rel.erase(cut == std::string::npos ? 0 : cut);
        while (!rel.empty() && rel.back() == '/') rel.pop_back();
    }
    if (rel.size() + 1 > *len) {
        *len = uint16_t(std::min<size_t>(rel.size() + 1, 0xFFFF));
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buf, rel.c_str(), rel.size() + 1);
    *len = uint16_t(rel.size());
    return 0;
}

uint16_t DosFindFirst(const char* pattern, uint16_t* hdir, uint16_t attr, FILEFINDBUF* buf,
                      uint16_t len, uint16_t* count, uint32_t reserved) {
    if (!pattern || !hdir || !buf) return kErrorInvalidParameter;
    std::string full = pattern;
    if (full.empty() || full[0] != '/') return ERROR_PATH_NOT_FOUND;
    size_t slash = full.rfind('/');
    std::string dir = full.substr(0, slash + 1);
    std::string name = full.substr(slash + 1);

    uint16_t handle = *hdir;
    if (handle == kCreateHandle) {
        handle = 2;
        while (g_searches.count(handle)) ++handle;
        if (handle == kCreateHandle) return kErrorTooManyOpenFiles;
    } else if (handle != kSystemHandle && !g_searches.count(handle)) {
        return kErrorInvalidHandle;
    }
    g_searches.erase(handle);   // a new search on a handle ends the old one

    Search search;
    uint16_t rc = name.empty() ? uint16_t(ERROR_NO_MORE_FILES) : Collect(dir, name, attr, &search);
    if (rc == 0) rc = Deliver(&search, buf, len, count);
    if (rc != 0) {
        if (count) *count = 0;
        return rc;
    }
    g_searches[handle] = std::move(search);
    *hdir = handle;
    return 0;
}

uint16_t DosFindNext(uint16_t hdir, FILEFINDBUF* buf, uint16_t len, uint16_t* count) {
    auto it = g_searches.find(hdir);
    if (it == g_searches.end()) return kErrorInvalidHandle;
    if (!buf) return kErrorInvalidParameter;
    return Deliver(&it->second, buf, len, count);
}

uint16_t DosFindClose(uint16_t hdir) {
    return g_searches.erase(hdir) ? 0 : kErrorInvalidHandle;
}

uint16_t DosError(uint16_t flag) {
    // There is no system pop-up to switch here; the setting is only kept.
    g_hardErrors = flag;
    return 0;
}

void DosSetStartDir(const char* absolutePath) {
    if (absolutePath)
        g_startDir = absolutePath;
    else
        g_startDir = StartDir();
}

void DosSetFaultHook(DosFaultHook hook) { g_fault = hook; }
