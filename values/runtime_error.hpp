// Raising a runtime error.
// Every service that cannot do what a statement asks calls `RaiseRuntimeError`
// with a code and the `LocationCode` of its raise site (service number above
// the lowest eight bits, site number in them). There are no result codes to
// test: for a non-zero code the call never returns to the failing statement.
//
// What happens then is decided by the installed handler. The run control
// installs the one that reports, records and ends the run (unwinding to the
// start-up boundary); tests leave the default, which throws `RaisedError` so
// that a test can catch the raise and read its code and location.
#pragma once

#include <cstdint>
#include <exception>

namespace dovrelt {

struct RuntimeError {
  uint16_t code = 0;
  uint32_t location = 0;
};

// Thrown by the default handler.
class RaisedError : public std::exception {
 public:
  explicit RaisedError(RuntimeError error) : error_(error) {}
  uint16_t code() const { return error_.code; }
  uint32_t location() const { return error_.location; }
  const char* what() const noexcept override { return "runtime error raised"; }

 private:
  RuntimeError error_;
};

// Thrown when a handler declines a raise (an error is already being reported,
// or the run is ending): the failing statement is abandoned without a report.
// Only the termination sequence and the report catch it.
struct SuppressedRaise {};

// A handler either unwinds (throws) or returns to decline the raise.
using RaiseHandler = void (*)(const RuntimeError& error);

// Installs a handler and returns the previous one. nullptr restores the default.
RaiseHandler SetRaiseHandler(RaiseHandler handler);

// Resets the floating unit on every call. A code of 0 then returns at once;
// any other code goes to the handler and does not return.
void RaiseRuntimeError(uint16_t code, uint32_t location);

// The last raise seen (code 0 included), for the error record.
RuntimeError LastRaisedError();
// Back to no error raised yet (a new run).
void ForgetLastRaisedError();

}  // namespace dovrelt
