// Raising a runtime error: the one raise path of every service.
#include "values/runtime_error.hpp"

#include "values/extended.hpp"

namespace dovrelt {
namespace {

void ThrowRaisedError(const RuntimeError& error) { throw RaisedError(error); }

RaiseHandler g_handler = &ThrowRaisedError;
RuntimeError g_last;

}  // namespace

RaiseHandler SetRaiseHandler(RaiseHandler handler) {
  RaiseHandler old = g_handler;
  g_handler = handler ? handler : &ThrowRaisedError;
  return old;
}

void RaiseRuntimeError(uint16_t code, uint32_t location) {
  ResetFloatUnit();
  g_last = RuntimeError{code, location};
  if (code == 0) return;
  g_handler(g_last);
  throw SuppressedRaise{};
}

RuntimeError LastRaisedError() { return g_last; }

void ForgetLastRaisedError() { g_last = RuntimeError{}; }

}  // namespace dovrelt
