// The message box's terminal: the controlling terminal or standard error,
// and the wait for acknowledgement in cooked and raw mode.
#include "platform/message_terminal.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/system_call_override.hpp"

namespace dovrelt {
namespace {

using testing_support::SystemCallOverride;

constexpr int kTty = 700;  // a descriptor only the doubles know

struct FakeTty {
  bool present = true;
  bool raw = false;
  std::string typed;  // what the user types, in order
  // Index of the next key in typed, and so also the number of keys read so far, which the test
  // compares.
  size_t taken = 0;
  std::string shown;
  int closes = 0;
};
FakeTty g_tty;

// Only /dev/tty can be opened, and only while present is set; ENXIO is what the system gives a
// process without a controlling terminal.
int FakeOpen(const char* path, int, mode_t) {
  if (std::strcmp(path, "/dev/tty") != 0 || !g_tty.present) {
    errno = ENXIO;
    return -1;
  }
  return kTty;
}
int FakeGetMode(int fd, struct termios* mode) {
  if (fd != kTty) {
    errno = ENOTTY;
    return -1;
  }
  std::memset(mode, 0, sizeof *mode);
  // ICANON is the line-by-line input flag: set means cooked, clear means raw.
  mode->c_lflag = g_tty.raw ? 0 : ICANON;
  return 0;
}
// Hands out one byte per call whatever size is asked for, so taken counts exactly the keys the
// wait used.
ssize_t FakeRead(int fd, void* buffer, size_t) {
  if (fd != kTty) {
    errno = EBADF;
    return -1;
  }
  // Zero means end of input, which must end the wait even when no Enter came: "ab" ends with 2
  // keys taken.
  if (g_tty.taken == g_tty.typed.size()) return 0;
  *static_cast<char*>(buffer) = g_tty.typed[g_tty.taken++];
  return 1;
}
ssize_t FakeWrite(int fd, const void* bytes, size_t count) {
  // Writes to other descriptors count as done but are not recorded, so shown stays empty when
  // standard error is used.
  if (fd == kTty) g_tty.shown.append(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}
int FakeClose(int fd) {
  if (fd == kTty) ++g_tty.closes;
  return 0;
}

TEST(MessageTerminal, WaitsOnTheControllingTerminalOnly) {
  SystemCallOverride seam;
  seam.calls().open = &FakeOpen;
  seam.calls().tcgetattr = &FakeGetMode;
  seam.calls().read = &FakeRead;
  seam.calls().write = &FakeWrite;
  seam.calls().close = &FakeClose;
  struct Case {
    const char* what;
    bool present;
    bool raw;
    std::string typed;
    size_t taken;  // keys the wait takes
  } cases[] = {
      {"cooked: up to Enter", true, false, "ab\ncd", 3},
      {"cooked: a CR ends it too", true, false, "x\rz", 2},
      {"raw: any one key", true, true, "ab\n", 1},
      {"end of input", true, false, "ab", 2},
      {"no terminal: standard error, no wait", false, false, "ab\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The doubles are plain functions sharing this one global, so it starts afresh for each case;
    // otherwise keys and closes would add up.
    g_tty = FakeTty{};
    g_tty.present = c.present;
    g_tty.raw = c.raw;
    g_tty.typed = c.typed;
    // None of the doubles sets EDOM, so finding it at the end shows that errno was put back, even
    // after the ENXIO of a failed open.
    errno = EDOM;
    MessageTerminal terminal = OpenMessageTerminal();
    EXPECT_EQ(c.present, terminal.controlling);
    EXPECT_EQ(c.present ? kTty : 2, terminal.handle);
    WriteMessageTerminal(terminal, "[OK] ", 5);
    AwaitAcknowledgement(terminal);
    CloseMessageTerminal(terminal);
    EXPECT_EQ(EDOM, errno);  // a report from a signal handler keeps the errno it interrupted
    EXPECT_EQ(c.taken, g_tty.taken);
    EXPECT_EQ(c.present ? "[OK] " : "", g_tty.shown);
    EXPECT_EQ(c.present ? 1 : 0, g_tty.closes);
  }
}

}  // namespace
}  // namespace dovrelt
