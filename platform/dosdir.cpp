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
// Searches of an unchanged directory started within two seconds of the last
// reading share it, so a listing (its directories, then each pattern)
// reads the directory once and looks at each entry once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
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

// One reading of a directory: every entry a search may return, each looked
// at (stat) when a search first wants it.  What a look finds is kept apart
// (Reading::infos, by the same index), so the list grows by small entries.
struct Entry {
    std::string name;
    std::string key;         // folded once, for every search's sort
    bool looked = false;
    bool listable = false;   // a regular file or a directory
    bool isDir = false;
};
struct Reading {
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {}, ctime {};
    long long takenMs = -1;
    bool root = false;
    std::vector<Entry> entries;
    std::unique_ptr<FILEFINDBUF[]> infos;   // per entry, filled by its look
    std::vector<uint32_t> order;   // the entries sorted, once per reading
};
std::shared_ptr<Reading> g_reading = std::make_shared<Reading>();
constexpr long long kReadingLifeMs = 2000;

long long NowMs() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// A search: the reading it was taken from (kept while the search lasts,
// even when a later search reads the directory again) and its entries.
struct Search {
    std::shared_ptr<Reading> reading;
    std::vector<uint32_t> entries;   // indexes into the reading
    size_t next = 0;
};

std::map<uint16_t, Search> g_searches;

// ASCII letters folded to lower case, by table: every name's every byte
// passes through it.
constexpr auto kLower = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
}();
char Lower(char c) { return kLower[static_cast<unsigned char>(c)]; }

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

// Folds ASCII capitals to lower case in place, eight bytes at a time: in
// each byte, 0x80 is set where it lies in 'A'..'Z', and moved down to 0x20.
void FoldAscii(char* p, size_t n) {
    constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full, k80 = 0x8080808080808080ull, k01 = 0x0101010101010101ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t low = w & k7F;
        const uint64_t fromA = low + (0x80 - 'A') * k01, pastZ = low + (0x7F - 'Z') * k01;
        w |= ((fromA ^ pastZ) & ~w & k80) >> 2;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] = Lower(p[i]);
}

// A search's name pattern, its form found once for all the names it is
// matched against.  The common forms go without the general matcher: "*"
// and "*.*" match every name, "*.ext" is a suffix ignoring case.
struct Pattern {
    explicit Pattern(const std::string& p)
        : text(p), all(p == "*" || p == "*.*"),
          suffix(p.size() > 1 && p[0] == '*' && p.find_first_of("*?", 1) == std::string::npos) {
        if (suffix)
            for (size_t i = 1; i < p.size(); ++i) tail.push_back(Lower(p[i]));
    }
    const std::string& text;
    bool all, suffix;
    std::string tail;   // a suffix pattern's text after the star, folded
};

// name and its folded form (key).
bool Matches(const Pattern& form, const std::string& name, const std::string& key) {
    const std::string& pattern = form.text;
    if (form.all) return true;
    if (form.suffix) {
        const size_t n = form.tail.size();
        return key.size() >= n && std::memcmp(key.data() + key.size() - n, form.tail.data(), n) == 0;
    }
    if (Glob(pattern.c_str(), name.c_str())) return true;
    // "NAME.*" also matches NAME itself, as the old searches did.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        std::string stem = pattern.substr(0, pattern.size() - 2);
        return Glob(stem.c_str(), name.c_str());
    }
    return false;
}

// Local time without a time-zone lookup per file: the offset from UTC is
// found once for each period in which it holds (the zone's rules give it
// per second; the periods are found by probing a week apart, then to the
// second at each end), and a time inside a known period is converted by
// arithmetic.  The periods belong to the TZ they were found under.
struct OffsetPeriod {
    time_t lo, hi;   // [lo, hi]
    long offset;     // seconds east of UTC
};
std::vector<OffsetPeriod> g_periods;
std::string g_periodsTz;
bool g_periodsTzSet = false;

// Forgets the periods when TZ changed since they were found.
void CheckZone() {
    const char* tz = getenv("TZ");
    if (bool(tz) == g_periodsTzSet && (!tz || g_periodsTz == tz)) return;
    g_periods.clear();
    g_periodsTzSet = tz != nullptr;
    g_periodsTz = tz ? tz : "";
}

