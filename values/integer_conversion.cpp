// The range error of the integer conversions and the checked counter step.
#include "values/integer_conversion.hpp"

#include <cstdlib>

#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {

void RaiseIntegerRange(uint32_t location) {
  RaiseRuntimeError(error_code::kOverflow, location);
  std::abort();  // a non-zero raise does not return
}

}  // namespace dovrelt
