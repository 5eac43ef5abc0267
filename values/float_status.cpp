// The raise behind `CheckFloatStatus`: one flag, one error, fixed precedence.
#include "values/float_status.hpp"

#include <cstdlib>

#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {

void RaiseFloatStatusError(uint16_t flags) {
  // Several flags can be set at once (an invalid operand that also overflowed
  // on the way); invalid operation wins, then division by zero, then overflow.
  if (flags & kX87Invalid) {
    RaiseRuntimeError(error_code::kBadArgument, kInvalidOperationLocation);
  } else if (flags & kX87ZeroDivide) {
    RaiseRuntimeError(error_code::kDivisionByZero, kDivisionByZeroLocation);
  } else {
    RaiseRuntimeError(error_code::kOverflow, kFloatOverflowLocation);
  }
  std::abort();  // a non-zero raise does not return
}

}  // namespace dovrelt
