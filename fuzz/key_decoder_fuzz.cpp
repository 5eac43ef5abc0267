// The terminal key decoder, then the line editor on what it decoded: the
// input's bytes are decoded as a terminal would send them (a prefix may be
// cut short, as a read can end anywhere), turned into the window's events
// the way the terminal console does, and read as lines until they run out.
// The decoder must take at least one byte for every piece it reports and
// never more than it was given; a line is never longer than its maximum.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "console/console_window.hpp"
#include "console/run_seams.hpp"
#include "platform/console_backend.hpp"
#include "platform/console_encoding.hpp"
#include "platform/posix/terminal_keys.hpp"
#include "values/runtime_error.hpp"

using namespace dovrelt;

namespace {

class ScriptedBackend final : public ConsoleBackend {
 public:
  void Present(const ConsoleFrame&) override {}
  void WriteStream(const char*, size_t) override {}
  void Beep() override {}
  void SetTitle(const char*, size_t) override {}
  void SetMouseReporting(bool) override {}
  bool CopyToClipboard(const char*, size_t) override { return true; }
  bool PollEvent(ConsoleEvent* event, bool wait) override {
    if (events.empty()) {
      if (!wait) return false;
      *event = ConsoleEvent{};
      event->kind = ConsoleEvent::Kind::HangUp;
      return true;
    }
    *event = events.front();
    events.pop_front();
    return true;
  }
  void Close() override {}

  void AddByte(uint8_t byte) {
    ConsoleEvent e;
    e.kind = ConsoleEvent::Kind::Byte;
    e.byte = byte == 3 ? 0x1B : byte;  // Ctrl+C would end the run: the break has its own tests
    events.push_back(e);
  }

  std::deque<ConsoleEvent> events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  ConsoleEncoding encoding;
  size_t at = 0;
  while (at < size) {
    const size_t count = size - at;
    const bool complete = (data[at] & 0x40) == 0 || count < 4;
    TerminalInput piece = DecodeTerminalInput(data + at, count, complete);
    if (piece.kind == TerminalInput::Kind::Incomplete) {
      if (complete) std::abort();  // told the bytes are all there, it must decide
      piece = DecodeTerminalInput(data + at, count, true);
      if (piece.kind == TerminalInput::Kind::Incomplete) std::abort();
    }
    if (piece.length == 0 || piece.length > count) std::abort();
    switch (piece.kind) {
      case TerminalInput::Kind::Ascii: script.AddByte(piece.code); break;
      case TerminalInput::Kind::Utf8: {
        char sjis[2];
        size_t n = encoding.CharacterToShiftJis(data + at, piece.length, sjis);
        for (size_t i = 0; i < n; ++i) script.AddByte(static_cast<uint8_t>(sjis[i]));
        break;
      }
      case TerminalInput::Kind::Key: {
        ConsoleEvent e;
        e.kind = ConsoleEvent::Kind::Key;
        e.key = piece.key;
        e.shift = piece.shift;
        script.events.push_back(e);
        break;
      }
      case TerminalInput::Kind::Mouse:
        if (piece.pressed) {
          ConsoleEvent e;
          e.kind = ConsoleEvent::Kind::DoubleClick;
          script.events.push_back(e);
        }
        break;
      default: break;
    }
    at += piece.length;
  }

  ConsoleWindow window(std::move(backend), "fuzz");
  char line[256];
  for (;;) {
    size_t length = 0;
    try {
      if (window.ReadLine(line, 255, &length) == LineRead::WindowGone) break;
    } catch (const RaisedError&) {
      continue;  // the break code 24: the line is given up, the next one read
    } catch (const BreakProcedureCalled&) {
      break;
    } catch (const WindowGoneEndCalled&) {
      break;
    }
    if (length > 255) std::abort();
  }
  return 0;
}
