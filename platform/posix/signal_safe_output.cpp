// Output that a signal handler may make: write(2) through the system-call
// seam and fixed buffers only.
#include "platform/signal_safe_output.hpp"

#include "platform/posix/posix_system_calls.hpp"

#include <cerrno>

namespace dovrelt {

bool WriteAll(int fd, const void* bytes, size_t count) noexcept {
  // A handler that interrupts code about to look at errno must not change it.
  const int savedErrno = errno;
  const char* at = static_cast<const char*>(bytes);
  bool ok = true;
  while (count > 0) {
    ssize_t n = SysWrite(fd, at, count);
    if (n <= 0) {
      ok = false;
      break;
    }
    at += n;
    count -= static_cast<size_t>(n);
  }
  errno = savedErrno;
  return ok;
}

}  // namespace dovrelt
