// Test helpers' system services on POSIX: mkdtemp, setenv, unsetenv, mmap,
// and errno values by kind.
#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/test_environment.hpp"

namespace dovrelt::testing_support {

std::filesystem::path MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dovrelt-test-XXXXXX").string();
  // mkdtemp writes the unique name over the six X's in place, so `pattern` must be a writable
  // string and holds the folder's real path afterwards.
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// The final 1 replaces a value already set; with 0, setenv would keep the old one and still report
// success.
void SetEnvironmentValue(const char* name, const char* value) { ::setenv(name, value, 1); }
void UnsetEnvironmentValue(const char* name) { ::unsetenv(name); }

void* MapZeroPages(size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the nullptr that
  // callers test for.
  return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapZeroPages(void* pages, size_t size) { ::munmap(pages, size); }

// The write flag is ignored because errno has a single EIO for read and write faults.
int SystemErrorOfKind(OsErrorKind kind, bool) {
  switch (kind) {
    case OsErrorKind::NoSuchFile: return ENOENT;
    case OsErrorKind::NoSuchPath: return ENOTDIR;
    case OsErrorKind::TooManyOpenFiles: return EMFILE;
    case OsErrorKind::AccessDenied: return EACCES;
    case OsErrorKind::OutOfMemory: return ENOMEM;
    case OsErrorKind::BadFormat: return ENOEXEC;
    case OsErrorKind::NoSuchDrive: return ENXIO;
    case OsErrorKind::NotSameDevice: return EXDEV;
    case OsErrorKind::WriteProtected: return EROFS;
    case OsErrorKind::DriveNotReady: return ENODEV;
    case OsErrorKind::DeviceFault: return EIO;
    case OsErrorKind::SharingViolation: return EBUSY;
    case OsErrorKind::LockViolation: return EAGAIN;
    case OsErrorKind::DiskFull: return ENOSPC;
    case OsErrorKind::NotSupported: return ENOTSUP;
    case OsErrorKind::FileExists: return EEXIST;
    case OsErrorKind::InvalidParameter: return EINVAL;
    case OsErrorKind::InvalidName: return ENAMETOOLONG;
    case OsErrorKind::IsADirectory: return EISDIR;
    case OsErrorKind::Unknown: break;
  }
  // Unknown still needs a nonzero number that no case above uses: FaultingFileSystem::Count takes
  // 0 as no fault and would let the call through.
  return ESPIPE;
}

}  // namespace dovrelt::testing_support
