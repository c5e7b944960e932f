// The manual page: every key of the main loop's table is documented in its
// KEYS section, and the page renders without a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

const std::string kPage = std::string(QUIB_SOURCE_DIR) + "/doc/quib.1";

// The keys of the main loop's dispatch table as the manual spells them:
// every entry of kCommands in app/mainloop.cpp ("{KeyAltS, ..." is "Alt-S",
// "{'H', ..." is "H").
std::vector<std::string> MainLoopKeys() {
    const std::string src = ReadText(std::string(QUIB_SOURCE_DIR) + "/app/mainloop.cpp");
    const size_t start = src.find("const Command kCommands[] = {");
    EXPECT_NE(start, std::string::npos) << "the main loop's table not found";
    if (start == std::string::npos) return {};
    const std::string body = src.substr(start, src.find("\n};", start) - start);
    std::vector<std::string> keys;
    static const std::regex label(R"(\{(Key\w+|'[^']+'),)");
    for (std::sregex_iterator it(body.begin(), body.end(), label), end; it != end; ++it) {
        std::string k = (*it)[1];
        if (k[0] == '\'') {
            keys.push_back(k.substr(1, k.size() - 2));
            continue;
        }
        k = k.substr(3);   // "Key"
        std::string prefix;
        for (const char* mod : {"Alt", "Ctrl", "Shift"}) {
            const std::string m = mod;
            if (k.size() > m.size() && k.compare(0, m.size(), m) == 0) {
                prefix += m + "-";
                k = k.substr(m.size());
            }
        }
        if (k == "Minus") k = "-";
        else if (k == "Plus") k = "+";
        else if (k == "Slash") k = "/";
        keys.push_back(prefix + k);
    }
    return keys;
}

// The tags of the KEYS section (the line after each .TP), split at ", ",
// with the page's font changes and escapes resolved.
std::set<std::string> DocumentedKeys() {
    std::istringstream page(ReadText(kPage));
    std::set<std::string> keys;
    bool inKeys = false, tagNext = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0) inKeys = line.find("KEYS") != std::string::npos;
        if (!inKeys) continue;
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (!tagNext) continue;
        tagNext = false;
        if (line.rfind(".B ", 0) == 0 || line.rfind(".I ", 0) == 0) line = line.substr(3);
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        size_t at = 0;
        for (;;) {
            const size_t comma = line.find(", ", at);
            keys.insert(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 2;
        }
    }
    return keys;
}

TEST(ManPage, DocumentsEveryKeyOfTheMainLoop) {
    const std::vector<std::string> keys = MainLoopKeys();
    // The table read from the source is the real one (a sample of it).
    ASSERT_GE(keys.size(), 20u);
    for (const char* k : {"Enter", "Alt--", "+", "Ctrl-Left", "F2", "Alt-S", "H", "Esc"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
    const std::set<std::string> documented = DocumentedKeys();
    for (const std::string& k : keys)
        EXPECT_TRUE(documented.count(k)) << "the manual page's KEYS section does not list " << k;
    // Ctrl-Z is handled below the main loop, everywhere.
    EXPECT_TRUE(documented.count("Ctrl-Z"));
}

TEST(ManPage, RendersWithoutWarnings) {
    int st = -1;
    // Formatting warnings go to standard error, which RunShell returns with
    // the output; the output itself is dropped.
    EXPECT_EQ(RunShell("groff -w all -z -man '" + kPage + "'", &st), "");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(RunShell("MANWIDTH=80 man --warnings=all -l '" + kPage + "' 2>&1 >/dev/null", &st), "");
    EXPECT_EQ(st, 0);
    // The whatis line the manual database takes from the NAME section.
    std::string whatis = RunShell("lexgrog '" + kPage + "'", &st);
    EXPECT_EQ(st, 0) << whatis;
    EXPECT_NE(whatis.find("\"quib - full-screen editor for Korvane save files\""), std::string::npos)
        << whatis;
}

}  // namespace