bool OffsetAt(time_t t, long* offset) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return false;
    *offset = tm.tm_gmtoff;
    return true;
}

// The offset at t, and the period around it added to those known.
bool FindOffset(time_t t, long* offset) {
    if (!g_periods.empty() && t >= g_periods[0].lo && t <= g_periods[0].hi) {
        *offset = g_periods[0].offset;
        return true;
    }
    for (size_t i = 1; i < g_periods.size(); ++i)
        if (t >= g_periods[i].lo && t <= g_periods[i].hi) {
            *offset = g_periods[i].offset;
            if (i) std::swap(g_periods[i], g_periods[0]);   // the next file is most likely in it too
            return true;
        }
    if (!OffsetAt(t, offset)) return false;
    // Out to where the offset differs, a week at a time and at most about a
    // year each way; then the last second that has it.
    constexpr time_t kWeek = 7 * 86400, kReach = 53 * kWeek;
    auto edge = [&](time_t dir) {
        time_t in = t, out = t;
        long o;
        bool changed = false;
        for (time_t d = kWeek; d <= kReach; d += kWeek) {
            const time_t probe = t + dir * d;
            if ((dir > 0 && probe < t) || (dir < 0 && probe > t)) break;   // the end of time_t
            if (!OffsetAt(probe, &o) || o != *offset) {
                out = probe;
                changed = true;
                break;
            }
            in = probe;
        }
        if (!changed) return in;
        while (in + dir != out) {   // in has the offset, out does not
            const time_t mid = in + (out - in) / 2;
            if (OffsetAt(mid, &o) && o == *offset)
                in = mid;
            else
                out = mid;
        }
        return in;
    };
    const time_t lo = edge(-1), hi = edge(1);
    if (g_periods.size() >= 64) g_periods.pop_back();
    g_periods.insert(g_periods.begin(), OffsetPeriod{lo, hi, *offset});
    return true;
}

