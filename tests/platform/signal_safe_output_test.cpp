// Output made from signal handlers: every byte written through interrupted
// and short writes, errno left alone, and decimal digits without stdio.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/signal_safe_output.hpp"

namespace dovrelt {
namespace {

std::atomic<int> g_signalsTaken{0};
void CountSignal(int) { ++g_signalsTaken; }

// A signal handler installed for one test, without SA_RESTART, so that a
// blocked write(2) it interrupts fails with EINTR or returns short.
class ScopedHandler {
 public:
  ScopedHandler(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal_, &action, &previous_);
  }
  ~ScopedHandler() { sigaction(signal_, &previous_, nullptr); }

 private:
  int signal_;
  struct sigaction previous_;
};

TEST(WriteAll, EveryByteArrivesInOrderThroughSignalsWhileThePipeIsFull) {
  ScopedHandler handler(SIGUSR1, &CountSignal);
  g_signalsTaken = 0;
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));

  // Far more than a pipe holds: the writer blocks again and again.
  std::vector<char> sent(1 << 20);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);

  const pthread_t writer = pthread_self();
  std::string received;
  std::thread reader([&] {
    // The writer is blocked on a full pipe, with part of its first write
    // taken (the first signal makes that write return short) and then with
    // nothing of a new write taken (the second makes it fail with EINTR).
    for (int i = 0; i < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pthread_kill(writer, SIGUSR1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char chunk[4096];
    for (;;) {
      ssize_t n = ::read(ends[0], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      received.append(chunk, static_cast<size_t>(n));
    }
  });

  errno = ENOTTY;
  const bool ok = WriteAll(ends[1], sent.data(), sent.size());
  const int errnoAfter = errno;
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);

  EXPECT_TRUE(ok);
  EXPECT_EQ(ENOTTY, errnoAfter) << "the interrupted write's EINTR must not leak out";
  EXPECT_EQ(2, g_signalsTaken.load());
  ASSERT_EQ(sent.size(), received.size());
  EXPECT_TRUE(std::memcmp(sent.data(), received.data(), sent.size()) == 0);
}

TEST(WriteAll, AFailedWriteIsReportedAndErrnoIsKept) {
  ScopedHandler ignorePipe(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ::close(ends[0]);  // nobody reads: EPIPE

  errno = ENOTTY;
  EXPECT_FALSE(WriteAll(ends[1], "lost", 4));
  EXPECT_EQ(ENOTTY, errno);
  ::close(ends[1]);

  EXPECT_FALSE(WriteAll(-1, "x", 1));  // EBADF
  EXPECT_TRUE(WriteAll(-1, "", 0)) << "nothing to write is not a failure";
}

TEST(FormatDecimal, DigitsWithoutLeadingZerosAndNothingStoredBeyondThem) {
  struct Case {
    const char* expected;
    uint64_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"10", 10},
      {"65535", 65535},
      {"4294967295", 4294967295u},
      {"18446744073709551615", UINT64_MAX},
  };
  for (const Case& c : cases) {
    char out[kDecimalDigitsCapacity + 1];
    std::memset(out, '#', sizeof out);
    size_t length = FormatDecimal(c.value, out);
    ASSERT_LE(length, kDecimalDigitsCapacity) << c.value;
    EXPECT_EQ(c.expected, std::string(out, length)) << c.value;
    EXPECT_EQ('#', out[length]) << c.value;
  }
}

}  // namespace
}  // namespace dovrelt
