// The listings of the version store for the command line: one line per
// version or per stored save, on standard output; the reason for a failure
// on standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "batch/batch.h"
#include "savegame/versions.h"

namespace {

// tm_year counts from 1900 and tm_mon from 0, hence the additions. The six-digit padding keeps the
// fraction right: 0 seconds and 42 micros give "1970-01-01 00:00:00.000042 UTC".
std::string UtcText(int64_t seconds, uint32_t micros) {
    const time_t t = time_t(seconds);
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06u UTC", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, unsigned(micros));
    return buf;
}

// Ends the listing: output that could not be written is a failure.
int Finish(int status) {
    // printf only fills a buffer, so a full disk may not show until the flush; ferror catches a
    // write that failed earlier in the listing.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quib: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

int ListFile(const std::string& root, const std::string& file) {
    const std::string folder = VersionFolder(root, file);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        // Opened only to see whether it can be read. Otherwise a folder without permission could
        // be reported below as holding no versions. A folder that does not exist skips this test.
        DIR* d = ::opendir(folder.c_str());
        if (!d) {
            std::fprintf(stderr, "quib: cannot read %s: %s\n", folder.c_str(), std::strerror(errno));
            return 1;
        }
        ::closedir(d);
    }
    const std::vector<VersionInfo> versions = ListVersions(root, file);
    // Asking for one file without versions is a failure with status 1, unlike an empty store in
    // ListAll.
    if (versions.empty()) {
        std::fprintf(stderr, "quib: no versions of %s are kept (%s)\n", file.c_str(), folder.c_str());
        return 1;
    }
    for (const VersionInfo& v : versions)
        std::printf("%s  %8llu bytes  %s%s\n", UtcText(v.utcSeconds, v.micros).c_str(),
                    static_cast<unsigned long long>(v.size), v.path.c_str(), v.original ? "  original" : "");
    return Finish(0);
}

int ListAll(const std::string& root) {
    const std::vector<StoredSave> saves = ListStore(root);
    // Only a notice on standard error: the loop then prints nothing and the status stays 0.
    if (saves.empty()) std::fprintf(stderr, "quib: no versions are kept in %s\n", root.c_str());
    for (const StoredSave& s : saves)
        std::printf("%s  %zu %s  %s\n", s.lastPath.empty() ? "(path not recorded)" : s.lastPath.c_str(), s.versions,
                    s.versions == 1 ? "version" : "versions", s.folder.c_str());
    return Finish(0);
}

}  // namespace

// A null file asks for every stored save, otherwise for the versions of that one.
int VersionsMain(const std::string* file) {
    const std::string root = VersionStoreRoot();
    return file ? ListFile(root, *file) : ListAll(root);
}