void PackTime(time_t t, FDATE* date, FTIME* time) {
    long offset = 0;
    if (!FindOffset(t, &offset)) {
        date->packed = uint16_t(1 | 1 << 5);
        time->packed = 0;
        return;
    }
    // The local date and time from the days since 1970-01-01 (the civil
    // calendar's rule of eras of 400 years, March first).
    const long long local = static_cast<long long>(t) + offset;
    long long days = local / 86400, secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // The calendar date of a day, the last few hundred days found kept.
    struct Day {
        long long day = -1;
        long long year;
        int mon, mday;
    };
    static Day known[512];
    Day& d = known[size_t(days) & 511];
    if (d.day != days || days < 0) {
        const long long z = days + 719468;
        const long long era = (z >= 0 ? z : z - 146096) / 146097;
        const long long doe = z - era * 146097;
        const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long long mp = (5 * doy + 2) / 153;
        d.mday = int(doy - (153 * mp + 2) / 5 + 1);
        d.mon = int(mp < 10 ? mp + 3 : mp - 9);
        d.year = yoe + era * 400 + (d.mon <= 2);
        d.day = days;
    }
    const int mday = d.mday, mon = d.mon;
    const long long year = d.year;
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
    const int hour = int(secs / 3600), min = int(secs / 60 % 60), sec = int(secs % 60);
    date->packed = uint16_t(mday | mon << 5 | int(year - 1980) << 9);
    time->packed = uint16_t(sec / 2 | min << 5 | hour << 11);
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

bool NameLess(const Entry& a, const Entry& b) {
    // ".." first, then by name ignoring case, then by bytes.
    if (a.name == "..") return b.name != "..";
    if (b.name == "..") return false;
    if (int c = a.key.compare(b.key)) return c < 0;
    return a.name < b.name;
}

// Packs a time, the last two packed remembered: the three times of a file
// are mostly two seconds at most (written, and changed when it was made),
// and many files share the second they were made in.
void PackTimeOnce(time_t t, FDATE* date, FTIME* time) {
    struct Packed {
        time_t t = -1;
        FDATE date;
        FTIME time;
    };
    static Packed last[2];
    static int older = 0;   // the one used longer ago
    for (int j = 0; j < 2; ++j)
        if (last[j].t == t) {
            *date = last[j].date;
            *time = last[j].time;
            older = 1 - j;
            return;
        }
    Packed& p = last[older];
    older = 1 - older;
    PackTime(t, &p.date, &p.time);
    p.t = t;
    *date = p.date;
    *time = p.time;
}

// Looks at one entry of a reading: what it is, its size and times.
void Look(int dirfd, Entry* e, FILEFINDBUF* info) {
    e->looked = true;
    struct stat st {};
    if (fstatat(dirfd, e->name.c_str(), &st, 0) != 0) return;   // gone, or a dangling link
    e->isDir = S_ISDIR(st.st_mode);
    e->listable = S_ISREG(st.st_mode) || e->isDir;
    if (!e->listable) return;
    FILEFINDBUF& f = *info;
    std::memset(&f, 0, offsetof(FILEFINDBUF, achName));   // the name is copied with its terminator
    // Times equal to the last write (mostly the last access) are packed once.
    PackTimeOnce(st.st_mtime, &f.fdateLastWrite, &f.ftimeLastWrite);
    if (st.st_ctime == st.st_mtime) {
        f.fdateCreation = f.fdateLastWrite;
        f.ftimeCreation = f.ftimeLastWrite;
    } else {
        PackTimeOnce(st.st_ctime, &f.fdateCreation, &f.ftimeCreation);
    }
    if (st.st_atime == st.st_mtime) {
        f.fdateLastAccess = f.fdateLastWrite;
        f.ftimeLastAccess = f.ftimeLastWrite;
    } else {
        PackTimeOnce(st.st_atime, &f.fdateLastAccess, &f.ftimeLastAccess);
    }
    f.cbFile = e->isDir ? 0 : Clamp32(st.st_size);
    f.cbFileAlloc = Clamp32(static_cast<long long>(st.st_blocks) * 512);
    f.attrFile = uint16_t((e->isDir ? FILE_DIRECTORY : 0) | ((st.st_mode & S_IWUSR) ? 0 : FILE_READONLY));
    f.cchName = uint8_t(e->name.size());
    std::memcpy(f.achName, e->name.c_str(), e->name.size() + 1);
}

// Whether the last reading is of the directory dir as it stands (ds: the
// same file, unchanged since) and young enough at now to be shared.
bool ReadingFresh(const Reading& last, const std::string& dir, const struct stat& ds, long long now) {
    return last.takenMs >= 0 && now - last.takenMs <= kReadingLifeMs && last.dir == dir &&
           last.dev == ds.st_dev && last.ino == ds.st_ino &&
           last.mtime.tv_sec == ds.st_mtim.tv_sec && last.mtime.tv_nsec == ds.st_mtim.tv_nsec &&
           last.ctime.tv_sec == ds.st_ctim.tv_sec && last.ctime.tv_nsec == ds.st_ctim.tv_nsec;
}

// Reads the names of the open directory fd into a new reading, each with
// its folded key; names starting with '.' are left out, except ".." below
// the root.  False with the error in *rc when the directory could not be
// read (or an error came before any name: the reading is then emptied).
bool ReadEntries(int fd, Reading* rd, uint16_t* rc) {
    int dupfd = dup(fd);
    DIR* d = dupfd >= 0 ? fdopendir(dupfd) : nullptr;
    if (!d) {
        int err = errno;
        if (dupfd >= 0) close(dupfd);
        *rc = DosErrorFromErrno(err);
        return false;
    }
    rd->root = IsRoot(fd);
    errno = 0;
    int readError = 0;
    while (struct dirent* e = readdir(d)) {
        const size_t len = std::strlen(e->d_name);
        if (len == 0 || len > 255) continue;
        if (e->d_name[0] == '.' && (std::strcmp(e->d_name, "..") != 0 || rd->root)) continue;
        Entry& en = rd->entries.emplace_back();
        en.name.assign(e->d_name, len);
        en.key = en.name;
        FoldAscii(en.key.data(), len);
        errno = 0;
    }
    if (errno != 0) readError = errno;
    closedir(d);
    if (readError != 0 && rd->entries.empty()) {
        *rd = Reading{};
        *rc = DosErrorFromErrno(readError);
        return false;
    }
    return true;
}

// The reading's entries sorted once (rd->order), ".." first, then by
// name ignoring case, then by bytes.
void SortEntries(Reading* rd) {
    // Sorted by the first eight folded bytes as one number, the rest of
    // the name only where those are equal.
    struct Sortable {
        uint64_t prefix;
        uint32_t index;
    };
    std::vector<Sortable> keys(rd->entries.size());
    for (uint32_t i = 0; i < keys.size(); ++i) {
        const Entry& e = rd->entries[i];
        // The first eight bytes, the first the most significant.
        uint8_t b[8] = {};
        std::memcpy(b, e.key.data(), e.key.size() < 8 ? e.key.size() : 8);
        uint64_t p;
        std::memcpy(&p, b, 8);
        if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
        keys[i] = {e.name == ".." ? 0 : p | 1, i};   // ".." first: no folded name is 0
    }
    // The prefixes by a radix sort, a byte at a time from the last (a
    // byte all prefixes share costs nothing), then each run of equal
    // prefixes by the whole name.
    {
        std::vector<Sortable> spare(keys.size());
        for (int shift = 0; shift < 64; shift += 8) {
            size_t count[257] = {};
            for (const Sortable& k : keys) ++count[((k.prefix >> shift) & 0xFF) + 1];
            bool one = false;
            for (int b = 1; b <= 256 && !one; ++b) one = count[b] == keys.size();
            if (one) continue;
            for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
            for (const Sortable& k : keys) spare[count[(k.prefix >> shift) & 0xFF]++] = k;
            keys.swap(spare);
        }
    }
    for (size_t a = 0; a < keys.size();) {
        size_t b = a + 1;
        while (b < keys.size() && keys[b].prefix == keys[a].prefix) ++b;
        if (b - a > 1)
            std::sort(keys.begin() + long(a), keys.begin() + long(b), [&](const Sortable& x, const Sortable& y) {
                return NameLess(rd->entries[x.index], rd->entries[y.index]);
            });
        a = b;
    }
    rd->order.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) rd->order[i] = keys[i].index;
}

