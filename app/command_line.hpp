// The program's command line. Dovrelt takes no arguments for its work (the
// dialogue asks for everything); it answers --version and --help on standard
// output before any window opens, and refuses anything else.
#pragma once

#include <cstdio>
#include <string>

#include "run/exit_status.hpp"

namespace dovrelt {

inline constexpr int kContinueToRun = -1;
inline constexpr int kUsageExitCode = exit_status::kRefused;

// What the command line asks for: the exit status (kContinueToRun when
// there are no arguments) and the texts for standard output and standard
// error. 0 with the version or the help text for --version and --help,
// kUsageExitCode with the usage line for anything else.
struct CommandLineAnswer {
  int status = kContinueToRun;
  std::string out;
  std::string err;
};
CommandLineAnswer AnswerCommandLine(int argc, const char* const* argv);

// The answer written to `out` and `err`; the exit status is the answer's,
// or exit_status::kErrorReported (1) when the version or the help text
// could not be written.
int HandleCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace dovrelt
