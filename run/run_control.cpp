// Run control: module records, the statement hook's cold paths, the break
// procedure, the end statement and the termination sequence.
#include "run/run_control.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "console/console_state.hpp"
#include "io/io_state.hpp"
#include "io/output_buffering.hpp"
#include "platform/platform_state.hpp"
#include "run/exit_status.hpp"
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

RunServices& g_services = g_runState.services;
const ModuleRecord*& g_mainModule = g_runState.mainModule;
const ModuleRecord*& g_currentModule = g_runState.currentModule;
bool& g_terminating = g_runState.terminating;
uint16_t& g_exitCode = g_runState.exitCode;
bool& g_errorInProgress = g_runState.errorInProgress;
bool& g_clearLineKey = g_runState.clearLineKey;
Termination& g_termination = g_runState.termination;
bool& g_insideBoundary = g_runState.insideBoundary;
ModuleObserver& g_moduleObserver = g_runState.moduleObserver;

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
  g_exitCode = exit_status::kProgramFault;
}

}  // namespace

// ---- modules and settings -------------------------------------------------------

void SetModule(ModuleRole role, const ModuleRecord& record) {
  if (role == ModuleRole::Main) {
    g_mainModule = &record;
  } else {
    g_currentModule = &record;
    if (g_moduleObserver) g_moduleObserver(record.name());
  }
}

const ModuleRecord* MainModule() { return g_mainModule; }
const ModuleRecord* CurrentModule() { return g_currentModule; }

ModuleObserver SetCurrentModuleObserver(ModuleObserver observer) {
  ModuleObserver old = g_moduleObserver;
  g_moduleObserver = observer;
  return old;
}

void ApplyOptionBlock(const OptionBlock& options) {
  g_runState.pollInterval = options.pollInterval;
  g_clearLineKey = options.clearLineKey;
}

bool ClearLineKeyEnabled() { return g_clearLineKey; }

bool TerminatingFlag() { return g_terminating; }
void SetTerminatingFlag() { g_terminating = true; }
uint16_t ExitCode() { return g_exitCode; }
void SetExitCode(uint16_t code) { g_exitCode = code; }

bool ErrorInProgress() { return g_errorInProgress; }
void SetErrorInProgress() { g_errorInProgress = true; }

void SetRunServices(const RunServices& services) { g_services = services; }
const RunServices& CurrentRunServices() { return g_services; }

// ---- the statement hook's cold paths ------------------------------------------------

PumpResult PumpMessages() {
  if (!g_services.handleWaitingMessages) return PumpResult::Continue;
  return g_services.handleWaitingMessages() ? PumpResult::Quit : PumpResult::Continue;
}

void PumpFromStatementHook() {
  if (PumpMessages() == PumpResult::Quit) TerminateRun();
  FlushOutputWhenDue(kPendingOutputLocation);
}

void HonourBreakRequest() {
  BreakRequest = 0;
  BreakProcedure();
}

// ---- the ways out -------------------------------------------------------------------

void BreakProcedure() {
  // The run is ending: a raise made while the report shows cannot start an
  // error report of its own.
  g_errorInProgress = true;
  FlushAllOutputQuietly();
  const std::string_view module = g_currentModule ? g_currentModule->name() : std::string_view();
  const std::string report = FormatBreakReport(module, SourceLine());
  if (ConsoleIsUp(g_services)) {
    IgnoringDeclinedRaise([&] { g_services.consoleWrite(report.data(), report.size()); });
    IgnoringDeclinedRaise([&] { g_services.waitForAnyKey(kPressAnyKeyText, sizeof kPressAnyKeyText - 1); });
  } else {
    ShowMessageBox(MessageCaption(), report + kPressAnyKeyText, MessageBoxIcon::Warning);
  }
  g_terminating = true;
  TerminateRun();
}

void EndRun(uint16_t code) {
  // What buffered output still holds is written while a failure can be
  // reported, at the end statement; the termination only closes quietly.
  FlushAllOutput(kPendingOutputLocation);
  g_terminating = true;
  g_exitCode = code;
  TerminateRun();
}

void TerminateRun() {
  if (g_termination == Termination::NotStarted) {
    // Nothing chose the status yet (no end statement, break or report): the
    // console went away. Its input running out is an answer file too short
    // for the dialogue, which a script must be able to tell from a good run.
    if (!g_terminating && !g_errorInProgress && g_services.inputEnded && g_services.inputEnded())
      g_exitCode = exit_status::kInputEnded;
    g_termination = Termination::ClosingWindows;
    if (g_services.closeWindows) IgnoringDeclinedRaise(g_services.closeWindows);
  }
  if (g_termination == Termination::ClosingWindows) {
    g_termination = Termination::ReleasingStorage;
    g_errorInProgress = true;
    if (g_services.closeAllChannels) IgnoringDeclinedRaise(g_services.closeAllChannels);
    if (g_services.emptyStringStack) IgnoringDeclinedRaise(g_services.emptyStringStack);
  }
  // Without a boundary (a service used on its own) there is no start-up to
  // return to: the process ends here, with the same status.
  if (!g_insideBoundary) std::exit(g_exitCode);
  throw RunUnwind{};
}

void ResetRunState(StateReset what) {
  run_state::sourceLine = 0;
  g_runState.pollCounter = 0;
  g_mainModule = nullptr;
  g_currentModule = nullptr;
  g_terminating = false;
  g_exitCode = 0;
  g_errorInProgress = false;
  g_termination = Termination::NotStarted;
  if (what == StateReset::Everything) {
    g_services = RunServices{};
    g_moduleObserver = nullptr;
    ApplyOptionBlock(kBuiltInOptionBlock);
    SetMessageBoxPresenter(nullptr);
  }
}

void ResetAllState(StateReset what) {
  ResetRunState(what);
  ResetConsoleState(what);
  ResetIoState(what);
  ResetValuesState(what);
  // The platform's state holds bindings and what was read from the
  // environment: a run keeps it, a process just started has none of it.
  if (what == StateReset::Everything) ResetPlatformState();
}

void RunUntilTerminated(void (*mainRoutine)()) {
  ResetAllState(StateReset::RunValues);
  g_insideBoundary = true;
  try {
    mainRoutine();
    // A main routine that returns ends the run as the end statement does.
    FlushAllOutput(kPendingOutputLocation);
    TerminateRun();
  } catch (const RunUnwind&) {
  } catch (const std::exception& e) {
    EndAfterForeignException(e.what());
  } catch (...) {
    EndAfterForeignException("an exception of unknown type");
  }
  g_insideBoundary = false;
}

}  // namespace dovrelt
