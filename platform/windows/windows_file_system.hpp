// The Windows backend of the file system (CreateFileW and friends), and the
// one seam under it: every system call the backend makes goes through the
// `WindowsFileCalls` table, so that a test can replace an entry (to force
// ERROR_DISK_FULL, ERROR_NOT_READY, a short write) and put the real one back.
#pragma once

#include <windows.h>

#include "platform/file_system.hpp"

namespace dovrelt {

struct WindowsFileCalls {
  decltype(&::GetFullPathNameW) getFullPathName;
  decltype(&::CreateFileW) createFile;
  decltype(&::ReadFile) readFile;
  decltype(&::WriteFile) writeFile;
  decltype(&::SetFilePointerEx) setFilePointer;
  decltype(&::GetFileSizeEx) getFileSize;
  decltype(&::CloseHandle) closeHandle;
  decltype(&::DeleteFileW) deleteFile;
};

// The table the backend calls through (tests may change its entries).
WindowsFileCalls& CurrentWindowsFileCalls();

// The system's own functions, for restoring the table.
WindowsFileCalls RealWindowsFileCalls();

FileSystem& WindowsFileSystem();

}  // namespace dovrelt
