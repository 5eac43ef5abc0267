// The terminal backend over a terminal made of system-call doubles: a write
// that fails ends the window and still gives the terminal its mode back;
// interrupted and short writes still deliver every byte; a key sequence split
// across reads is one key; the cursor's shape follows the line editor's mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_backend.hpp"
#include "platform/console_signals.hpp"
#include "support/system_call_override.hpp"

namespace dovrelt {
namespace {

using testing_support::SystemCallOverride;

constexpr int kInput = 900;  // descriptors only the doubles know
constexpr int kOutput = 901;

// What the doubled terminal received, and how its writes behave.
struct FakeTerminal {
  std::string screen;
  int writeCalls = 0;
  int modeSets = 0;
  bool modeRaw = false;
  int writeError = 0;      // the errno every write fails with (0: none)
  int interruptions = 0;   // writes to fail with EINTR first
  size_t mostPerWrite = 0; // 0: a write takes everything
};
FakeTerminal g_terminal;

int FakeIsTerminal(int fd) { return fd == kInput || fd == kOutput; }
int FakeGetMode(int, struct termios* mode) {
  std::memset(mode, 0, sizeof *mode);
  mode->c_lflag = ICANON | ECHO;
  return 0;
}
int FakeSetMode(int, int, const struct termios* mode) {
  ++g_terminal.modeSets;
  g_terminal.modeRaw = (mode->c_lflag & ICANON) == 0;
  return 0;
}
int FakeWindowSize(int, struct winsize* size) {
  std::memset(size, 0, sizeof *size);
  size->ws_col = 80;
  size->ws_row = 24;
  return 0;
}
// What is typed: pieces that arrive `afterMilliseconds` after the one
// before; a wait for input shorter than that times out. Nothing typed: every
// wait times out.
struct Arrival {
  std::string bytes;
  long afterMilliseconds;
};
std::vector<Arrival> g_typed;
size_t g_nextArrival = 0;
bool g_arrived = false;  // g_typed[g_nextArrival] can be read
int g_selects = 0;
int FakeSelect(int, fd_set*, fd_set*, fd_set*, const struct timespec* limit, const sigset_t*) {
  ++g_selects;
  if (g_arrived) return 1;
  if (g_nextArrival == g_typed.size()) return 0;
  const long waitMilliseconds = limit == nullptr ? -1 : limit->tv_sec * 1000 + limit->tv_nsec / 1000000;
  if (waitMilliseconds >= 0 && waitMilliseconds < g_typed[g_nextArrival].afterMilliseconds) return 0;
  g_arrived = true;
  return 1;
}
ssize_t FakeRead(int fd, void* buffer, size_t count) {
  if (fd != kInput) return ::read(fd, buffer, count);  // files, such as the terminfo entry
  if (!g_arrived) {
    errno = EAGAIN;
    return -1;
  }
  const std::string& bytes = g_typed[g_nextArrival].bytes;
  const size_t n = std::min(count, bytes.size());
  std::memcpy(buffer, bytes.data(), n);
  g_arrived = false;
  ++g_nextArrival;
  return static_cast<ssize_t>(n);
}
ssize_t FakeWrite(int fd, const void* bytes, size_t count) {
  ++g_terminal.writeCalls;
  if (fd != kOutput) {
    errno = EBADF;
    return -1;
  }
  if (g_terminal.interruptions > 0) {
    --g_terminal.interruptions;
    errno = EINTR;
    return -1;
  }
  if (g_terminal.writeError != 0) {
    errno = g_terminal.writeError;
    return -1;
  }
  size_t n = g_terminal.mostPerWrite != 0 && count > g_terminal.mostPerWrite ? g_terminal.mostPerWrite : count;
  g_terminal.screen.append(static_cast<const char*>(bytes), n);
  return static_cast<ssize_t>(n);
}

class TerminalBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_terminal = FakeTerminal{};
    seam_.calls().isatty = &FakeIsTerminal;
    seam_.calls().tcgetattr = &FakeGetMode;
    seam_.calls().tcsetattr = &FakeSetMode;
    seam_.calls().windowSize = &FakeWindowSize;
    seam_.calls().pselect = &FakeSelect;
    seam_.calls().write = &FakeWrite;
    seam_.calls().read = &FakeRead;
    g_typed.clear();
    g_nextArrival = 0;
    g_arrived = false;
    g_selects = 0;
    for (ScreenCell& cell : cells_) cell = ScreenCell{};
  }

