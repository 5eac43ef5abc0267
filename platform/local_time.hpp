// The local time of day, as the error record writes it.
#pragma once

#include <ctime>

namespace dovrelt {

// `when` broken down in the local time zone (thread-safe; all zero fields
// when the system cannot convert it).
std::tm LocalTime(std::time_t when);

}  // namespace dovrelt
