// The operating-system failures the file layer tells apart, by meaning.
//
// A platform's error numbers (errno values on POSIX) are sorted into these
// kinds by that platform's own file (posix_os_error.cpp here), so that the
// layers above name a failure without knowing any platform's numbers.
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

}  // namespace dovrelt
