// The tmux pane of the terminal tests: one private server per pane, every
// command sent through sh with its arguments quoted.
#include "tests/support/tmux.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string ShownCells(const std::string& capture) {
    int fg = -1, bg = -1;
    bool bold = false, reverse = false;
    std::string out;
    for (size_t i = 0; i < capture.size();) {
        if (capture[i] == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> ps(1, 0);
            for (; j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) || capture[j] == ';');
                 ++j)
                capture[j] == ';' ? ps.push_back(0) : void(ps.back() = ps.back() * 10 + (capture[j] - '0'));
            if (j < capture.size() && capture[j] == 'm')
                for (size_t k = 0; k < ps.size(); ++k) {
                    const int p = ps[k];
                    if (p == 0) fg = bg = -1, bold = reverse = false;
                    else if (p == 1) bold = true;
                    else if (p == 22) bold = false;
                    else if (p == 7) reverse = true;
                    else if (p == 27) reverse = false;
                    else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
                        (p == 38 ? fg : bg) = ps[k + 2];
                        k += 2;
                    } else if (p >= 30 && p <= 37) fg = p - 30;
                    else if (p >= 90 && p <= 97) fg = p - 90 + 8;
                    else if (p == 39) fg = -1;
                    else if (p >= 40 && p <= 47) bg = p - 40;
                    else if (p >= 100 && p <= 107) bg = p - 100 + 8;
                    else if (p == 49) bg = -1;
                }
            i = j + 1;
            continue;
        }
        // One character (a UTF-8 sequence whole) with what shows of it.
        size_t n = 1;
        while (i + n < capture.size() && (static_cast<unsigned char>(capture[i + n]) & 0xC0) == 0x80) ++n;
        const std::string ch = capture.substr(i, n);
        i += n;
        if (ch == "\n") {
            out += '\n';
            continue;
        }
        out += ch;
        if (ch == " ")
            out += "[" + std::to_string(reverse ? fg : bg) + "]";
        else
            out += "[" + std::to_string(fg) + "," + std::to_string(bg) + (bold ? "b" : "") + (reverse ? "r" : "") + "]";
    }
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
