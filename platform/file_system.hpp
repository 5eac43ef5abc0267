// The file system as the channels see it.
// The program names files the Windows way (Shift-JIS bytes, "\" or "/"
// between components, an optional drive letter) and opens them with an
// access, a sharing and a creation rule. This interface is everything the
// channel layer asks of the operating system; one backend per platform
// implements it (posix/posix_file_system.cpp, windows/windows_file_system.cpp), and
// tests may install another.
//
// Every backend: each operation returns 0 on success or the operating
// system's error number saved at the moment of the failure (an errno value
// on POSIX, a GetLastError value on Windows; platform/os_error.hpp sorts
// them into kinds), before any later call (a search for a case variant, the
// close of a half-made open) can replace it. The errno names below are the POSIX
// backend's; the Windows backend returns what the system itself says.
// Nothing here raises a runtime error; translating the number is the
// caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform_state.hpp"

namespace dovrelt {

enum class FileAccess : uint8_t { None = 0, Read = 1, Write = 2, ReadWrite = 3 };

// What other open channels on the same file may do while this one is open.
enum class FileSharing : uint8_t { None = 0, Read = 1, Write = 2, ReadWrite = 3 };

enum class FileCreation : uint8_t {
  OpenExisting,      // fail if the file does not exist
  CreateNew,         // fail if it exists
  OpenOrCreate,      // open it, or create it empty
  TruncateOrCreate,  // open it and empty it, or create it empty
};

using FileHandle = int;
inline constexpr FileHandle kNoFileHandle = -1;

// The longest absolute name the program keeps, in Shift-JIS bytes.
inline constexpr size_t kMaxFullPathBytes = 260;

// A name made absolute: the program's own spelling (Shift-JIS, at most
// kMaxFullPathBytes bytes; "/" between components on POSIX, the system's
// full path on Windows), which is what channels keep and compare, and the
// spelling the backend passes to its system calls (UTF-8 on POSIX, the
// UTF-16 units with their NUL on Windows).
struct FullName {
  std::string shiftJis;
  std::string native;
};

class FileSystem {
 public:
  constexpr FileSystem() = default;
  virtual ~FileSystem() = default;

  // Makes `name` absolute: a drive letter through the drive table (ENXIO
  // when the letter has no directory), a leading separator from the root,
  // a leading "~" and separator from the home folder, anything else from the
  // current directory; "." and ".." are resolved
  // without touching the disk. ENAMETOOLONG when the result exceeds
  // kMaxFullPathBytes, EILSEQ when it cannot be converted or holds a NUL
  // byte.
  virtual int FullPath(std::string_view name, FullName& out) = 0;

  // Opens (and, by the creation rule, creates or empties) a file. A second
  // open of a file this process holds open fails with EBUSY when either
  // side's sharing forbids the other's access. A directory gives EISDIR.
  virtual int Open(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
                   FileHandle& handle) = 0;

  // Reads at the handle's file pointer; `done` 0 means the end of the file.
  virtual int Read(FileHandle handle, void* buffer, size_t count, size_t& done) = 0;

  // Writes all `count` bytes at the handle's file pointer. On failure `done`
  // tells how many bytes reached the file before it.
  virtual int Write(FileHandle handle, const void* bytes, size_t count, size_t& done) = 0;

  // Write, for `count` > 0, with its usual case made here, without the
  // virtual call, when the backend gives its write as plain calls
  // (`DirectWrite`): the first call takes every byte. Otherwise the
  // backend's `rest` goes on from the first call's result.
  inline int WriteInOneCall(FileHandle handle, const void* bytes, size_t count, size_t& done);

  virtual int Seek(FileHandle handle, uint64_t position) = 0;
  virtual int Size(FileHandle handle, uint64_t& size) = 0;
  virtual int Close(FileHandle handle) = 0;

  // Whether the file exists and could be opened (a directory could not).
  virtual int Probe(const FullName& name) = 0;
  // EBUSY when this process holds the file open, under any name.
  virtual int Delete(const FullName& name) = 0;

 protected:
  // A backend's write as two plain functions, which together do what its
  // Write does: the first system call (the bytes it took, or a negative
  // value with the failure still in the system's error), and the rest of a
  // write whose first call returned `first` (`done` 0 when it starts).
  // `firstCall` points at where the call is kept and is read at each write,
  // so that a table of calls a test changes is followed.
  struct DirectWrite {
    using FirstCall = ptrdiff_t (*)(FileHandle handle, const void* bytes, size_t count);
    const FirstCall* firstCall = nullptr;
    int (*rest)(FileHandle handle, const void* bytes, size_t count, ptrdiff_t first, size_t& done) = nullptr;
  };
  constexpr explicit FileSystem(DirectWrite direct) : direct_(direct) {}

 private:
  DirectWrite direct_;
};

// The file system of the run: the platform's backend unless a test
// installed another. SetFileSystem(nullptr) reinstalls the platform's
// backend; it returns the previous one.
inline FileSystem& CurrentFileSystem();
FileSystem* SetFileSystem(FileSystem* fileSystem);

// The platform's own backend (each backend provides it).
FileSystem& PlatformFileSystem();

// (Inline: every write of the default output mode asks it.)
inline FileSystem& CurrentFileSystem() { return *CurrentPlatformState().fileSystem; }

inline int FileSystem::WriteInOneCall(FileHandle handle, const void* bytes, size_t count, size_t& done) {
  if (direct_.firstCall == nullptr) return Write(handle, bytes, count, done);
  const ptrdiff_t first = (*direct_.firstCall)(handle, bytes, count);
  if (static_cast<size_t>(first) == count) [[likely]] {
    done = count;
    return 0;
  }
  done = 0;
  return direct_.rest(handle, bytes, count, first, done);
}

}  // namespace dovrelt
