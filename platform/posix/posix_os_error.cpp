// errno values sorted into the kinds the file layer tells apart.
#include <cerrno>

#include "platform/os_error.hpp"

namespace dovrelt {

// Sorts an errno value into a kind by a plain switch, so several values can share a kind and the
// exact errno cannot be had back from it. A value without a case, 0 included, gives Unknown.
OsErrorKind KindOfOsError(int errorNumber) noexcept {
  switch (errorNumber) {
    case ENOENT: return OsErrorKind::NoSuchFile;
    case ENOTDIR:
    case ELOOP: return OsErrorKind::NoSuchPath;
    case EMFILE:
    case ENFILE: return OsErrorKind::TooManyOpenFiles;
    case EACCES:
    case EPERM: return OsErrorKind::AccessDenied;
    case ENOMEM: return OsErrorKind::OutOfMemory;
    case ENOEXEC: return OsErrorKind::BadFormat;
    case ENXIO: return OsErrorKind::NoSuchDrive;
    case EXDEV: return OsErrorKind::NotSameDevice;
    case EROFS: return OsErrorKind::WriteProtected;
    case ENODEV:
    case ENOMEDIUM: return OsErrorKind::DriveNotReady;
    case EIO: return OsErrorKind::DeviceFault;
    case EBUSY:
    case ETXTBSY: return OsErrorKind::SharingViolation;
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so a case of its own would be a duplicate
    // label and not compile.
    case EAGAIN: return OsErrorKind::LockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return OsErrorKind::DiskFull;
    case ENOTSUP: return OsErrorKind::NotSupported;
    case EEXIST: return OsErrorKind::FileExists;
    case EINVAL: return OsErrorKind::InvalidParameter;
    case ENAMETOOLONG:
    case EILSEQ: return OsErrorKind::InvalidName;
    case EISDIR: return OsErrorKind::IsADirectory;
    default: return OsErrorKind::Unknown;
  }
}

uint32_t NativeWindowsErrorNumber(int) noexcept { return 0; }

// KindOfOsError sorts this value as DiskFull, so a file grown too large and a full disk look alike
// by kind.
int FileTooLargeOsError() noexcept { return EFBIG; }

}  // namespace dovrelt
