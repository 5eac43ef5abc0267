// The POSIX backend of the file system, and the one seam under it.
// Every system call the backend makes goes through the `SystemCalls` table,
// so that a test can replace one entry (to force ENOSPC, EINTR, a short
// write or read, or to count calls) and put the real one back afterwards.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/file_system.hpp"

namespace dovrelt {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*unlink)(const char* path);
  char* (*getcwd)(char* buffer, size_t size);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
};

// The table the backend calls through (tests may change its entries).
SystemCalls& PosixSystemCalls();

// The operating system's own functions, for restoring the table.
SystemCalls RealSystemCalls();

// The backend. Beyond the interface's contract:
// - EINTR is retried in one place for every call but close (Linux releases
//   the descriptor even when close is interrupted, so a retry could close a
//   descriptor opened meanwhile);
// - a write that stores fewer bytes than asked is continued with the rest;
//   the failure that stops it is reported, a write that stores nothing
//   without an error gives ENOSPC;
// - a component of a name that does not exist as spelt is looked for again
//   without regard to ASCII letter case, as Windows names are case-blind; an
//   exact spelling always wins, and among several case variants the one
//   first in byte order is taken;
// - sharing is enforced among the files this process holds open (by device
//   and inode), and a file held open cannot be deleted; other processes are
//   not asked.
FileSystem& PosixFileSystem();

}  // namespace dovrelt
