// The Windows error number of an errno value: the condition the POSIX call
// met, in the numbering the program's error codes were made for.
#include <cerrno>

#include "platform/os_error_number.hpp"

namespace dovrelt {

uint32_t WindowsErrorNumberOf(int errorNumber, bool writing) {
  switch (errorNumber) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM: return 8;
    case ENOEXEC: return 11;
    case ENXIO: return 15;  // a drive letter without a directory
    case EXDEV: return 17;
    case EROFS: return 19;
    case ENODEV: return 21;
    case ENOMEDIUM: return 21;
    case EIO: return writing ? 29 : 30;
    case EBUSY:
    case ETXTBSY: return 32;
    case EAGAIN: return 33;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 112;
    case ENOTSUP: return 50;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENAMETOOLONG:
    case EILSEQ: return 123;
    case EISDIR: return 267;
    default: return 0x20000000u | static_cast<uint32_t>(errorNumber);  // no Windows equivalent
  }
}

int OutOfMemoryOsError() { return ENOMEM; }
int FileTooLargeOsError() { return EFBIG; }

}  // namespace dovrelt
