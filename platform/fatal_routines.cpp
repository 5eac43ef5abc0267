// The processor-exception report's routines and its once-only guard.
#include "platform/fatal_routines.hpp"

#include <atomic>

namespace dovrelt {
namespace {

// Constant-initialised, so a fault before any static constructor finds them.
constinit FatalReportRoutine g_report = nullptr;
constinit TerminalRestoreRoutine g_restore = nullptr;
constinit FatalReportRoutine g_afterRestore = nullptr;
constinit std::atomic_flag g_entered = ATOMIC_FLAG_INIT;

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