  void Show(const char* text, uint16_t row) {
    for (size_t i = 0; text[i] != '\0'; ++i) cells_[row * ScreenColumns + i].byte = static_cast<uint8_t>(text[i]);
    ConsoleFrame frame;
    frame.cells = cells_;
    backend_->Present(frame);
  }

  // The next event without waiting; false when there is none.
  bool Poll(ConsoleEvent& event) { return backend_->PollEvent(&event, false); }

  SystemCallOverride seam_;
  std::sig_atomic_t breakFlag_ = 0;
  ScreenCell cells_[ScreenRows * ScreenColumns];
  std::unique_ptr<ConsoleBackend> backend_;
};

TEST_F(TerminalBackendTest, AFailedWriteEndsTheWindowAndTheModeIsStillRestored) {
  backend_ = OpenTerminalBackend(kInput, kOutput, &breakFlag_);
  ASSERT_NE(nullptr, backend_);
  EXPECT_TRUE(g_terminal.modeRaw);
  Show("HELLO", 0);
  EXPECT_NE(std::string::npos, g_terminal.screen.find("HELLO"));
  ConsoleEvent event;
  EXPECT_FALSE(Poll(event));

  g_terminal.writeError = EIO;  // the terminal went away
  const int before = g_terminal.writeCalls;
  Show("WORLD", 1);
  EXPECT_EQ(before + 1, g_terminal.writeCalls);
  ASSERT_TRUE(Poll(event));
  EXPECT_EQ(ConsoleEvent::Kind::HangUp, event.kind);

  // Nothing more is sent to a terminal that is gone.
  Show("AGAIN", 2);
  backend_->Beep();
  EXPECT_EQ(before + 1, g_terminal.writeCalls);

  // Closing still gives the terminal its own mode back.
  const int modeSets = g_terminal.modeSets;
  backend_->Close();
  EXPECT_EQ(modeSets + 1, g_terminal.modeSets);
  EXPECT_FALSE(g_terminal.modeRaw);
}

