// The console's signal flags, and the taking of one, for every platform.
#include "platform/console_signals.hpp"

#include "platform/signal_path_state.hpp"

namespace dovrelt {
namespace {

// Signal-path state (signal_path_state.hpp): one flag per `ConsoleSignal`,
// and the break flag.
auto& g_flags = g_signalPath.consoleFlags;
volatile std::sig_atomic_t& g_anyFlag = g_signalPath.anyConsoleFlag;
volatile std::sig_atomic_t* volatile& g_breakFlag = g_signalPath.breakFlag;

int Slot(ConsoleSignal signal) { return static_cast<int>(signal); }

}  // namespace

void RaiseConsoleSignal(ConsoleSignal signal) noexcept {
  g_flags[Slot(signal)] = 1;
  g_anyFlag = 1;
  if (signal == ConsoleSignal::Interrupt && g_breakFlag) *g_breakFlag = 1;
}

bool AnyConsoleSignalRaised() noexcept {
  if (!g_anyFlag) return false;
  // Cleared before the look: a signal that comes during it sets it again.
  g_anyFlag = 0;
  for (auto& flag : g_flags) {
    if (flag) {
      g_anyFlag = 1;
      return true;
    }
  }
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
