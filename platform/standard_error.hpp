// Standard error as the run's last place to say something: every byte
// written, from a signal handler too.
#pragma once

#include <cstddef>

namespace dovrelt {

// Writes `count` bytes to standard error with async-signal-safe calls only;
// false when they could not all be written.
bool WriteToStandardError(const char* bytes, size_t count) noexcept;

}  // namespace dovrelt
