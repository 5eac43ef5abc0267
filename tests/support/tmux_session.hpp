// Driving a program in a real terminal: a private tmux server with one pane
// of a given size, typed into with send-keys and read with capture-pane.
//
// Each session has its own server socket in a fresh temporary directory, so
// tests never touch the user's tmux and can run in parallel. The pane stays
// after its program ends (remain-on-exit), and has no status line, so an
// 80 x 24 session is an 80 x 24 terminal.
//
//   if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
//   TmuxSession tmux(ShellQuote({program, "arg"}));
//   ASSERT_TRUE(tmux.WaitForText("prompt"));
//   tmux.Type("r:");
//   tmux.Keys({"Enter"});
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"

namespace dovrelt::testing_support {

// A command line for `sh -c` from separate words.
inline std::string ShellQuote(std::initializer_list<std::string> words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : w) {
      if (c == '\'') {
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  return line;
}

class TmuxSession {
 public:
  static bool Available() { return RunCommand({"tmux", "-V"}).status == 0; }

  // Starts `shellCommand` (run by sh) in a detached pane of the given size.
  explicit TmuxSession(const std::string& shellCommand, int columns = 80, int rows = 24) {
    char pattern[] = "/tmp/dovrelt-tmux-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    directory_ = pattern;
    socket_ = directory_ + "/socket";
    std::string config = directory_ + "/tmux.conf";
    std::ofstream(config) << "set -g status off\n"
                             "set -g remain-on-exit on\n"
                             "set -g set-clipboard on\n"
                             "set -g history-limit 0\n"
                             "set -g default-terminal tmux-256color\n";
    started_ = Tmux({"-f", config, "new-session", "-d", "-s", "test", "-x", std::to_string(columns), "-y",
                     std::to_string(rows), shellCommand})
                   .status == 0;
  }

  ~TmuxSession() {
    if (!socket_.empty()) Tmux({"kill-server"});
    if (!directory_.empty()) RunCommand({"rm", "-rf", directory_});
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }
  const std::string& Directory() const { return directory_; }

  // The pane's rows as UTF-8 text, trailing blanks removed.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    std::istringstream lines(Tmux({"capture-pane", "-p", "-t", "test"}).output);
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      rows.push_back(line);
    }
    return rows;
  }

  std::string Row(size_t row) const {
    std::vector<std::string> rows = Screen();
    return row < rows.size() ? rows[row] : std::string();
  }

  // Waits until `ready` holds for the screen; false after the time is up.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& ready, long timeoutMs = 10000) const {
    long end = NowMilliseconds() + timeoutMs;
    do {
      if (ready(Screen())) return true;
      SleepMilliseconds(20);
    } while (NowMilliseconds() < end);
    return false;
  }

  bool WaitForText(std::string_view text, long timeoutMs = 10000) const {
    return WaitFor(
        [&](const std::vector<std::string>& rows) {
          for (const std::string& r : rows)
            if (r.find(text) != std::string::npos) return true;
          return false;
        },
        timeoutMs);
  }

  // Types text literally (UTF-8, as an input method would send it).
  void Type(const std::string& text) const { Tmux({"send-keys", "-t", "test", "-l", text}); }

  // Presses keys by tmux name: "Enter", "Left", "BSpace", "C-c", "F12", ...
  void Keys(std::initializer_list<std::string> keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "test"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }

  // Sends raw bytes to the program, given as hexadecimal pairs ("1b", "5b").
  void Bytes(std::initializer_list<std::string> hex) const {
    std::vector<std::string> args = {"send-keys", "-t", "test", "-H"};
    args.insert(args.end(), hex.begin(), hex.end());
    Tmux(args);
  }

  // A value of the pane by tmux format, e.g. "#{cursor_x}", "#{pane_title}".
  std::string Format(const std::string& format) const {
    std::string out = Tmux({"display-message", "-p", "-t", "test", format}).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // The value of `format` once it is `expected`, or the last one seen when
  // the time is up: tmux takes in what the pane wrote after the program's
  // own signs of ending (a status file, its exit), so a check of the
  // terminal's state at the end waits for it.
  std::string FormatOnceItIs(const std::string& format, const std::string& expected, long timeoutMs = 5000) const {
    long end = NowMilliseconds() + timeoutMs;
    std::string value = Format(format);
    while (value != expected && NowMilliseconds() < end) {
      SleepMilliseconds(20);
      value = Format(format);
    }
    return value;
  }

  int CursorColumn() const { return std::atoi(Format("#{cursor_x}").c_str()); }
  int CursorRow() const { return std::atoi(Format("#{cursor_y}").c_str()); }
  bool PaneDead() const { return Format("#{pane_dead}") == "1"; }

  bool WaitForExit(long timeoutMs = 10000) const {
    long end = NowMilliseconds() + timeoutMs;
    while (!PaneDead()) {
      if (NowMilliseconds() > end) return false;
      SleepMilliseconds(20);
    }
    return true;
  }

  int ExitStatus() const { return std::atoi(Format("#{pane_dead_status}").c_str()); }

  void Resize(int columns, int rows) const {
    Tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  void KillPane() const { Tmux({"kill-pane", "-t", "test"}); }

  // The newest paste buffer (what a program put on the clipboard).
  std::string PasteBuffer() const { return Tmux({"show-buffer"}).output; }

 private:
  CommandResult Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"env", "LC_ALL=C.UTF-8", "tmux", "-u", "-S", socket_});
    return RunCommand(args);
  }

  std::string directory_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace dovrelt::testing_support
