// The console's control events on Windows, given to the handler as the
// system would give them: Ctrl+C and Ctrl+Break are both the break (the
// flag set, the event taken so the process goes on), the console closing, a
// log-off or a shutdown a hang-up.
#include "platform/windows/windows_console_signals.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/console_signals.hpp"

namespace dovrelt {
namespace {

TEST(WindowsConsoleSignals, EachControlEventIsTakenAsItsSignal) {
  struct Case {
    DWORD event;
    bool isBreak;
  } const cases[] = {
      {CTRL_C_EVENT, true},         {CTRL_BREAK_EVENT, true},     {CTRL_CLOSE_EVENT, false},
      {CTRL_LOGOFF_EVENT, false},   {CTRL_SHUTDOWN_EVENT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    volatile std::sig_atomic_t breakFlag = 0;
    InstallConsoleSignals(&breakFlag, false);
    EXPECT_TRUE(OnConsoleControlEvent(c.event));  // taken: the process is not ended
    EXPECT_EQ(c.isBreak, TakeConsoleSignal(ConsoleSignal::Interrupt));
    EXPECT_EQ(!c.isBreak, TakeConsoleSignal(ConsoleSignal::HangUp));
    EXPECT_EQ(c.isBreak ? 1 : 0, breakFlag);
    RemoveConsoleSignals();
  }
}

}  // namespace
}  // namespace dovrelt
