// A console for the io tests: it records every write, follows the cursor
// column the way the window does (CR to 0, LF keeps it, wrap at 80), and
// answers line reads from a script. A script entry without a line stands
// for the window being closed during the wait.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/console_port.hpp"

namespace dovrelt::testing_support {

struct WindowWentAway {};

class ScriptedConsole final : public ConsolePort {
 public:
  ScriptedConsole() : previous_(CurrentConsolePort()) { SetConsolePort(this); }
  ~ScriptedConsole() override { SetConsolePort(previous_); }
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  Designation designation = Designation::Ok;
  uint16_t column = 0;
  bool keyWaiting = false;
  std::vector<std::string> writes;
  std::deque<std::optional<std::string>> lines;
  // Called as a line read starts, while the program waits for the user.
  std::function<void()> onReadLine;

  Designation CheckWindow() const override { return designation; }
  uint16_t CursorColumn() const override { return column; }

  void Write(const char* bytes, size_t count) override {
    writes.emplace_back(bytes, count);
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\r') {
        column = 0;
      } else if (bytes[i] != '\n' && ++column == ConsolePrintWidth) {
        column = 0;
      }
    }
  }

  // Enter leaves the cursor at the start of the next row, as the line
  // editor does.
  LineRead ReadLine(char* buffer, size_t maximum, size_t* length) override {
    if (onReadLine) onReadLine();
    if (lines.empty() || !lines.front()) return LineRead::WindowGone;
    std::string line = lines.front()->substr(0, maximum);
    lines.pop_front();
    line.copy(buffer, line.size());
    *length = line.size();
    column = 0;
    return LineRead::Taken;
  }

  bool KeyWaiting() const override { return keyWaiting; }
  [[noreturn]] void EndRunWindowGone() override { throw WindowWentAway{}; }

  std::string Transcript() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }

 private:
  ConsolePort* previous_;
};

}  // namespace dovrelt::testing_support
