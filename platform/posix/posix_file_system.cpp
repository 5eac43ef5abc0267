// The file system on POSIX: Windows-style Shift-JIS names mapped to UTF-8
// paths, CreateFile-like access/sharing/creation rules on open(2), and every
// system call through the `SystemCalls` seam.
#include "platform/posix/posix_file_system.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/posix/drive_table.hpp"
#include "platform/posix/posix_platform_state.hpp"
#include "platform/shift_jis_path.hpp"

namespace dovrelt {
namespace {

SystemCalls& Calls() { return PosixSystemCalls(); }

// ---- names --------------------------------------------------------------------

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits a native absolute path into its components.
void SplitNative(std::string_view path, std::vector<std::string>& components) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string_view part = path.substr(start, i - start);
      if (part == "..") {
        if (!components.empty()) components.pop_back();
      } else if (!part.empty() && part != ".") {
        components.emplace_back(part);
      }
      start = i + 1;
    }
  }
}

int CurrentDirectory(std::string& out) {
  std::vector<char> buffer(PATH_MAX + 1);
  if (Calls().getcwd(buffer.data(), buffer.size()) == nullptr) return errno;
  out = buffer.data();
  return 0;
}

// The name of an entry of `directory` equal to `name` but for ASCII letter
// case; the first such name in byte order.
std::optional<std::string> FindCaseVariant(const std::string& directory, std::string_view name) {
  DIR* dir = Calls().opendir(directory.empty() ? "/" : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (struct dirent* entry = Calls().readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!EqualIgnoringAsciiCase(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  Calls().closedir(dir);
  return best;
}

// Rewrites `path` (absolute, native) to the spelling of an existing entry,
// matching missing components without regard to letter case. Returns 0 when
// the entry exists, else the error of the first component that could not be
// found; `path` then holds what was resolved followed by the rest as given.
int FindExistingSpelling(std::string& path) {
  struct stat status;
  if (SysPathStatus(path.c_str(), &status) == 0) return 0;
  int error = errno;
  if (error != ENOENT) return error;
  std::vector<std::string> components;
  SplitNative(path, components);
  std::string resolved;
  for (size_t i = 0; i < components.size(); ++i) {
    std::string candidate = resolved + "/" + components[i];
    if (SysPathStatus(candidate.c_str(), &status) == 0) {
      resolved = std::move(candidate);
      continue;
    }
    error = errno;
    std::optional<std::string> variant;
    if (error == ENOENT) variant = FindCaseVariant(resolved, components[i]);
    if (!variant) {
      for (size_t k = i; k < components.size(); ++k) resolved += "/" + components[k];
      path = std::move(resolved);
      return error;
    }
    resolved += "/" + *variant;
  }
  path = resolved.empty() ? std::string("/") : std::move(resolved);
  return 0;
}

// ---- the backend ----------------------------------------------------------------

bool Has(FileAccess access, FileAccess bit) {
  return (static_cast<unsigned>(access) & static_cast<unsigned>(bit)) != 0;
}
bool Allows(FileSharing sharing, FileAccess bit) {
  return (static_cast<unsigned>(sharing) & static_cast<unsigned>(bit)) != 0;
}

// Either side's sharing must allow the other side's access.
bool Compatible(const OpenRecord& held, FileAccess access, FileSharing sharing) {
  for (FileAccess bit : {FileAccess::Read, FileAccess::Write}) {
    if (Has(access, bit) && !Allows(held.sharing, bit)) return false;
    if (Has(held.access, bit) && !Allows(sharing, bit)) return false;
  }
  return true;
}

}  // namespace

int PosixFiles::FullPath(std::string_view name, FullName& out) {
  try {
    return MakeFullPath(name, out);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int PosixFiles::Open(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
                     FileHandle& handle) {
  try {
    return OpenFile(name, access, sharing, creation, handle);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int PosixFiles::Read(FileHandle handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  ssize_t n = SysRead(handle, buffer, count);
  if (n < 0) return errno;
  done = static_cast<size_t>(n);
  return 0;
}

static_assert(std::is_same_v<ssize_t, ptrdiff_t>, "the direct write keeps write(2) as it is");

[[gnu::noinline]] int PosixFiles::WriteTheRest(FileHandle handle, const void* bytes, size_t count, ptrdiff_t first,
                                               size_t& done) {
  const char* at = static_cast<const char*>(bytes);
  for (ssize_t n = first;; n = SysWriteOnce(handle, at + done, count - done)) {
    if (n < 0) {
      if (errno != EINTR) return errno;
    } else if (n == 0) {
      return ENOSPC;
    } else {
      done += static_cast<size_t>(n);
      if (done == count) return 0;
    }
  }
}

int PosixFiles::Write(FileHandle handle, const void* bytes, size_t count, size_t& done) {
  done = 0;
  if (count == 0) return 0;
  return WriteInOneCall(handle, bytes, count, done);
}

int PosixFiles::Seek(FileHandle handle, uint64_t position) {
  if (position > static_cast<uint64_t>(LLONG_MAX)) return EINVAL;
  off_t at = SysSeek(handle, static_cast<off_t>(position), SEEK_SET);
  return at < 0 ? errno : 0;
}

int PosixFiles::Size(FileHandle handle, uint64_t& size) {
  struct stat status;
  if (SysFileStatus(handle, &status) != 0) return errno;
  size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  return 0;
}

int PosixFiles::Close(FileHandle handle) {
  for (size_t i = 0; i < open_.size(); ++i) {
    if (open_[i].fd == handle) {
      open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (SysClose(handle) != 0) return errno;
  return 0;
}

int PosixFiles::Probe(const FullName& name) {
  try {
    std::string path = name.native;
    if (int error = FindExistingSpelling(path)) return error;
    struct stat status;
    if (SysPathStatus(path.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int PosixFiles::Delete(const FullName& name) {
  try {
    std::string path = name.native;
    FindExistingSpelling(path);
    // A file held open on some channel cannot go, whatever name (a hard
    // link, a path through a symbolic link) the deletion spells it by.
    struct stat status;
    if (SysPathStatus(path.c_str(), &status) == 0) {
      for (const OpenRecord& held : open_) {
        if (held.device == status.st_dev && held.inode == status.st_ino) return EBUSY;
      }
    }
    if (SysUnlink(path.c_str()) != 0) return errno;
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int PosixFiles::MakeFullPath(std::string_view name, FullName& out) {
  // The system calls would end the name at a NUL byte, so the file opened
  // or deleted would not be the one the channels record.
  if (name.find('\0') != std::string_view::npos) return EILSEQ;
  std::vector<std::string> components;
  size_t floor = 0;  // components ".." may not remove (a drive's own directory)
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':' && IsAsciiLetter(name[0])) {
    std::optional<std::string> directory = DriveDirectory(name[0]);
    if (!directory) return ENXIO;
    if (directory->empty() || (*directory)[0] != '/') {
      std::string current;
      if (int error = CurrentDirectory(current)) return error;
      SplitNative(current, components);
    }
    SplitNative(*directory, components);
    floor = components.size();
    rest = name.substr(2);
  } else if (const char* home = std::getenv("HOME");
             home && *home == '/' && !name.empty() && name[0] == '~' &&
             (name.size() == 1 || IsPathSeparator(name[1]))) {
    // Typed at a prompt, "~/" is the home folder, as it would be in a shell.
    SplitNative(home, components);
    rest = name.substr(1);
  } else if (name.empty() || !IsPathSeparator(name[0])) {
    std::string current;
    if (int error = CurrentDirectory(current)) return error;
    SplitNative(current, components);
  }
  int error = 0;
  std::string converted;
  ForEachPathComponent(rest, [&](std::string_view part) {
    if (error) return;
    if (part == ".") return;
    if (part == "..") {
      if (components.size() > floor) components.pop_back();
      return;
    }
    error = ShiftJisToUtf8(part, converted);
    if (!error) components.push_back(converted);
  });
  if (error) return error;
  std::string native;
  for (const std::string& part : components) native += "/" + part;
  if (native.empty()) native = "/";
  std::string shiftJis;
  if (int failed = Utf8ToShiftJis(native, shiftJis)) return failed;
  if (shiftJis.size() > kMaxFullPathBytes) return ENAMETOOLONG;
  out.native = std::move(native);
  out.shiftJis = std::move(shiftJis);
  return 0;
}

int PosixFiles::OpenFile(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
                         FileHandle& handle) {
  handle = kNoFileHandle;
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::None:
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  std::string path = name.native;
  switch (creation) {
    case FileCreation::OpenExisting: break;
    case FileCreation::CreateNew: flags |= O_CREAT | O_EXCL; break;
    // Emptying waits until the sharing check has passed.
    case FileCreation::OpenOrCreate:
    case FileCreation::TruncateOrCreate: flags |= O_CREAT; break;
  }
  // A creating open must find a case variant before it makes a new file.
  if (creation != FileCreation::OpenExisting) FindExistingSpelling(path);
  // The open's own error is the one reported: the search for a case
  // variant makes calls of its own (a folder that cannot be listed) that
  // would replace errno.
  int fd = SysOpen(path.c_str(), flags, 0666);
  int openError = fd < 0 ? errno : 0;
  if (openError == ENOENT && creation == FileCreation::OpenExisting && FindExistingSpelling(path) == 0) {
    fd = SysOpen(path.c_str(), flags, 0666);
    openError = fd < 0 ? errno : 0;
  }
  if (fd < 0) return openError;
  struct stat status;
  int error = 0;
  if (SysFileStatus(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else {
    for (const OpenRecord& held : open_) {
      if (held.device == status.st_dev && held.inode == status.st_ino && !Compatible(held, access, sharing)) {
        error = EBUSY;
        break;
      }
    }
  }
  if (!error && creation == FileCreation::TruncateOrCreate && S_ISREG(status.st_mode) && status.st_size > 0 &&
      SysTruncate(fd, 0) != 0) {
    error = errno;
  }
  if (!error) {
    try {
      open_.push_back(OpenRecord{fd, status.st_dev, status.st_ino, access, sharing});
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    }
  }
  if (error) {
    SysClose(fd);
    // The exclusive create made this file; it goes again with the open.
    if (creation == FileCreation::CreateNew) SysUnlink(path.c_str());
    return error;
  }
  handle = fd;
  return 0;
}

FileSystem& PosixFileSystem() { return CurrentPosixPlatformState().files; }

FileSystem& PlatformFileSystem() { return PosixFileSystem(); }

}  // namespace dovrelt
