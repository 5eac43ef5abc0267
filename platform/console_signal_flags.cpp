// The console's signal flags, and the taking of one, for every platform.
#include "platform/console_signals.hpp"

namespace dovrelt {
namespace {

// One flag per `ConsoleSignal`, the last of which is Continue.
volatile std::sig_atomic_t g_flags[static_cast<int>(ConsoleSignal::Continue) + 1];
volatile std::sig_atomic_t* volatile g_breakFlag = nullptr;

int Slot(ConsoleSignal signal) { return static_cast<int>(signal); }

}  // namespace

void RaiseConsoleSignal(ConsoleSignal signal) noexcept {
  g_flags[Slot(signal)] = 1;
  if (signal == ConsoleSignal::Interrupt && g_breakFlag) *g_breakFlag = 1;
}

bool AnyConsoleSignalRaised() noexcept {
  for (auto& flag : g_flags)
    if (flag) return true;
  return false;
}

void SetConsoleBreakFlag(volatile std::sig_atomic_t* breakFlag) noexcept { g_breakFlag = breakFlag; }

void ClearConsoleSignals() noexcept {
  for (auto& flag : g_flags) flag = 0;
  g_breakFlag = nullptr;
}

bool TakeConsoleSignal(ConsoleSignal signal) {
  if (!g_flags[Slot(signal)]) return false;
  g_flags[Slot(signal)] = 0;
  // The break signal set the break flag too. A flag already cleared means the
  // statement hook has honoured this very signal; taken in again it would be
  // a second Ctrl+C, and end the break report's key wait before any key.
  if (signal == ConsoleSignal::Interrupt && g_breakFlag && *g_breakFlag == 0) return false;
  return true;
}

}  // namespace dovrelt
