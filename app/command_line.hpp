// The program's command line. Dovrelt takes no arguments for its work (the
// dialogue asks for everything); it answers --version and --help on standard
// output before any window opens, and refuses anything else.
#pragma once

#include <cstdio>

#include "run/exit_status.hpp"

namespace dovrelt {

inline constexpr int kContinueToRun = -1;
inline constexpr int kUsageExitCode = exit_status::kRefused;

// kContinueToRun when there are no arguments; otherwise prints what was
// asked for (or a usage line on `err`) and returns the exit status: 0 for
// --version and --help (1 when it could not be written), kUsageExitCode for
// anything else.
int HandleCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace dovrelt
