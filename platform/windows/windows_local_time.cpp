// The local time of day on Windows: localtime_s, never the shared buffer.
#include <ctime>

#include "platform/local_time.hpp"

namespace dovrelt {

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  if (localtime_s(&local, &when) != 0) local = std::tm{};
  return local;
}

}  // namespace dovrelt
