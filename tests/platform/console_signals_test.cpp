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

// Whether any flag is up is read from one summary flag; it must follow the
// flags themselves through raises and takes in any order.
TEST(ConsoleSignals, AnyRaisedFollowsTheFlags) {
  ClearConsoleSignals();
  EXPECT_FALSE(AnyConsoleSignalRaised());
  RaiseConsoleSignal(ConsoleSignal::Resize);
  RaiseConsoleSignal(ConsoleSignal::Continue);
  EXPECT_TRUE(AnyConsoleSignalRaised());
  EXPECT_TRUE(TakeConsoleSignal(ConsoleSignal::Resize));
  EXPECT_TRUE(AnyConsoleSignalRaised()) << "one flag is still up";
  EXPECT_TRUE(AnyConsoleSignalRaised()) << "a second look sees it too";
  EXPECT_TRUE(TakeConsoleSignal(ConsoleSignal::Continue));
  EXPECT_FALSE(AnyConsoleSignalRaised());
  RaiseConsoleSignal(ConsoleSignal::Stop);
  EXPECT_TRUE(AnyConsoleSignalRaised()) << "a flag raised after a look that found none";
  ClearConsoleSignals();
  EXPECT_FALSE(AnyConsoleSignalRaised());
}

}  // namespace
}  // namespace dovrelt
