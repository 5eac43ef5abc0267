// Output that a signal handler may make: every byte of a buffer written to a
// descriptor, and numbers as decimal digits without the formatted-output
// library (snprintf and the streams are not async-signal-safe).
//
// Both use nothing but write(2) and the caller's storage: no allocation, no
// locks, no stdio, and errno is as it was on entry when they return.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dovrelt {

// Standard error, where the last words of a crashed run go.
inline constexpr int kStandardErrorFd = 2;

// Writes `count` bytes from `bytes` to `fd`, again after an interrupted or
// short write, until all are out. Returns false, with what went out before
// staying out, on the first failure other than EINTR (or a write that takes
// nothing, which would otherwise go round for ever).
bool WriteAll(int fd, const void* bytes, size_t count) noexcept;

// The most digits `FormatDecimal` stores (2^64 - 1 has twenty).
inline constexpr size_t kDecimalDigitsCapacity = 20;

// Stores the decimal digits of `n` at `out` (room for kDecimalDigitsCapacity
// bytes, no NUL added), most significant first, without leading zeros ("0"
// for zero), and returns how many it stored.
size_t FormatDecimal(uint64_t n, char* out) noexcept;

}  // namespace dovrelt
