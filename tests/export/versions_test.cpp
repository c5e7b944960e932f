// quib --versions, run as the real program with no terminal: the listing of
// one file's kept versions and of the whole store, and the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "savegame/versions.h"
#include "tests/support/child.h"
#include "tools/fixture/fixture.h"

namespace {

namespace fs = std::filesystem;

using Listing = ChildResult;

// The program without a terminal; its environment (HOME, XDG_STATE_HOME)
// is this test program's, with `env` before it.
Listing Quib(const std::string& args, const std::string& env = "") { return RunQuib(args, "/dev/null", "", env); }

// Only text closed by a newline counts as a line. An unended tail is dropped, so the line counts
// checked below also require the last newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

TEST(VersionsCommand, ListsAFilesVersionsNewestFirstAndEverySaveOfTheStore) {
    const std::string path = FixtureTempPath("save4.gam");
    ASSERT_TRUE(FixtureWriteFile(path, {1, 2, 3}));
    int err = 0;
    // The test fills the store through the library, and the program, run with the same
    // environment, reads it back. The first version kept is the one listed as original. The second
    // has a different size so the two lines can be told apart; it need not match the file on disk.
    ASSERT_EQ(KeepVersion(VersionStoreRoot(), path, {1, 2, 3}, &err), VersionKept);
    ASSERT_EQ(KeepVersion(VersionStoreRoot(), path, std::vector<uint8_t>(1234, 9), &err), VersionKept);
    const std::vector<VersionInfo> vs = ListVersions(VersionStoreRoot(), path);
    ASSERT_EQ(vs.size(), 2u);

    for (const char* form : {"--versions ", "/versions ", "--VERSIONS "}) {
        const Listing r = Quib(std::string(form) + path);
        EXPECT_EQ(r.status, 0) << form << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 2u) << r.out;
        // "2026-12-25 18:05:12.123456 UTC      1234 bytes  PATH"
        EXPECT_NE(lines[0].find(" UTC "), std::string::npos) << lines[0];
        // Newest first, so vs[0] is the version of 1234 bytes. The space before the number makes
        // the match exact: " 3 bytes" below would not be found in "1233 bytes".
        EXPECT_NE(lines[0].find(" 1234 bytes  " + vs[0].path), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("original"), std::string::npos);
        EXPECT_NE(lines[1].find(" 3 bytes  " + vs[1].path + "  original"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[1].substr(0, 4), vs[1].name.substr(0, 4));   // the year
    }

    const Listing all = Quib("--versions");
    EXPECT_EQ(all.status, 0) << all.err;
    // The store's listing names a save by its absolute, normalised path. The line is searched for
    // among the others, since the store may hold further saves.
    const std::string want = fs::absolute(path).lexically_normal().string() + "  2 versions  " + VersionFolder(VersionStoreRoot(), path);
    const std::vector<std::string> lines = Lines(all.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << all.out;
}

TEST(VersionsCommand, ExitStatuses) {
    const std::string plain = FixtureTempPath("plain.gam");   // a file with no versions
    ASSERT_TRUE(FixtureWriteFile(plain, {1}));
    const std::string blocked = FixtureTempPath("blocked.gam");   // its folder is no folder
    ASSERT_TRUE(FixtureWriteFile(blocked, {1}));
    // Only the parent folders are made; then a plain file takes the place of the version folder,
    // so the program finds something there that it cannot list.
    fs::create_directories(fs::path(VersionFolder(VersionStoreRoot(), blocked)).parent_path());
    ASSERT_TRUE(FixtureWriteFile(VersionFolder(VersionStoreRoot(), blocked), {0}));
    // This path is named but not created: a store that does not exist yet is no error and gives
    // status 0, while a single file without versions gives 1.
    const std::string empty = FixtureTempPath("empty-state");
    struct Case {
        std::string args, env;
        int status;
        // An empty string matches any message, so the last case checks the status alone.
        std::string err;   // the start of standard error
    } cases[] = {
        {"--versions " + plain, "", 1, "quib: no versions of " + plain + " are kept"},
        {"--versions " + FixtureTempPath("missing.gam"), "", 1, "quib: no versions of "},
        {"--versions " + blocked, "", 1, "quib: cannot read " + VersionFolder(VersionStoreRoot(), blocked)},
        {"--versions", "XDG_STATE_HOME=" + empty, 0, "quib: no versions are kept in " + empty},
        {"--versions --csv " + plain, "", 2, "quib: --versions lists the store"},
        {"--versions=" + plain, "", 2, ""},
    };
    for (const Case& c : cases) {
        const Listing r = Quib(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << ": " << r.err;
        // Each version's line carries " UTC ", so its absence shows that no version was listed.
        EXPECT_EQ(r.out.find(" UTC "), std::string::npos) << c.args;
    }
}

}  // namespace
