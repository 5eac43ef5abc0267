// The file system backend on Windows returns GetLastError values, which are
// already the numbers the error table is made for.
#include <windows.h>

#include "platform/os_error_number.hpp"

namespace dovrelt {

uint32_t WindowsErrorNumberOf(int osError, bool) { return static_cast<uint32_t>(osError); }

int OutOfMemoryOsError() { return ERROR_NOT_ENOUGH_MEMORY; }

int FileTooLargeOsError() { return ERROR_DISK_FULL; }

}  // namespace dovrelt
