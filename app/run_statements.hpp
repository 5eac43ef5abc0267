// How the run marks the program's numbered statements: each one sets its
// source line before (so that an error or break report names it) and passes
// the statement hook after (which keeps the window alive and honours a break).
// The passes write each statement as `Statement(line, body)`. The terrain
// kernels take the marks as a policy instead, so that tests and benchmarks can
// run them with no marks at all.
#pragma once

#include <cstdint>
#include <type_traits>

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

// A further statement on the line set last: a second statement of the same
// line, or a loop step, which sets no line of its own.
template <class Body>
inline auto SameLineStatement(Body&& body) {
  if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
    body();
    RunStatements::End();
  } else {
    auto result = body();
    RunStatements::End();
    return result;
  }
}

// One statement of the run on source line `line`: the line is set, `body`
// runs, the statement hook follows. A body that yields a value (a test the
// next statement branches on) passes it on once the hook has run. A raise in
// the body leaves the hook out, as it leaves out the rest of the statement.
template <class Body>
inline auto Statement(uint16_t line, Body&& body) {
  RunStatements::Begin(line);
  return SameLineStatement(body);
}

}  // namespace dovrelt
