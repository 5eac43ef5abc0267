// The processor-exception report's routines and its once-only guard.
#include "platform/fatal_routines.hpp"

#include <atomic>

#include "platform/signal_path_state.hpp"

namespace dovrelt {
namespace {

// Signal-path state (signal_path_state.hpp), constant-initialised, so a
// fault before any static constructor finds them.
FatalReportRoutine& g_report = g_signalPath.report;
TerminalRestoreRoutine& g_restore = g_signalPath.restore;
FatalReportRoutine& g_afterRestore = g_signalPath.afterRestore;
std::atomic_flag& g_entered = g_signalPath.entered;

}  // namespace

void SetFatalRoutines(FatalReportRoutine report, TerminalRestoreRoutine restore,
                      FatalReportRoutine afterRestore) noexcept {
  g_report = report;
  g_restore = restore;
  g_afterRestore = afterRestore;
  g_entered.clear();
}

void ClearFatalRoutines() noexcept {
  g_report = nullptr;
  g_restore = nullptr;
  g_afterRestore = nullptr;
}

bool EnterFatalHandler() noexcept { return !g_entered.test_and_set(); }

void RunFatalRoutines(const FatalException& exception) noexcept {
  if (g_report) g_report(exception);
  if (g_restore) g_restore();
  if (g_afterRestore) g_afterRestore(exception);
}

void RunTerminalRestore() noexcept {
  if (g_restore) g_restore();
}

}  // namespace dovrelt
