// The local time of day on POSIX: localtime_r, never the shared localtime buffer.
#include "platform/local_time.hpp"

namespace dovrelt {

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

}  // namespace dovrelt
