// The Windows backend of the file system (CreateFileW and friends), and the
// one seam under it: every system call the backend makes goes through the
// `WindowsFileCalls` table, so that a test can replace an entry (to force
// ERROR_DISK_FULL, ERROR_NOT_READY, a short write) and put the real one back.
#pragma once

#include <windows.h>

#include "platform/file_system.hpp"
#include "platform/windows/windows_files.hpp"

namespace dovrelt {

// The table the backend calls through (tests may change its entries; the
// platform's reset puts the system's own back).
WindowsFileCalls& CurrentWindowsFileCalls();

// The system's own functions, for restoring the table.
WindowsFileCalls RealWindowsFileCalls();

FileSystem& WindowsFileSystem();

}  // namespace dovrelt
