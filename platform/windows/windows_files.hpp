// The Windows file system's object (it holds nothing: the system keeps the
// files) and the table of file calls it goes through. One of each lives in
// the platform's state (windows_platform_state.hpp); windows_file_system.cpp
// defines the object's functions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_system.hpp"

namespace dovrelt {

struct WindowsFileCalls {
  decltype(&::GetFullPathNameW) getFullPathName;
  decltype(&::CreateFileW) createFile;
  decltype(&::ReadFile) readFile;
  decltype(&::WriteFile) writeFile;
  decltype(&::SetFilePointerEx) setFilePointer;
  decltype(&::GetFileSizeEx) getFileSize;
  decltype(&::CloseHandle) closeHandle;
  decltype(&::DeleteFileW) deleteFile;
};

class WindowsBackend final : public FileSystem {
 public:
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
};

}  // namespace dovrelt
