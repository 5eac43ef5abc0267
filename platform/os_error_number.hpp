// The error numbers the platform's file calls return, as Windows numbers.
// The file system backend (platform/file_system.hpp) returns the operating
// system's own number: an errno value on POSIX, a GetLastError value on
// Windows. The error translation above the platform works with Windows
// numbers only; this is where a platform's numbers become them.
#pragma once

#include <cstdint>

namespace dovrelt {

// The Windows error number for the condition behind `osError`. Some POSIX
// numbers mean different conditions for reads and writes (EIO is a read
// fault or a write fault), hence `writing`. A number without a Windows
// counterpart gives one outside the Windows range (0x20000000 and up).
uint32_t WindowsErrorNumberOf(int osError, bool writing);

// The number a backend returns when memory runs out (ENOMEM on POSIX,
// ERROR_NOT_ENOUGH_MEMORY on Windows).
int OutOfMemoryOsError();

// The number for a file that would grow past what a channel can address
// (4 GiB): EFBIG on POSIX, ERROR_DISK_FULL on Windows; both become the
// error code of a full disk.
int FileTooLargeOsError();

}  // namespace dovrelt
