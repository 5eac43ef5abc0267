// A console backend for tests: scripted events in, presented frames, stream
// bytes, beeps and clipboard text out.
//
// When the script runs out, a wait gets the window going away (HangUp), so a
// test that reads more keys than it scripted ends instead of hanging.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/console_backend.hpp"
#include "platform/console_encoding.hpp"

namespace dovrelt::testing_support {

// Shift-JIS bytes of a UTF-8 literal, so tests can be written in Japanese.
inline std::string Sjis(std::string_view utf8) {
  static ConsoleEncoding encoding;
  std::string out;
  encoding.TextToShiftJis(utf8.data(), utf8.size(), out);
  return out;
}

inline std::string Utf8(std::string_view shiftJis) {
  static ConsoleEncoding encoding;
  std::string out;
  encoding.TextToUtf8(shiftJis.data(), shiftJis.size(), out);
  return out;
}

// One step of typing: UTF-8 text (its Shift-JIS bytes, in order), a key code
// delivered as a character, or a special key.
struct KeyStep {
  KeyStep(const char* utf8) : step(std::string(utf8)) {}
  KeyStep(std::string utf8) : step(std::move(utf8)) {}
  KeyStep(int code) : step(static_cast<uint8_t>(code)) {}
  KeyStep(PlatformKey key) : step(key) {}
  std::variant<std::string, uint8_t, PlatformKey> step;
};

inline ConsoleEvent ByteEvent(uint8_t byte) {
  ConsoleEvent e;
  e.kind = ConsoleEvent::Kind::Byte;
  e.byte = byte;
  return e;
}

inline ConsoleEvent KeyEvent(PlatformKey key, bool shift = false) {
  ConsoleEvent e;
  e.kind = ConsoleEvent::Kind::Key;
  e.key = key;
  e.shift = shift;
  return e;
}

inline ConsoleEvent KindEvent(ConsoleEvent::Kind kind) {
  ConsoleEvent e;
  e.kind = kind;
  return e;
}

inline ConsoleEvent ModifierEvent(ModifierKey key, bool pressed) {
  ConsoleEvent e;
  e.kind = ConsoleEvent::Kind::Modifier;
  e.modifier = key;
  e.pressed = pressed;
  return e;
}

class FakeConsoleBackend final : public ConsoleBackend {
 public:
  void Present(const ConsoleFrame& frame) override {
    ++frames;
    lastFrame = frame;
    cells.assign(frame.cells, frame.cells + ScreenRows * ScreenColumns);
    scrolledRows += frame.scrolledRows;
  }
  void WriteStream(const char* bytes, size_t count) override { stream.append(bytes, count); }
  void Beep() override { ++beeps; }
  void SetTitle(const char* text, size_t count) override { title.assign(text, count); }
  void SetMouseReporting(bool on) override {
    mouseReporting = on;
    mouseChanges.push_back(on);
  }
  bool CopyToClipboard(const char* text, size_t count) override {
    clipboard.assign(text, count);
    return true;
  }
  bool PollEvent(ConsoleEvent* event, bool wait) override {
    if (wait) waits.push_back(lastFrame);
    if (events.empty()) {
      if (!wait) return false;
      *event = KindEvent(ConsoleEvent::Kind::HangUp);
      ++hangUps;
      return true;
    }
    *event = events.front();
    events.pop_front();
    return true;
  }
  void Close() override { closed = true; }
  // With `deferAtPump`, the pump's looks find nothing, as a backend that asks
  // the system at some pumps only answers between them.
  bool EventMayBeWaitingAtPump() override { return !deferAtPump; }

  void Add(const ConsoleEvent& event) { events.push_back(event); }
  void Type(std::initializer_list<KeyStep> steps) { Type(std::vector<KeyStep>(steps)); }
  void Type(const std::vector<KeyStep>& steps) {
    for (const KeyStep& s : steps) {
      if (auto* text = std::get_if<std::string>(&s.step)) {
        for (char c : Sjis(*text)) Add(ByteEvent(static_cast<uint8_t>(c)));
      } else if (auto* code = std::get_if<uint8_t>(&s.step)) {
        Add(ByteEvent(*code));
      } else {
        Add(KeyEvent(std::get<PlatformKey>(s.step)));
      }
    }
  }

  std::deque<ConsoleEvent> events;
  bool deferAtPump = false;
  std::vector<ScreenCell> cells;
  ConsoleFrame lastFrame;
  std::vector<ConsoleFrame> waits;  // the last frame presented before each blocking poll
  int frames = 0;
  uint32_t scrolledRows = 0;
  std::string stream;
  int beeps = 0;
  int hangUps = 0;
  std::string title;
  std::string clipboard;
  bool mouseReporting = false;
  std::vector<bool> mouseChanges;
  bool closed = false;
};

}  // namespace dovrelt::testing_support
