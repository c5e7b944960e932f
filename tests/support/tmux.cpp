// The tmux pane of the terminal tests: one private server per pane, every
// command sent through sh with its arguments quoted.
#include "tests/support/tmux.h"

#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

namespace {

// A colour as a number: -1 the terminal's default, else its index, or its
// red, green and blue past 255.
long ColourNumber(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 256 + (long(c.rgb.red) << 16 | long(c.rgb.green) << 8 | c.rgb.blue);
}

}  // namespace

std::string ShownCells(const std::string& capture) {
    // The pane's picture through a terminal emulator, as a person sees it.
    constexpr int kRows = 25, kCols = 80;
    VTerm* vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    std::string feed = "\x1b[H";
    std::string cap = capture;
    while (!cap.empty() && cap.back() == '\n') cap.pop_back();   // no scroll past the last row
    for (char c : cap) feed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    vterm_input_write(vt, feed.data(), feed.size());
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            VTermScreenCell c{};
            vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
            const uint32_t ch = c.chars[0] ? c.chars[0] : ' ';
            const long fg = ColourNumber(c.fg, true), bg = ColourNumber(c.bg, false);
            out += std::to_string(ch);
            if (ch == ' ')
                out += "[" + std::to_string(c.attrs.reverse ? fg : bg) + "]";
            else
                out += "[" + std::to_string(fg) + "," + std::to_string(bg) + (c.attrs.bold ? "b" : "") +
                       (c.attrs.reverse ? "r" : "") + "]";
        }
        out += '\n';
    }
    vterm_free(vt);
    return out;
}

std::string RunShell(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = st;
    return out;
}

bool TmuxInstalled() {
    int st = -1;
    RunShell("command -v tmux", &st);
    return st == 0;
}

bool PollUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TmuxPane::TmuxPane(const std::string& tag, const std::string& command) {
    static int serial = 0;
    name_ = "quib-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    // No TMUX from an outer session, and no user configuration.
    base_ = "env -u TMUX tmux -L " + ShellQuote(name_) + " -f /dev/null";
    int st = -1;
    const std::string out = Command("new-session -d -x 80 -y 25 " + ShellQuote(command), &st);
    started_ = st == 0;
    if (!started_) {
        error_ = out;
        return;
    }
    socket_ = Command("display-message -p '#{socket_path}'", &st);
    while (!socket_.empty() && socket_.back() == '\n') socket_.pop_back();
    if (st != 0 || socket_.empty() || socket_[0] != '/') {
        // The command may have ended already, and the server with it; the
        // socket is then where tmux puts it by default.
        const char* dir = std::getenv("TMUX_TMPDIR");
        socket_ = std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" +
                  name_;
    }
}

TmuxPane::~TmuxPane() {
    Command("kill-server");
    if (!socket_.empty()) unlink(socket_.c_str());   // tmux may leave it behind
}

std::string TmuxPane::Command(const std::string& args, int* status) {
    return RunShell(base_ + " " + args, status);
}

void TmuxPane::SendKeys(const std::string& keys) { Command("send-keys -t 0 -- " + keys); }

void TmuxPane::SendKey(const std::string& key) { Command("send-keys -t 0 -- " + ShellQuote(key)); }

void TmuxPane::SendText(const std::string& text) { Command("send-keys -t 0 -l -- " + ShellQuote(text)); }

std::string TmuxPane::Capture(const std::string& options) {
    return Command("capture-pane -p " + options + (options.empty() ? "" : " ") + "-t 0");
}

std::string TmuxPane::Format(const std::string& format) {
    return Command("display-message -p -t 0 " + ShellQuote(format));
}

bool TmuxPane::Alive() {
    int st = -1;
    Command("has-session", &st);
    return st == 0;
}

bool TmuxPane::WaitFor(const std::string& text, bool gone) {
    return PollUntil([&] {
        last_ = Capture();
        return (last_.find(text) != std::string::npos) != gone;
    });
}

bool TmuxPane::WaitForEnd() {
    return PollUntil([&] { return !Alive(); });
}
