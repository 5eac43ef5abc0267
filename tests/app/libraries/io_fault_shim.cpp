// A preloaded library for the I/O fault test: it counts the program's
// operating-system calls on the files of one folder and on the console's
// descriptors, and makes call number k fail.
//
//   DOVRELT_FAULT_ROOT  the folder whose files count (a path prefix)
//   DOVRELT_FAULT_MODE  count | once | from | nospc
//   DOVRELT_FAULT_AT    k (1-based): once fails call k with EIO; from fails
//                       every call on a file from k on with EIO (the
//                       console keeps working, to show the report); nospc
//                       fails every write to a file from the k-th such
//                       write on with ENOSPC (a disk that has become full)
//   DOVRELT_FAULT_LOG   written at exit: "calls C writes W" on the first
//                       line, then one line per failed call: its name, and
//                       "console" when it was on standard input or output
//
// Paths are matched as given to the call; the program always passes absolute
// ones. A failed close still closes the descriptor, as on Linux.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Mode { Off, Count, Once, From, NoSpace };

struct State {
  bool ready = false;
  Mode mode = Mode::Off;
  const char* root = nullptr;
  size_t rootLength = 0;
  long at = 0;
  long calls = 0;
  long writes = 0;
  bool tracked[4096] = {};
  char log[8192] = {};
  size_t logLength = 0;
};

State g;

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void SetUp() {
  if (g.ready) return;
  g.ready = true;
  const char* root = std::getenv("DOVRELT_FAULT_ROOT");
  const char* mode = std::getenv("DOVRELT_FAULT_MODE");
  const char* at = std::getenv("DOVRELT_FAULT_AT");
  if (!root || !mode) return;
  g.root = root;
  g.rootLength = std::strlen(root);
  g.at = at ? std::atol(at) : 0;
  if (std::strcmp(mode, "count") == 0) g.mode = Mode::Count;
  if (std::strcmp(mode, "once") == 0) g.mode = Mode::Once;
  if (std::strcmp(mode, "from") == 0) g.mode = Mode::From;
  if (std::strcmp(mode, "nospc") == 0) g.mode = Mode::NoSpace;
}

bool Counted(const char* path) {
  SetUp();
  return g.mode != Mode::Off && path && std::strncmp(path, g.root, g.rootLength) == 0;
}

bool Console(int fd) { return fd == 0 || fd == 1; }

bool Counted(int fd) {
  SetUp();
  return g.mode != Mode::Off && fd >= 0 && (Console(fd) || (fd < 4096 && g.tracked[fd]));
}

void Note(const char* name, bool console) {
  int n = std::snprintf(g.log + g.logLength, sizeof g.log - g.logLength, "%s%s\n", name, console ? " console" : "");
  if (n > 0 && g.logLength + static_cast<size_t>(n) < sizeof g.log) g.logLength += static_cast<size_t>(n);
}

// Counts one call; true (with errno set) when it is to fail.
bool Fails(const char* name, bool fileWrite, bool console) {
  ++g.calls;
  if (fileWrite) ++g.writes;
  bool fail = false;
  int error = EIO;
  switch (g.mode) {
    case Mode::Once: fail = g.calls == g.at; break;
    case Mode::From: fail = !console && g.calls >= g.at; break;
    case Mode::NoSpace:
      fail = fileWrite && g.writes >= g.at;
      error = ENOSPC;
      break;
    default: break;
  }
  if (fail) {
    Note(name, console);
    errno = error;
  }
  return fail;
}

void Track(int fd, bool on) {
  if (fd >= 0 && fd < 4096) g.tracked[fd] = on;
}

__attribute__((destructor)) void WriteLog() {
  const char* path = std::getenv("DOVRELT_FAULT_LOG");
  if (!path || g.mode == Mode::Off) return;
  int fd = Next<int (*)(const char*, int, ...)>("open")(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char head[64];
  int n = std::snprintf(head, sizeof head, "calls %ld writes %ld\n", g.calls, g.writes);
  auto write = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (write(fd, head, static_cast<size_t>(n)) < 0 || write(fd, g.log, g.logLength) < 0) {
    // nothing more to do at exit
  }
  Next<int (*)(int)>("close")(fd);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  bool counted = Counted(path);
  if (counted && Fails("open", false, false)) return -1;
  int fd = Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  if (counted) Track(fd, true);
  return fd;
}

int close(int fd) {
  bool counted = Counted(fd) && !Console(fd);
  if (counted) Track(fd, false);
  int result = Next<int (*)(int)>("close")(fd);
  if (counted && Fails("close", false, false)) return -1;
  return result;
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (Counted(fd) && fd != 1 && Fails("read", false, Console(fd))) return -1;
  return Next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (Counted(fd) && fd != 0 && Fails("write", !Console(fd), Console(fd))) return -1;
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, count);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (Counted(fd) && !Console(fd) && Fails("lseek", false, false)) return -1;
  return Next<off_t (*)(int, off_t, int)>("lseek")(fd, offset, whence);
}

int fstat(int fd, struct stat* status) {
  if (Counted(fd) && !Console(fd) && Fails("fstat", false, false)) return -1;
  return Next<int (*)(int, struct stat*)>("fstat")(fd, status);
}

int ftruncate(int fd, off_t length) {
  if (Counted(fd) && !Console(fd) && Fails("ftruncate", false, false)) return -1;
  return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int fsync(int fd) {
  if (Counted(fd) && !Console(fd) && Fails("fsync", false, false)) return -1;
  return Next<int (*)(int)>("fsync")(fd);
}

int stat(const char* path, struct stat* status) {
  if (Counted(path) && Fails("stat", false, false)) return -1;
  return Next<int (*)(const char*, struct stat*)>("stat")(path, status);
}

int unlink(const char* path) {
  if (Counted(path) && Fails("unlink", false, false)) return -1;
  return Next<int (*)(const char*)>("unlink")(path);
}

int rename(const char* from, const char* to) {
  if (Counted(to) && Fails("rename", false, false)) return -1;
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int mkdir(const char* path, mode_t mode) {
  if (Counted(path) && Fails("mkdir", false, false)) return -1;
  return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

DIR* opendir(const char* path) {
  if (Counted(path) && Fails("opendir", false, false)) return nullptr;
  return Next<DIR* (*)(const char*)>("opendir")(path);
}

char* getcwd(char* buffer, size_t size) {
  SetUp();
  if (g.mode != Mode::Off && Fails("getcwd", false, false)) return nullptr;
  return Next<char* (*)(char*, size_t)>("getcwd")(buffer, size);
}

}  // extern "C"
