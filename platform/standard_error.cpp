// Standard error: descriptor 2, through the signal-safe writer.
#include "platform/standard_error.hpp"

#include "platform/signal_safe_output.hpp"

namespace dovrelt {

bool WriteToStandardError(const char* bytes, size_t count) noexcept {
  return WriteAll(kStandardErrorFd, bytes, count);
}

}  // namespace dovrelt
