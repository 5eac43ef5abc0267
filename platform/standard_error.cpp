// Standard error on POSIX: descriptor 2, through the signal-safe writer.
#include "platform/standard_error.hpp"

#include <unistd.h>

#include "platform/signal_safe_output.hpp"

namespace dovrelt {

bool WriteToStandardError(const char* bytes, size_t count) noexcept {
  return WriteAll(STDERR_FILENO, bytes, count);
}

}  // namespace dovrelt
