// Environment variables as settings.
#include "platform/environment_setting.hpp"

#include <cstdlib>

namespace dovrelt {

// A variable set but empty gives an empty view; the view borrows the environment's own storage.
std::optional<std::string_view> EnvironmentSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace dovrelt
