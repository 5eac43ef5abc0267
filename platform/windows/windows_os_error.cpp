// GetLastError values sorted into the kinds the file layer tells apart. The
// file system backend returns them as the system gave them, and they already
// are the numbers the error table is made for.
#include <windows.h>

#include "platform/os_error.hpp"

namespace dovrelt {

OsErrorKind KindOfOsError(int errorNumber) noexcept {
  switch (static_cast<DWORD>(errorNumber)) {
    case ERROR_FILE_NOT_FOUND: return OsErrorKind::NoSuchFile;
    case ERROR_PATH_NOT_FOUND: return OsErrorKind::NoSuchPath;
    case ERROR_TOO_MANY_OPEN_FILES: return OsErrorKind::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return OsErrorKind::AccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return OsErrorKind::OutOfMemory;
    case ERROR_BAD_FORMAT: return OsErrorKind::BadFormat;
    case ERROR_INVALID_DRIVE: return OsErrorKind::NoSuchDrive;
    case ERROR_NOT_SAME_DEVICE: return OsErrorKind::NotSameDevice;
    case ERROR_WRITE_PROTECT: return OsErrorKind::WriteProtected;
    case ERROR_NOT_READY: return OsErrorKind::DriveNotReady;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: return OsErrorKind::DeviceFault;
    case ERROR_SHARING_VIOLATION: return OsErrorKind::SharingViolation;
    case ERROR_LOCK_VIOLATION: return OsErrorKind::LockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return OsErrorKind::DiskFull;
    case ERROR_NOT_SUPPORTED: return OsErrorKind::NotSupported;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return OsErrorKind::FileExists;
    case ERROR_INVALID_PARAMETER: return OsErrorKind::InvalidParameter;
    case ERROR_INVALID_NAME: return OsErrorKind::InvalidName;
    case ERROR_DIRECTORY: return OsErrorKind::IsADirectory;
    default: return OsErrorKind::Unknown;
  }
}

uint32_t NativeWindowsErrorNumber(int errorNumber) noexcept { return static_cast<uint32_t>(errorNumber); }

int FileTooLargeOsError() noexcept { return ERROR_DISK_FULL; }

}  // namespace dovrelt
