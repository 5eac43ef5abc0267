// The POSIX file system's object: the files this process holds open, by
// device and inode, for the sharing rules. One lives in the platform's
// state (posix_platform_state.hpp); posix_file_system.cpp defines it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/posix/posix_system_calls.hpp"

namespace dovrelt {

struct OpenRecord {
  int fd;
  dev_t device;
  ino_t inode;
  FileAccess access;
  FileSharing sharing;
};

class PosixFiles final : public FileSystem {
 public:
  // Its writes' usual case goes straight to the system-call table's write.
  constexpr PosixFiles() : FileSystem(DirectWrite{&g_systemCalls.write, &WriteTheRest}) {}

  int FullPath(std::string_view name, FullName& out) override;
  int Open(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
           FileHandle& handle) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t& done) override;
  int Write(FileHandle handle, const void* bytes, size_t count, size_t& done) override;
  int Seek(FileHandle handle, uint64_t position) override;
  int Size(FileHandle handle, uint64_t& size) override;
  int Close(FileHandle handle) override;
  int Probe(const FullName& name) override;
  int Delete(const FullName& name) override;
 private:
  int MakeFullPath(std::string_view name, FullName& out);
  int OpenFile(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
               FileHandle& handle);
  // A write after a first call that did not take every byte, `first` its
  // result: repeated on an interrupt and after a short write.
  static int WriteTheRest(FileHandle handle, const void* bytes, size_t count, ptrdiff_t first, size_t& done);
  std::vector<OpenRecord> open_;
};

}  // namespace dovrelt
