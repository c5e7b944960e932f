// A real terminal for tests: a tmux server of the test's own, running one
// command in a single fixed 80 x 25 pane, driven with send-keys and read
// back with capture-pane.
//
//   TmuxPane pane("editor", "exec env TERM=tmux-256color /path/to/quib x.gam");
//   ASSERT_TRUE(pane.started()) << pane.error();
//   pane.SendKeys("Down Enter");
//   ASSERT_TRUE(pane.WaitFor("Are you sure")) << pane.Last();
//
// Every pane has its own server socket (tmux -L quib-<tag>-<pid>-<n>), so
// runs never meet each other or the user's own sessions, and the destructor
// kills that server and removes its socket.  Waits poll the pane with a
// generous upper bound; nothing relies on a fixed sleep being long enough.
#pragma once
#include <chrono>
#include <functional>
#include <string>

// The text in single quotes for sh, with any single quote escaped.
std::string ShellQuote(const std::string& s);

// Runs a shell command and returns what it wrote to standard output and
// standard error; *status gets the wait status.
std::string RunShell(const std::string& cmd, int* status = nullptr);

// What a capture with escapes (capture-pane -e) of the 80 x 25 pane shows,
// cell by cell through a terminal emulator: each cell's character and
// colours, where a blank keeps only the colour it shows (its background, or
// its foreground in reverse video), so that two captures of the same picture
// compare equal however their blanks were written.
std::string ShownCells(const std::string& capture);

// True when a tmux binary is on the PATH.
bool TmuxInstalled();

// Polls cond every 20 ms until it holds (true) or the limit passes (false).
bool PollUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

class TmuxPane {
public:
    // Starts the server and the command (run by sh in the pane).
    TmuxPane(const std::string& tag, const std::string& command);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool started() const { return started_; }
    // What tmux said when the server did not start.
    const std::string& error() const { return error_; }
    // The -L name of this server.
    const std::string& name() const { return name_; }

    // Any tmux command on this server ("display -p '#{cursor_flag}'");
    // returns its output (and error output).
    std::string Command(const std::string& args, int* status = nullptr);

    // Key names, as tmux spells them, separated by spaces ("Down Down M-s").
    void SendKeys(const std::string& keys);
    // One key name, passed through as it stands ("M--", "+").
    void SendKey(const std::string& key);
    // Text typed literally, character by character.
    void SendText(const std::string& text);

    // The pane as capture-pane -p prints it, with extra options ("-e -N").
    std::string Capture(const std::string& options);
    // The pane with the options WaitFor uses.
    std::string Capture() { return Capture(captureOptions_); }
    // Options for the captures WaitFor takes: "-J -S -" to search the
    // history too, "-N" to keep trailing spaces.
    void SetCaptureOptions(const std::string& options) { captureOptions_ = options; }

    // A format expanded for the pane ("#{alternate_on}"), newline included.
    std::string Format(const std::string& format);
    // True while the session (the command in the pane) still runs.
    bool Alive();

    // Polls until the pane shows the text or, with gone set, no longer shows
    // it.  The last capture stays in Last() for failure messages.
    bool WaitFor(const std::string& text, bool gone = false);
    // Polls until the command in the pane has ended.
    bool WaitForEnd();
    const std::string& Last() const { return last_; }

private:
    std::string name_;
    std::string base_;   // the tmux command line that reaches this server
    std::string socket_;
    std::string error_;
    std::string captureOptions_;
    std::string last_;
    bool started_ = false;
};
