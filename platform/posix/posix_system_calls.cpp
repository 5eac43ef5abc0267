// The POSIX system-call table, and the one place where an interrupted call
// is repeated.
#include "platform/posix/posix_system_calls.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dovrelt {
namespace {

// The real calls whose declarations do not fit an entry as they are
// (variadic, or an overload set).
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// The request is fixed here, so the table's entry takes just the descriptor and the structure to
// fill; failure is -1 with errno set, the form Retrying tests for.
int RealWindowSize(int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); }
int RealRename(const char* from, const char* to) { return std::rename(from, to); }

// Constant-initialised, so that the table is ready before any constructor
// of a static object could make a call.
constexpr SystemCalls kRealCalls = {
    .open = &RealOpen,
    .close = &::close,
    .read = &::read,
    .write = &::write,
    .lseek = &::lseek,
    .fstat = &::fstat,
    .stat = &::stat,
    .ftruncate = &::ftruncate,
    .fsync = &::fsync,
    .unlink = &::unlink,
    .rename = &RealRename,
    .mkdir = &::mkdir,
    .getcwd = &::getcwd,
    .opendir = &::opendir,
    .readdir = &::readdir,
    .closedir = &::closedir,
    .isatty = &::isatty,
    .tcgetattr = &::tcgetattr,
    .tcsetattr = &::tcsetattr,
    .windowSize = &RealWindowSize,
    .pselect = &::pselect,
    .sigaction = &::sigaction,
    .sigprocmask = &::sigprocmask,
    .sigaltstack = &::sigaltstack,
    .raise = &::raise,
    .getpid = &::getpid,
    .geteuid = &::geteuid,
    .clock_gettime = &::clock_gettime,
    .dlopen = &::dlopen,
    .dlsym = &::dlsym,
    .dlclose = &::dlclose,
};

// Repeats `call` while it fails with EINTR.
template <class Call>
auto Retrying(Call call) noexcept {
  // There is no limit on the attempts: a replaced entry that fails with EINTR each time keeps the
  // caller here forever.
  for (;;) {
    auto result = call();
    // errno is looked at only after a -1, since a successful call may leave an old EINTR in it. A
    // short count, say 10 of 100 bytes, is a result like any other and is returned at once.
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

// Signal-path state: the handlers and the crash path call through it too.
constinit SystemCalls g_systemCalls = kRealCalls;

// Returned by value, so a caller that changes its copy leaves the constant table intact.
SystemCalls RealSystemCalls() noexcept { return kRealCalls; }

// This is the live table: the helpers look their entry up at each attempt, so a replaced entry
// takes effect from the next call, even between two retries.
SystemCalls& PosixSystemCalls() noexcept { return g_systemCalls; }

int SysOpen(const char* path, int flags, mode_t mode) noexcept {
  return Retrying([&] { return g_systemCalls.open(path, flags, mode); });
}
ssize_t SysRead(int fd, void* buffer, size_t count) noexcept {
  return Retrying([&] { return g_systemCalls.read(fd, buffer, count); });
}
ssize_t SysWrite(int fd, const void* bytes, size_t count) noexcept {
  // Repeating cannot store bytes twice: a write interrupted after storing some returns their
  // count, and EINTR means that none were stored.
  return Retrying([&] { return g_systemCalls.write(fd, bytes, count); });
}
// An interrupt reaches the caller as -1 with errno EINTR.
ssize_t SysWriteOnce(int fd, const void* bytes, size_t count) noexcept { return g_systemCalls.write(fd, bytes, count); }
off_t SysSeek(int fd, off_t offset, int whence) noexcept {
  return Retrying([&] { return g_systemCalls.lseek(fd, offset, whence); });
}
int SysFileStatus(int fd, struct stat* status) noexcept {
  return Retrying([&] { return g_systemCalls.fstat(fd, status); });
}
int SysPathStatus(const char* path, struct stat* status) noexcept {
  return Retrying([&] { return g_systemCalls.stat(path, status); });
}
int SysTruncate(int fd, off_t length) noexcept {
  return Retrying([&] { return g_systemCalls.ftruncate(fd, length); });
}
int SysSync(int fd) noexcept {
  return Retrying([&] { return g_systemCalls.fsync(fd); });
}
int SysUnlink(const char* path) noexcept {
  return Retrying([&] { return g_systemCalls.unlink(path); });
}
int SysRename(const char* from, const char* to) noexcept {
  return Retrying([&] { return g_systemCalls.rename(from, to); });
}
int SysMakeFolder(const char* path, mode_t mode) noexcept {
  return Retrying([&] { return g_systemCalls.mkdir(path, mode); });
}
int SysGetMode(int fd, struct termios* mode) noexcept {
  return Retrying([&] { return g_systemCalls.tcgetattr(fd, mode); });
}
int SysSetMode(int fd, int when, const struct termios* mode) noexcept {
  return Retrying([&] { return g_systemCalls.tcsetattr(fd, when, mode); });
}
int SysWindowSize(int fd, struct winsize* size) noexcept {
  return Retrying([&] { return g_systemCalls.windowSize(fd, size); });
}

int SysClose(int fd) noexcept {
  // Other failures, such as EIO, are reported but not retried either. After an interrupted close
  // errno still holds EINTR although the result is 0.
  if (g_systemCalls.close(fd) != 0 && errno != EINTR) return -1;
  return 0;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  // O_CLOEXEC keeps the descriptor from passing to a program started by exec while the file is
  // being read.
  int fd = SysOpen(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  for (;;) {
    ssize_t n = SysRead(fd, chunk, sizeof chunk);
    // Zero is the end of the file and -1 a failed read; both keep what was appended so far. A file
    // of 5000 bytes arrives as 4096, then 904, then 0.
    if (n <= 0) break;
    out->append(chunk, static_cast<size_t>(n));
  }
  SysClose(fd);
  return true;
}

}  // namespace dovrelt
