// The process's exit statuses: how a script or a batch file tells the ways a
// run ends apart. The same numbers on every platform.
//
//   0  the run came to its end: the end statement (`EndRun` with the code
//      the main routine chose, 0 in this program), the window closed by the
//      user (or a hang-up, or a request to end), the break the user asked for
//   1  a runtime error ended the run, after its report
//   2  refused before the run: an argument, or a setting that is no value
//   3  the plain stream's input ended (or could not be read) while the
//      program waited for an answer or a key, before the dialogue's end
//   4  the console could not be opened (the start-up's message box)
//   5  a fault of the program itself ended the run (named on standard error)
//
// A processor exception is not among them: after its report the process
// ends by the signal (POSIX) or by the system's handling of the exception
// (Windows), and the status says so.
#pragma once

#include <cstdint>

namespace dovrelt::exit_status {

inline constexpr uint16_t kFinished = 0;
inline constexpr uint16_t kErrorReported = 1;
inline constexpr uint16_t kRefused = 2;
inline constexpr uint16_t kInputEnded = 3;
inline constexpr uint16_t kNoConsole = 4;
inline constexpr uint16_t kProgramFault = 5;

}  // namespace dovrelt::exit_status