// Reads the matching entries of a directory into the search.
uint16_t Collect(const std::string& dir, const std::string& pattern, uint16_t attr,
                 Search* search) {
    if (int err = Fault("find", dir)) return DosErrorFromErrno(err);
    CheckZone();
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat ds {};
    if (fstat(fd, &ds) != 0) {
        int err = errno;
        close(fd);
        return DosErrorFromErrno(err);
    }
    const long long now = NowMs();
    const bool fresh = ReadingFresh(*g_reading, dir, ds, now);
    // A new reading is a new object: searches still open keep theirs.
    if (!fresh) g_reading = std::make_shared<Reading>();
    Reading& rd = *g_reading;
    if (!fresh) {
        uint16_t rc = 0;
        if (!ReadEntries(fd, &rd, &rc)) {
            close(fd);
            return rc;
        }
        rd.infos.reset(new FILEFINDBUF[rd.entries.size()]);
        SortEntries(&rd);
        rd.dir = dir;
        rd.dev = ds.st_dev;
        rd.ino = ds.st_ino;
        rd.mtime = ds.st_mtim;
        rd.ctime = ds.st_ctim;
        rd.takenMs = now;
    }
    const bool wantDirs = (attr & FILE_DIRECTORY) != 0;
    const Pattern form(pattern);
    for (uint32_t i : rd.order) {
        Entry& e = rd.entries[i];
        if (!Matches(form, e.name, e.key)) continue;
        if (!e.looked) Look(fd, &e, &rd.infos[i]);
        if (!e.listable || (e.isDir && !wantDirs)) continue;
        search->entries.push_back(i);
    }
    search->reading = g_reading;
    close(fd);
    return 0;
}

// Hands the next entry of a search to the caller's buffer.
uint16_t Deliver(Search* search, FILEFINDBUF* buf, uint16_t len, uint16_t* count) {
    if (search->next >= search->entries.size()) {
        if (count) *count = 0;
        return ERROR_NO_MORE_FILES;
    }
    const FILEFINDBUF& f = search->reading->infos[search->entries[search->next]];
    size_t need = offsetof(FILEFINDBUF, achName) + f.cchName + 1;
    if (len < need) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buf, &f, need);   // the name's terminator ends what is given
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
