// The four numeric kinds of the program's variables.
#pragma once

#include <cstdint>

namespace dovrelt {

// The value is the kind code stored in an array descriptor.
enum class NumericKind : uint8_t { Int16 = 0, Int32 = 1, Single = 2, Double = 3 };

}  // namespace dovrelt

#include "values/extended.hpp"

namespace dovrelt {

// A number together with its kind; `value` is exactly representable in `kind`.
struct TypedValue {
  NumericKind kind = NumericKind::Int16;
  Extended value = 0;
};

}  // namespace dovrelt
