// Start-up: everything the process does before the main routine runs, and
// after the run has ended.
//
// The program's entry is `return RunProgram(argv[0], &ConversionRun);`.
#pragma once

namespace dovrelt {

// Works out the `ProgramName` from the executable's path, applies the
// built-in option block, switches the break key on, opens the console
// window, installs the processor-exception handler and the error report,
// resets the floating unit and calls `mainRoutine`. Every way out of the run
// comes back here through the termination sequence; the handler is then
// removed, the terminal given back, and the result is the `ExitCode`
// (run/exit_status.hpp; `kNoConsole` when the console could not be opened:
// the failure is shown in a message box; `kRefused` for an output buffer
// setting that is no size).
int RunProgram(const char* executablePath, void (*mainRoutine)());

}  // namespace dovrelt
