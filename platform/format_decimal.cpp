// Decimal digits without the formatted-output library, for signal handlers.
#include "platform/signal_safe_output.hpp"

namespace dovrelt {

size_t FormatDecimal(uint64_t n, char* out) noexcept {
  char reversed[kDecimalDigitsCapacity];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace dovrelt
