// The program's command line. Dovrelt takes no arguments for its work (the
// dialogue asks for everything); it answers --version and --help on standard
// output before any window opens, and refuses anything else.
#pragma once

#include <cstdio>

namespace dovrelt {

inline constexpr int kContinueToRun = -1;
inline constexpr int kUsageExitCode = 2;

// kContinueToRun when there are no arguments; otherwise prints what was
// asked for (or a usage line on `err`) and returns the exit status: 0 for
// --version and --help, kUsageExitCode for anything else.
int HandleCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace dovrelt
