// The one seam between the POSIX side of platform/ and the operating system.
//
// Every system call that platform/ makes on POSIX goes through the
// `SystemCalls` table, so that a test can replace one entry (to force
// ENOSPC, EIO, EINTR, a short write or read, or to count calls) and put the
// real one back afterwards. For the calls a signal can interrupt, the rest of
// platform/ calls the `Sys...` helpers below: each goes through the table,
// repeats a call that a signal interrupted (EINTR) -- this is the only place
// that does -- and leaves the failure's errno for the caller to save on the
// next line. The other entries (signals, the process, shared libraries,
// folder listings) are called through the table as they are.
//
// Only POSIX files of platform/ include this header; a Windows build has its
// own seam beside its own backends.
//
// All helpers are async-signal-safe as long as the entries they call are
// (the real ones are): the table is plain data, read without locks.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <string>

namespace dovrelt {

struct SystemCalls {
  // files and folders
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  int (*mkdir)(const char* path, mode_t mode);
  char* (*getcwd)(char* buffer, size_t size);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
  // terminals
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, struct termios* mode);
  int (*tcsetattr)(int fd, int when, const struct termios* mode);
  int (*windowSize)(int fd, struct winsize* size);  // ioctl TIOCGWINSZ
  int (*pselect)(int count, fd_set* readable, fd_set* writable, fd_set* failed, const struct timespec* limit,
                 const sigset_t* mask);
  // signals
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* previous);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* previous);
  int (*sigaltstack)(const stack_t* stack, stack_t* previous);
  int (*raise)(int signal);
  // the process
  pid_t (*getpid)();
  uid_t (*geteuid)();
  int (*clock_gettime)(clockid_t clock, struct timespec* now);
  // shared libraries
  void* (*dlopen)(const char* file, int flags);
  void* (*dlsym)(void* library, const char* name);
  int (*dlclose)(void* library);
};

// The table the POSIX side calls through (tests may change its entries).
SystemCalls& PosixSystemCalls() noexcept;

// The table itself, by name for what must point into it while constant-
// initialised: the file system's direct write keeps where `write` is.
extern constinit SystemCalls g_systemCalls;

// The operating system's own functions, for restoring the table.
SystemCalls RealSystemCalls() noexcept;

// ---- calls repeated when a signal interrupts them ----------------------------
// Each returns what the call returns; on failure errno is the call's.

int SysOpen(const char* path, int flags, mode_t mode = 0) noexcept;
ssize_t SysRead(int fd, void* buffer, size_t count) noexcept;
ssize_t SysWrite(int fd, const void* bytes, size_t count) noexcept;
off_t SysSeek(int fd, off_t offset, int whence) noexcept;
// One write(2) through the table, not repeated: for a caller whose own loop
// repeats it (the file system's writes, one a item in the default output mode).
ssize_t SysWriteOnce(int fd, const void* bytes, size_t count) noexcept;
int SysFileStatus(int fd, struct stat* status) noexcept;
int SysPathStatus(const char* path, struct stat* status) noexcept;
int SysTruncate(int fd, off_t length) noexcept;
int SysSync(int fd) noexcept;
int SysUnlink(const char* path) noexcept;
int SysRename(const char* from, const char* to) noexcept;
int SysMakeFolder(const char* path, mode_t mode) noexcept;
int SysGetMode(int fd, struct termios* mode) noexcept;
int SysSetMode(int fd, int when, const struct termios* mode) noexcept;
int SysWindowSize(int fd, struct winsize* size) noexcept;

// ---- calls never repeated ------------------------------------------------------
// pselect (the console's wait for input) is called through the table as it is:
// there an interruption is the news, a signal the console listens to.
//

// Linux releases the descriptor even when close is interrupted, so a retry
// could close a descriptor opened meanwhile: an interrupted close counts as
// done (returns 0).
int SysClose(int fd) noexcept;

// ---- whole files ----------------------------------------------------------------

// Appends the bytes of the file at `path` to `out`, up to the end or the first
// failed read; false when the file cannot be opened. It allocates, so unlike
// the helpers above it is not for signal handlers.
bool ReadWholeFile(const std::string& path, std::string* out);

}  // namespace dovrelt
