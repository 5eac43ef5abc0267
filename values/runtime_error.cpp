// Raising a runtime error: the one raise path of every service.
#include "values/runtime_error.hpp"

#include "values/extended.hpp"
#include "values/values_state_data.hpp"

namespace dovrelt {
namespace {

void ThrowRaisedError(const RuntimeError& error) { throw RaisedError(error); }

// The installed handler; none installed: the default, which throws.
RaiseHandler Handler() { return g_valuesState.raiseHandler ? g_valuesState.raiseHandler : &ThrowRaisedError; }

}  // namespace

RaiseHandler SetRaiseHandler(RaiseHandler handler) {
  RaiseHandler old = g_valuesState.raiseHandler;
  g_valuesState.raiseHandler = handler;
  return old ? old : &ThrowRaisedError;
}

void RaiseRuntimeError(uint16_t code, uint32_t location) {
  ResetFloatUnit();
  g_valuesState.lastRaisedCode = code;
  g_valuesState.lastRaisedLocation = location;
  if (code == 0) return;
  Handler()(RuntimeError{code, location});
  throw SuppressedRaise{};
}

RuntimeError LastRaisedError() {
  return RuntimeError{g_valuesState.lastRaisedCode, g_valuesState.lastRaisedLocation};
}

void ForgetLastRaisedError() {
  g_valuesState.lastRaisedCode = 0;
  g_valuesState.lastRaisedLocation = 0;
}

}  // namespace dovrelt