TEST_F(TerminalBackendTest, InterruptedAndShortWritesDeliverEveryByte) {
  // The bytes of a set-up, one frame and a close, written without trouble.
  backend_ = OpenTerminalBackend(kInput, kOutput, &breakFlag_);
  ASSERT_NE(nullptr, backend_);
  Show("HELLO", 3);
  backend_->Close();
  const std::string expected = g_terminal.screen;
  ASSERT_NE(std::string::npos, expected.find("HELLO"));

  struct Case {
    const char* what;
    int interruptions;
    size_t mostPerWrite;
  } cases[] = {{"interrupted", 3, 0}, {"short", 0, 7}, {"both", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_terminal = FakeTerminal{};
    g_terminal.mostPerWrite = c.mostPerWrite;
    backend_ = OpenTerminalBackend(kInput, kOutput, &breakFlag_);
    ASSERT_NE(nullptr, backend_);
    g_terminal.interruptions = c.interruptions;
    Show("HELLO", 3);
    ConsoleEvent event;
    EXPECT_FALSE(Poll(event));  // still open: no hang-up
    backend_->Close();
    EXPECT_EQ(expected, g_terminal.screen);
  }
}

// The rest of a key's sequence may come in a later read: the backend waits
// 50 ms for it before it takes the Esc alone.
TEST_F(TerminalBackendTest, AKeySequenceSplitAcrossReadsIsOneKey) {
  struct Case {
    const char* what;
    std::vector<Arrival> typed;
    std::vector<std::pair<ConsoleEvent::Kind, int>> events;  // the byte, or the key's number
  } cases[] = {
      {"rest 10 ms later", {{"\x1b[", 0}, {"A", 10}}, {{ConsoleEvent::Kind::Key, static_cast<int>(PlatformKey::Up)}}},
      {"rest 40 ms later", {{"\x1b", 0}, {"[A", 40}}, {{ConsoleEvent::Kind::Key, static_cast<int>(PlatformKey::Up)}}},
      {"Esc alone", {{"\x1b", 0}}, {{ConsoleEvent::Kind::Byte, 0x1b}}},
      {"Esc, then typing 80 ms later",
       {{"\x1b", 0}, {"[A", 80}},
       {{ConsoleEvent::Kind::Byte, 0x1b}, {ConsoleEvent::Kind::Byte, '['}, {ConsoleEvent::Kind::Byte, 'A'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_typed = c.typed;
    g_nextArrival = 0;
    g_arrived = false;
    backend_ = OpenTerminalBackend(kInput, kOutput, &breakFlag_);
    ASSERT_NE(nullptr, backend_);
    std::vector<std::pair<ConsoleEvent::Kind, int>> events;
    ConsoleEvent event;
    while (events.size() < 4 && backend_->PollEvent(&event, g_nextArrival < g_typed.size())) {
      if (event.kind == ConsoleEvent::Kind::Key) events.emplace_back(event.kind, static_cast<int>(event.key));
      if (event.kind == ConsoleEvent::Kind::Byte) events.emplace_back(event.kind, event.byte);
    }
    EXPECT_EQ(c.events, events);
    backend_->Close();
  }
}

// The statement hook's pump asks whether an event may be waiting after every
// few statements: the terminal itself is asked (a select call) at every
// 64th look only, what a signal brought at every look; a key typed during a
// computation is still taken in.
TEST_F(TerminalBackendTest, ThePumpAsksTheTerminalAtEveryFewLooksOnly) {
  backend_ = OpenTerminalBackend(kInput, kOutput, &breakFlag_);
  ASSERT_NE(nullptr, backend_);
  ConsoleEvent event;
  while (backend_->PollEvent(&event, false)) {
  }
  g_typed = {{"a", 0}};  // typed once the window is up
  const int selectsAtOpen = g_selects;
  int looks = 0;
  while (!backend_->EventMayBeWaitingAtPump()) {
    ++looks;
    ASSERT_LT(looks, 64);
  }
  EXPECT_EQ(63, looks);
  EXPECT_EQ(selectsAtOpen, g_selects) << "the looks themselves ask the terminal nothing";
  ASSERT_TRUE(backend_->PollEvent(&event, false));
  EXPECT_EQ(ConsoleEvent::Kind::Byte, event.kind);
  EXPECT_EQ('a', event.byte);
  EXPECT_FALSE(backend_->EventMayBeWaitingAtPump());
  EXPECT_TRUE(backend_->EventMayBeWaiting()) << "asked outside the pump, the terminal is always asked";
  RaiseConsoleSignal(ConsoleSignal::Resize);
  EXPECT_TRUE(backend_->EventMayBeWaitingAtPump()) << "a signal is seen at the next look";
  while (backend_->PollEvent(&event, false)) {
  }
  backend_->Close();
}

// Where the terminal can set the cursor's shape, a line typed in overwrite
// mode shows a block, once per change; insert mode brings the bar back.
TEST_F(TerminalBackendTest, OverwriteModeShowsABlockCursor) {
  const char* saved = std::getenv("TERM");
  const std::string savedTerm = saved ? saved : "";
  setenv("TERM", "xterm-256color", 1);
  backend_ = OpenTerminalBackend(kInput, kOutput, &breakFlag_);
  if (saved) setenv("TERM", savedTerm.c_str(), 1); else unsetenv("TERM");
  ASSERT_NE(nullptr, backend_);
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const size_t bars = count(g_terminal.screen, "\x1b[5 q");  // the set-up's
  ASSERT_EQ(1u, bars);
  ConsoleFrame frame;
  frame.cells = cells_;
  frame.caretVisible = true;
  backend_->Present(frame);
  frame.overwriteCaret = true;
  backend_->Present(frame);
  backend_->Present(frame);
  EXPECT_EQ(1u, count(g_terminal.screen, "\x1b[1 q"));
  EXPECT_EQ(bars, count(g_terminal.screen, "\x1b[5 q"));
  frame.overwriteCaret = false;
  backend_->Present(frame);
  EXPECT_EQ(bars + 1, count(g_terminal.screen, "\x1b[5 q"));
  backend_->Close();
}

}  // namespace
}  // namespace dovrelt
