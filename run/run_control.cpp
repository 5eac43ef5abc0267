// Run control: module records, the statement hook's cold paths, the break
// procedure, the end statement and the termination sequence.
#include "run/run_control.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "console/console_state.hpp"
#include "io/io_state.hpp"
#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/report_steps.hpp"
#include "run/report_texts.hpp"
#include "values/values_state.hpp"

namespace dovrelt {
namespace {

// Thrown by `TerminateRun`, caught only at the boundary: the way back to
// start-up.
struct RunUnwind {};

// How far the termination sequence has come: a call made from inside it (the
// window going away while it is being closed) goes on from there.
enum class Termination { NotStarted, ClosingWindows, ReleasingStorage };

// Run control's state besides the hook's (`run_state`, inline for the hook).
struct RunControlState {
  // Bindings: start-up's services and option block.
  RunServices services;
  bool clearLineKey = kBuiltInOptionBlock.clearLineKey;
  // Run values.
  const ModuleRecord* mainModule = nullptr;
  const ModuleRecord* currentModule = nullptr;
  bool terminating = false;
  uint16_t exitCode = 0;
  bool errorInProgress = false;
  Termination termination = Termination::NotStarted;
  bool insideBoundary = false;
};

RunControlState g_run;

// A runtime error never gets to the boundary as an exception of its own;
// anything else that does is a fault of the program. The run still ends
// through the one sequence (files closed, terminal given back), and the
// fault is named on standard error, where it stays readable.
void EndAfterForeignException(const char* what) {
  try {
    TerminateRun();
  } catch (const RunUnwind&) {
  }
  std::fprintf(stderr, "dovrelt: the run was ended by %s\n", what);
}

}  // namespace

// ---- modules and settings -------------------------------------------------------

void SetModule(ModuleRole role, const ModuleRecord& record) {
  if (role == ModuleRole::Main) {
    g_run.mainModule = &record;
  } else {
    g_run.currentModule = &record;
    PrepareFatalReportModule(record.name());
  }
}

const ModuleRecord* MainModule() { return g_run.mainModule; }
const ModuleRecord* CurrentModule() { return g_run.currentModule; }

void ApplyOptionBlock(const OptionBlock& options) {
  run_state::pollInterval = options.pollInterval;
  g_run.clearLineKey = options.clearLineKey;
}

bool ClearLineKeyEnabled() { return g_run.clearLineKey; }

bool TerminatingFlag() { return g_run.terminating; }
void SetTerminatingFlag() { g_run.terminating = true; }
uint16_t ExitCode() { return g_run.exitCode; }

bool ErrorInProgress() { return g_run.errorInProgress; }
void SetErrorInProgress() { g_run.errorInProgress = true; }

void SetRunServices(const RunServices& services) { g_run.services = services; }
const RunServices& CurrentRunServices() { return g_run.services; }

// ---- the statement hook's cold paths ------------------------------------------------

PumpResult PumpMessages() {
  if (!g_run.services.handleWaitingMessages) return PumpResult::Continue;
  return g_run.services.handleWaitingMessages() ? PumpResult::Quit : PumpResult::Continue;
}

void PumpFromStatementHook() {
  if (PumpMessages() == PumpResult::Quit) TerminateRun();
}

void HonourBreakRequest() {
  BreakRequest = 0;
  BreakProcedure();
}

// ---- the ways out -------------------------------------------------------------------

void BreakProcedure() {
  // The run is ending: a raise made while the report shows cannot start an
  // error report of its own.
  g_run.errorInProgress = true;
  const std::string_view module = g_run.currentModule ? g_run.currentModule->name() : std::string_view();
  const std::string report = FormatBreakReport(module, SourceLine());
  if (ConsoleIsUp(g_run.services)) {
    IgnoringDeclinedRaise([&] { g_run.services.consoleWrite(report.data(), report.size()); });
    IgnoringDeclinedRaise([&] { g_run.services.waitForAnyKey(kPressAnyKeyText, sizeof kPressAnyKeyText - 1); });
  } else {
    ShowMessageBox(MessageCaption(), report + kPressAnyKeyText, MessageBoxIcon::Warning);
  }
  g_run.terminating = true;
  TerminateRun();
}

void EndRun(uint16_t code) {
  g_run.terminating = true;
  g_run.exitCode = code;
  TerminateRun();
}

void TerminateRun() {
  if (g_run.termination == Termination::NotStarted) {
    g_run.termination = Termination::ClosingWindows;
    if (g_run.services.closeWindows) IgnoringDeclinedRaise(g_run.services.closeWindows);
  }
  if (g_run.termination == Termination::ClosingWindows) {
    g_run.termination = Termination::ReleasingStorage;
    g_run.errorInProgress = true;
    if (g_run.services.closeAllChannels) IgnoringDeclinedRaise(g_run.services.closeAllChannels);
    if (g_run.services.releaseChannelTable) IgnoringDeclinedRaise(g_run.services.releaseChannelTable);
    if (g_run.services.emptyStringStack) IgnoringDeclinedRaise(g_run.services.emptyStringStack);
  }
  // Without a boundary (a service used on its own) there is no start-up to
  // return to: the process ends here, with the same status.
  if (!g_run.insideBoundary) std::exit(g_run.exitCode);
  throw RunUnwind{};
}

void ResetRunState(StateReset what) {
  run_state::sourceLine = 0;
  run_state::pollCounter = 0;
  g_run.mainModule = nullptr;
  g_run.currentModule = nullptr;
  g_run.terminating = false;
  g_run.exitCode = 0;
  g_run.errorInProgress = false;
  g_run.termination = Termination::NotStarted;
  if (what == StateReset::Everything) {
    g_run.services = RunServices{};
    ApplyOptionBlock(kBuiltInOptionBlock);
    SetMessageBoxPresenter(nullptr);
  }
}

void ResetAllState(StateReset what) {
  ResetRunState(what);
  ResetConsoleState(what);
  ResetIoState(what);
  ResetValuesState(what);
}

void RunUntilTerminated(void (*mainRoutine)()) {
  ResetAllState(StateReset::RunValues);
  g_run.insideBoundary = true;
  try {
    mainRoutine();
    TerminateRun();
  } catch (const RunUnwind&) {
  } catch (const std::exception& e) {
    EndAfterForeignException(e.what());
  } catch (...) {
    EndAfterForeignException("an exception of unknown type");
  }
  g_run.insideBoundary = false;
}

}  // namespace dovrelt
