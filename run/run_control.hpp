// Run control: the services every statement of the main routine uses (the
// source line and the statement hook), the break procedure, the program's
// end statement, and the one termination sequence through which every run
// ends.
//
// `SetSourceLine` and `StatementHook` sit on the innermost loops of the
// program: they are inline, and apart from every 11th hook call (which
// pumps window messages, out of line) the hook is one counter test and one
// flag test.
//
// `TerminateRun` does not return to its caller: it unwinds to the boundary of
// `RunUntilTerminated` (held by start-up), which then returns. Code between a
// raise and that boundary must let every exception pass (no catch (...)
// without a rethrow); destructors release what the statement held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/break_request.hpp"
#include "run/run_services.hpp"
#include "run/run_state_data.hpp"
#include "values/values_state.hpp"

namespace dovrelt {

// ---- the program's module ----------------------------------------------------

// A constant record built into the program for its source module.
struct ModuleRecord {
  uint16_t length = 0;
  const char* bytes = "";  // Shift-JIS
  std::string_view name() const { return {bytes, length}; }
};

enum class ModuleRole : uint8_t { Main, Current };

// Called twice at the very start of the main routine: for the main module and
// for the current module (the module whose statements run; reports name it).
void SetModule(ModuleRole role, const ModuleRecord& record);
const ModuleRecord* MainModule();
const ModuleRecord* CurrentModule();

// Told the name of each current module as it is set (the processor-exception
// report prepares its text then, outside the signal handler). Returns the
// previous observer; nullptr for none.
using ModuleObserver = void (*)(std::string_view shiftJisName);
ModuleObserver SetCurrentModuleObserver(ModuleObserver observer);

// ---- settings applied at start-up --------------------------------------------

// The built-in run-time settings. The program relies on two of them; the
// facilities the others concerned are not part of this runtime.
struct OptionBlock {
  // What the hook's counter is reloaded with at a pump: a pump, then this
  // many hook calls without one (10: calls 1, 12, 23, ... pump).
  uint32_t pollInterval = 10;
  bool clearLineKey = true;    // the line editor's key that clears the whole line
};
inline constexpr OptionBlock kBuiltInOptionBlock{};
// `RunState` starts from the built-in block (run_state_data.hpp).
static_assert(kBuiltInOptionBlock.pollInterval == 10 && kBuiltInOptionBlock.clearLineKey);

void ApplyOptionBlock(const OptionBlock& options);
// Whether the line editor's clear-line key is on (the applied option).
bool ClearLineKeyEnabled();

// ---- the run's state -----------------------------------------------------------

namespace run_state {
// `SourceLine`: 0 before the first line. Crash-path state: volatile because
// the processor exception handler reads it, and outside `RunState`.
inline volatile uint16_t sourceLine = 0;
// The hook's counter and its reload value live in `RunState`; these name them.
inline uint32_t& pollCounter = g_runState.pollCounter;
inline uint32_t& pollInterval = g_runState.pollInterval;
}  // namespace run_state

inline void SetSourceLine(uint16_t line) { run_state::sourceLine = line; }
inline uint16_t SourceLine() { return run_state::sourceLine; }

// `TerminatingFlag`: the run is ending (end statement, break, error report).
bool TerminatingFlag();
void SetTerminatingFlag();
// `ExitCode`: the process's exit status (run/exit_status.hpp). `EndRun` sets
// the main routine's code; the error report sets its own status before it
// waits for a key, so that the window going away then keeps it; the
// termination sets the input-ended status when the run ends because the
// plain stream's input ended and nothing else had ended it first.
uint16_t ExitCode();
void SetExitCode(uint16_t code);

// ---- the statement hook --------------------------------------------------------

enum class PumpResult : uint8_t { Continue, Quit };

// Handles the window messages that are waiting (none: returns at once);
// Quit when the application's quit message was among them.
PumpResult PumpMessages();

// The cold paths of the hook.
void PumpFromStatementHook();
[[noreturn]] void HonourBreakRequest();

// After every statement (and once before the first line): pumps on the 1st,
// 12th, 23rd ... call, and honours a pending break on every call.
inline void StatementHook() {
  if (g_runState.pollCounter == 0) [[unlikely]] {
    g_runState.pollCounter = g_runState.pollInterval;
    PumpFromStatementHook();
  } else {
    --g_runState.pollCounter;
  }
  if (BreakRequest) [[unlikely]]
    HonourBreakRequest();
}

// ---- ending the run ------------------------------------------------------------

// The break report ("中断しました" with module and line), a key wait, then
// `TerminateRun`. The exit status stays 0.
[[noreturn]] void BreakProcedure();

// The program's end statement: `ExitCode` := code, then `TerminateRun`.
[[noreturn]] void EndRun(uint16_t code);

// The termination sequence: windows closed, further raises ignored, every
// channel closed (each output file gets its 0x1A), storage released; then
// back to the boundary of `RunUntilTerminated`. Called outside a boundary
// (a service used on its own), it ends the process with the `ExitCode`.
[[noreturn]] void TerminateRun();

// The boundary: starts a fresh run state (`ResetAllState(RunValues)`), calls
// the main routine and, should it return, `TerminateRun`; returns once the
// termination sequence is done.
void RunUntilTerminated(void (*mainRoutine)());

// ---- the run's state, layer by layer ---------------------------------------------

// Run control's own state (values/values_state.hpp has the two kinds):
//   state                                   owner               kind
//   source line, hook counter (`run_state`) run_control.hpp     run value
//   modules, terminating flag, exit code,   run_control.cpp     run value
//   error in progress, termination step
//   the last report line                    error_report.cpp    run value (not reset: "the last report")
//   the fatal report's message              fatal_report.cpp    scratch of the signal handler
//   services, option block, module observer run_control.cpp     binding (start-up)
//   the fatal report's prepared texts       fatal_report.cpp    binding (start-up)
//   the message box presenter               message_box.cpp     binding (tests)
//   the program name                        program_name.cpp    binding (start-up; not reset)
//   the program's console window            start_up.cpp        the run's own: made and closed by start-up
// They live in one struct, `RunState` (run_state_data.hpp), except what the
// fatal and processor-exception handlers reach, which stays in fixed storage
// of its own: the source line (`run_state::sourceLine`, volatile) and the
// fatal report's texts and message (`FatalReportState`, fatal_report.cpp).
void ResetRunState(StateReset what);

// Every layer's reset, highest first: run, console, io (every channel
// closed), values (the string stack emptied), and with `Everything` the
// platform's too (`ResetPlatformState`). Tests start and end from
// `ResetAllState(Everything)`.
void ResetAllState(StateReset what);

// `ErrorInProgress`: set by the first reported raise and by the termination
// sequence; while set, every raise is ignored. Cleared only by a new run.
bool ErrorInProgress();
void SetErrorInProgress();

}  // namespace dovrelt
