// The user's settings that come from the process environment.
#pragma once

#include <optional>
#include <string_view>

namespace dovrelt {

// The value of the environment variable `name`, or nothing when it is unset.
std::optional<std::string_view> EnvironmentSetting(const char* name);

}  // namespace dovrelt
