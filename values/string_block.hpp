// A block of the string space, as a value: who holds one owns its bytes.
#pragma once

#include <cstddef>

namespace dovrelt {

// Memory for `capacity` bytes; data is null exactly when capacity is 0.
struct StringBlock {
  char* data = nullptr;
  size_t capacity = 0;
};

}  // namespace dovrelt
