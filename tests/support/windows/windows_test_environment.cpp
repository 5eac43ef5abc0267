// Test helpers' system services on Windows: a folder with a name of its own
// under the temporary folder, and _putenv_s for the C runtime's environment
// and SetEnvironmentVariable for the environment, and the system's error
// numbers by kind.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "support/test_environment.hpp"

namespace dovrelt::testing_support {

std::filesystem::path MakeTemporaryFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path candidate =
        base / ("dovrelt-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  std::abort();
}

// Both the C runtime's copy (getenv) and the process's own block (what a
// child process inherits).
void SetEnvironmentValue(const char* name, const char* value) {
  _putenv_s(name, value);
  SetEnvironmentVariableA(name, value);
}

void UnsetEnvironmentValue(const char* name) {
  _putenv_s(name, "");
  SetEnvironmentVariableA(name, nullptr);
}

void* MapZeroPages(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY); }

void UnmapZeroPages(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

int SystemErrorOfKind(OsErrorKind kind, bool inWrite) {
  switch (kind) {
    case OsErrorKind::NoSuchFile: return ERROR_FILE_NOT_FOUND;
    case OsErrorKind::NoSuchPath: return ERROR_PATH_NOT_FOUND;
    case OsErrorKind::TooManyOpenFiles: return ERROR_TOO_MANY_OPEN_FILES;
    case OsErrorKind::AccessDenied: return ERROR_ACCESS_DENIED;
    case OsErrorKind::OutOfMemory: return ERROR_NOT_ENOUGH_MEMORY;
    case OsErrorKind::BadFormat: return ERROR_BAD_FORMAT;
    case OsErrorKind::NoSuchDrive: return ERROR_INVALID_DRIVE;
    case OsErrorKind::NotSameDevice: return ERROR_NOT_SAME_DEVICE;
    case OsErrorKind::WriteProtected: return ERROR_WRITE_PROTECT;
    case OsErrorKind::DriveNotReady: return ERROR_NOT_READY;
    case OsErrorKind::DeviceFault: return inWrite ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    case OsErrorKind::SharingViolation: return ERROR_SHARING_VIOLATION;
    case OsErrorKind::LockViolation: return ERROR_LOCK_VIOLATION;
    case OsErrorKind::DiskFull: return ERROR_DISK_FULL;
    case OsErrorKind::NotSupported: return ERROR_NOT_SUPPORTED;
    case OsErrorKind::FileExists: return ERROR_FILE_EXISTS;
    case OsErrorKind::InvalidParameter: return ERROR_INVALID_PARAMETER;
    case OsErrorKind::InvalidName: return ERROR_INVALID_NAME;
    case OsErrorKind::IsADirectory: return ERROR_DIRECTORY;
    case OsErrorKind::Unknown: break;
  }
  return ERROR_SEEK_ON_DEVICE;
}

}  // namespace dovrelt::testing_support
