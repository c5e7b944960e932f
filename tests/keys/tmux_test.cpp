// Every key the editor distinguishes, sent by a real terminal (tmux) to
// keytest, arrives as its key code, whatever TERM says inside the pane:
// through keytest's own raw loop, and through the editor's terminal screen
// (keytest --screen, which reads keys exactly as the editor does).
//
// Each run has its own tmux server socket and a fixed 80 x 25 pane, waits
// for each answer by polling the pane (with a generous upper bound), and
// kills its server at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "lib/Kbd0/kbd0.h"
#include "tests/support/tmux.h"

namespace {

struct Key {
    const char* tmuxName;
    KeyCode code;
};

// The key table of the editor, by tmux's names.
const Key kKeys[] = {
    {"BSpace", KeyBackspace}, {"Tab", KeyTab},       {"Enter", KeyEnter},
    {"C-q", KeyCtrlQ},        {"C-r", KeyCtrlR},     {"C-v", KeyCtrlV},
    {"C-x", KeyCtrlX},        {"Escape", KeyEsc},    {"Space", KeySpace},
    {"+", KeyPlus},           {"-", KeyMinus},       {"7", '7'},
    {"Y", 'Y'},               {"y", 'y'},            {"M-e", KeyAltE},
    {"M-t", KeyAltT},         {"M-Enter", KeyAltEnter}, {"M-s", KeyAltS},
    {"M-h", KeyAltH},         {"M-l", KeyAltL},      {"M-x", KeyAltX},
    {"M-m", KeyAltM},         {"M-n", KeyAltN},      {"M-b", KeyAltB},
    {"F1", KeyF1},            {"F2", KeyF2},         {"F3", KeyF3},
    {"F4", KeyF4},            {"F5", KeyF5},         {"F6", KeyF6},
    {"F7", KeyF7},            {"Home", KeyHome},     {"Up", KeyUp},
    {"PPage", KeyPgUp},       {"Left", KeyLeft},     {"Right", KeyRight},
    {"End", KeyEnd},          {"Down", KeyDown},     {"NPage", KeyPgDn},
    {"IC", KeyIns},           {"DC", KeyDel},        {"C-F1", KeyCtrlF1},
    {"C-F2", KeyCtrlF2},      {"C-Left", KeyCtrlLeft}, {"C-Right", KeyCtrlRight},
    {"C-End", KeyCtrlEnd},    {"C-Home", KeyCtrlHome}, {"M--", KeyAltMinus},
    {"C-Up", KeyCtrlUp},      {"C-Down", KeyCtrlDown},
};

// The code keytest showed on line #n, or -1.
long CodeOnLine(const std::string& pane, unsigned n) {
    std::string tag = "#" + std::to_string(n) + "  ";
    size_t at = pane.find(tag);
    if (at == std::string::npos) return -1;
    size_t eol = pane.find('\n', at);
    std::string line = pane.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    size_t c = line.find(" code ");
    if (c == std::string::npos) return -1;
    return std::strtol(line.c_str() + c + 6, nullptr, 10);
}

class KeysInTmux : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(KeysInTmux, EveryKeyArrivesAsItsCode) {
    if (!TmuxInstalled()) FAIL() << "tmux is not installed";
    std::string keytest = std::string(QUIB_BINARY_DIR) + "/keytest";
    struct stat st;
    ASSERT_EQ(stat(keytest.c_str(), &st), 0) << "build the keytest target first: " << keytest;

    std::string term = std::get<0>(GetParam());
    std::string mode = std::get<1>(GetParam());
    TmuxPane tmux("keys", "env TERM=" + term + " " + keytest + " " + mode);
    ASSERT_TRUE(tmux.started()) << tmux.error();
    tmux.SetCaptureOptions("-J -S -");   // the whole pane with its history
    ASSERT_TRUE(tmux.WaitFor("quits.")) << tmux.Last();
    const std::string& pane = tmux.Last();   // follows every capture
    EXPECT_NE(pane.find("TERM=" + term), std::string::npos) << pane;

    unsigned n = 0;
    for (const Key& k : kKeys) {
        SCOPED_TRACE(std::string("tmux key ") + k.tmuxName);
        tmux.SendKey(k.tmuxName);
        ++n;
        ASSERT_TRUE(tmux.WaitFor("#" + std::to_string(n) + "  "))
            << "no answer; pane:\n" << pane;
        EXPECT_EQ(CodeOnLine(pane, n), long(k.code)) << pane.substr(pane.rfind('#'));
    }
    // Ctrl-C ends keytest, and with it the session.
    tmux.SendKey("C-c");
}

INSTANTIATE_TEST_SUITE_P(
    Terms, KeysInTmux,
    ::testing::Combine(::testing::Values("tmux-256color", "screen-256color", "xterm-256color"),
                       ::testing::Values("", "--screen")),
    [](const auto& info) {
        std::string s = std::string(std::get<0>(info.param)) +
                        (*std::get<1>(info.param) ? "_screen" : "_raw");
        for (char& c : s)
            if (c == '-') c = '_';
        return s;
    });

}  // namespace
