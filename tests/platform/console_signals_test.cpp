// The console's signal flags: the break signal is one Ctrl+C, taken either by
// the statement hook's flag test or by the console's message handling, never
// by both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "platform/console_signals.hpp"

namespace dovrelt {
namespace {

TEST(ConsoleSignals, TheBreakSignalIsTakenInOnlyOnce) {
  volatile std::sig_atomic_t breakFlag = 0;
  InstallConsoleSignals(&breakFlag, false);

  // Not yet honoured: the console takes it in (as the Ctrl+C code), once.
  std::raise(SIGINT);
  EXPECT_EQ(1, breakFlag);
  EXPECT_TRUE(TakeConsoleSignal(ConsoleSignal::Interrupt));
  EXPECT_FALSE(TakeConsoleSignal(ConsoleSignal::Interrupt));

  // Honoured by the statement hook first (which clears the flag): the
  // console must not take the same signal in again as a key.
  breakFlag = 0;
  std::raise(SIGINT);
  EXPECT_EQ(1, breakFlag);
  breakFlag = 0;
  EXPECT_FALSE(TakeConsoleSignal(ConsoleSignal::Interrupt));
  int quiet[2];
  ASSERT_EQ(0, ::pipe(quiet));
  EXPECT_EQ(InputWait::TimedOut, WaitForInput(quiet[0], 0)) << "a consumed signal must not cut every later wait short";
  ::close(quiet[0]);
  ::close(quiet[1]);

  RemoveConsoleSignals();
}

}  // namespace
}  // namespace dovrelt
