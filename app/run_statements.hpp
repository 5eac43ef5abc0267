// How a computation marks the program's numbered statements.
// The kernels of the run are written once and used both by the run, where
// every numbered step is a statement (its source line set before, the
// statement hook after), and by tests and benchmarks, where nothing is marked.
#pragma once

#include <cstdint>

#include "run/run_control.hpp"

namespace dovrelt {

// Statements of the run: reports name the line; the hook keeps the window
// alive and honours a break.
struct RunStatements {
  static void Begin(uint16_t line) { SetSourceLine(line); }
  static void End() { StatementHook(); }
};

// No marks: the pure computation.
struct UnmarkedStatements {
  static void Begin(uint16_t) {}
  static void End() {}
};

}  // namespace dovrelt
