// The mkfixture command writes the same bytes as the fixture library and
// answers bad arguments with its usage.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/fixture/fixture.h"

namespace {

// QUIB_BINARY_DIR is a string literal supplied at compile time, so the tool is looked for in the
// build tree, not on the PATH.
const std::string kTool = std::string(QUIB_BINARY_DIR) + "/mkfixture";

// Appends the tool's standard output to *out without clearing it first, and drops its error
// output. The result is the exit status, or -1 when the pipe cannot be opened or the command did
// not end by exiting.
int RunTool(const std::string& args, std::string* out) {
    std::string cmd = kTool + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, got);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MkFixture, WritesTheDemoTheLargeGalaxyAndBothSamples) {
    struct stat st;
    if (stat(kTool.c_str(), &st) != 0) GTEST_SKIP() << "mkfixture not built";
    struct Case {
        const char* kind;
        FixtureDesc desc;
        size_t length;
    } cases[] = {{"demo", FixtureDemo(), NewFileLength},
                 {"large", FixtureLarge(), NewFileLength},
                 {"new", FixtureSampleNew(), NewFileLength},
                 {"old", FixtureSampleOld(), FixtureOldLength}};
    for (const Case& c : cases) {
        std::string path = FixtureTempPath(std::string(c.kind) + ".gam"), out;
        ASSERT_EQ(RunTool(std::string(c.kind) + " " + path, &out), 0) << c.kind;
        std::vector<uint8_t> bytes = FixtureReadFile(path);
        // The length is checked on its own, since the old layout has a different one from the
        // other three kinds.
        EXPECT_EQ(bytes.size(), c.length) << c.kind;
        EXPECT_EQ(FixtureDiffText(FixtureBytes(c.desc), bytes), "") << c.kind;
    }
}

TEST(MkFixture, PrintsItsUsage) {
    struct stat st;
    if (stat(kTool.c_str(), &st) != 0) GTEST_SKIP() << "mkfixture not built";
    std::string out;
    EXPECT_EQ(RunTool("", &out), 0);
    EXPECT_NE(out.find("usage: mkfixture"), std::string::npos);
    out.clear();
    // An unknown kind exits with 2 and a path that cannot be written with 1, while no arguments at
    // all count as asking for the usage and exit with 0.
    EXPECT_EQ(RunTool("galaxy x.gam", &out), 2);
    EXPECT_EQ(RunTool("demo /nonexistent-dir/x.gam", &out), 1);
}

}  // namespace
