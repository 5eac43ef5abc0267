// The operating-system failures the file layer tells apart, by meaning.
//
// A platform's error numbers (errno values on POSIX, GetLastError values on
// Windows) are sorted into these kinds by that platform's own file
// (posix_os_error.cpp, windows/windows_os_error.cpp), so that the layers
// above name a failure without knowing any platform's numbers.
#pragma once

#include <cstdint>

namespace dovrelt {

enum class OsErrorKind : uint8_t {
  Unknown,           // none of the below
  NoSuchFile,        // ENOENT
  NoSuchPath,        // ENOTDIR, ELOOP
  TooManyOpenFiles,  // EMFILE, ENFILE
  AccessDenied,      // EACCES, EPERM
  OutOfMemory,       // ENOMEM
  BadFormat,         // ENOEXEC
  NoSuchDrive,       // ENXIO: a drive letter without a directory
  NotSameDevice,     // EXDEV
  WriteProtected,    // EROFS
  DriveNotReady,     // ENODEV, ENOMEDIUM
  DeviceFault,       // EIO: a read or a write fault, by the operation
  SharingViolation,  // EBUSY, ETXTBSY
  LockViolation,     // EAGAIN
  DiskFull,          // ENOSPC, EDQUOT, EFBIG
  NotSupported,      // ENOTSUP
  FileExists,        // EEXIST
  InvalidParameter,  // EINVAL
  InvalidName,       // ENAMETOOLONG, EILSEQ
  IsADirectory,      // EISDIR
};

// The kind of one of this platform's error numbers.
OsErrorKind KindOfOsError(int errorNumber) noexcept;

// The Windows error number itself where this platform's numbers already are
// Windows numbers (GetLastError values on Windows); 0 where they are sorted
// by kind first (errno values on POSIX).
uint32_t NativeWindowsErrorNumber(int errorNumber) noexcept;

// The number for a file that would grow past what a channel can address
// (4 GiB): EFBIG on POSIX, ERROR_DISK_FULL on Windows; both are a full disk.
int FileTooLargeOsError() noexcept;

}  // namespace dovrelt
