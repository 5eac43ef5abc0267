// The Windows backend of the file system: CreateFileW with the channel's
// access, sharing and creation rule, so that the sharing codes hold between
// processes as the system itself enforces them.
//
// Names arrive as Shift-JIS and are converted to UTF-16 with code page 932;
// drive letters are the machine's own drives. Every failure returns
// GetLastError as it was right after the failing call.
//
// Handles: a kernel handle fits in 32 bits on 64-bit Windows (the system
// guarantees it so that 32-bit and 64-bit processes can share them), so the
// backend's int handle is the HANDLE itself, sign-extended back
// (HandleToLong / LongToHandle).
#include "platform/windows/windows_file_system.hpp"

#include <new>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_platform_state.hpp"

namespace dovrelt {
namespace {

HANDLE ToHandle(FileHandle handle) { return LongToHandle(handle); }
FileHandle FromHandle(HANDLE handle) { return HandleToLong(handle); }

const wchar_t* NativeName(const FullName& name) { return reinterpret_cast<const wchar_t*>(name.native.c_str()); }

int LastError() {
  DWORD error = GetLastError();
  return error == 0 ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(error);
}

DWORD AccessFor(FileAccess access) {
  switch (access) {
    case FileAccess::Read:
      return GENERIC_READ;
    case FileAccess::Write:
      return GENERIC_WRITE;
    case FileAccess::ReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case FileAccess::None:
      break;
  }
  return 0;
}

DWORD SharingFor(FileSharing sharing) {
  switch (sharing) {
    case FileSharing::Read:
      return FILE_SHARE_READ;
    case FileSharing::Write:
      return FILE_SHARE_WRITE;
    case FileSharing::ReadWrite:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case FileSharing::None:
      break;
  }
  return 0;
}

DWORD CreationFor(FileCreation creation) {
  switch (creation) {
    case FileCreation::OpenExisting:
      return OPEN_EXISTING;
    case FileCreation::CreateNew:
      return CREATE_NEW;
    case FileCreation::OpenOrCreate:
      return OPEN_ALWAYS;
    case FileCreation::TruncateOrCreate:
      return CREATE_ALWAYS;
  }
  return OPEN_EXISTING;
}

WindowsFileCalls& Calls() { return CurrentWindowsFileCalls(); }

// The most one ReadFile or WriteFile call is given.
constexpr size_t kLargestTransfer = 0x40000000;

}  // namespace

int WindowsBackend::FullPath(std::string_view name, FullName& out) {
  try {
    if (name.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
    std::wstring wide;
    if (!WideFromCodePage(name, kShiftJisCodePage, wide)) return ERROR_INVALID_NAME;
    wchar_t full[MAX_PATH * 2];
    DWORD n = Calls().getFullPathName(wide.c_str(), static_cast<DWORD>(sizeof full / sizeof full[0]), full, nullptr);
    if (n == 0) return LastError();
    if (n >= sizeof full / sizeof full[0]) return ERROR_INVALID_NAME;  // longer than any name we keep
    std::wstring_view absolute(full, n);
    std::string shiftJis;
    if (!CodePageFromWide(absolute, kShiftJisCodePage, shiftJis)) return ERROR_INVALID_NAME;
    if (shiftJis.size() > kMaxFullPathBytes) return ERROR_INVALID_NAME;
    out.shiftJis = std::move(shiftJis);
    // The UTF-16 name, NUL included, in the bytes of the native string.
    out.native.assign(reinterpret_cast<const char*>(full), (n + 1) * sizeof(wchar_t));
    out.native.pop_back();  // c_str() adds the last byte of the wide NUL
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int WindowsBackend::Open(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
                         FileHandle& handle) {
  HANDLE h = Calls().createFile(NativeName(name), AccessFor(access), SharingFor(sharing), nullptr,
                                CreationFor(creation), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  handle = FromHandle(h);
  return 0;
}

int WindowsBackend::Read(FileHandle handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  DWORD got = 0;
  DWORD ask = static_cast<DWORD>(count < kLargestTransfer ? count : kLargestTransfer);
  if (!Calls().readFile(ToHandle(handle), buffer, ask, &got, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    return error == 0 ? static_cast<int>(ERROR_READ_FAULT) : static_cast<int>(error);
  }
  done = got;
  return 0;
}

int WindowsBackend::Write(FileHandle handle, const void* bytes, size_t count, size_t& done) {
  done = 0;
  const char* at = static_cast<const char*>(bytes);
  while (done < count) {
    size_t left = count - done;
    DWORD put = 0;
    if (!Calls().writeFile(ToHandle(handle), at + done,
                           static_cast<DWORD>(left < kLargestTransfer ? left : kLargestTransfer), &put, nullptr)) {
      return LastError();
    }
    if (put == 0) return ERROR_DISK_FULL;
    done += put;
  }
  return 0;
}

int WindowsBackend::Seek(FileHandle handle, uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!Calls().setFilePointer(ToHandle(handle), to, nullptr, FILE_BEGIN)) return LastError();
  return 0;
}

int WindowsBackend::Size(FileHandle handle, uint64_t& size) {
  LARGE_INTEGER length;
  if (!Calls().getFileSize(ToHandle(handle), &length)) return LastError();
  size = static_cast<uint64_t>(length.QuadPart);
  return 0;
}

int WindowsBackend::Close(FileHandle handle) {
  if (!Calls().closeHandle(ToHandle(handle))) return LastError();
  return 0;
}

// No access rights, sharing read and write, the file must exist; the
// probe handle is closed at once. A directory cannot be opened this way.
int WindowsBackend::Probe(const FullName& name) {
  HANDLE h = Calls().createFile(NativeName(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  Calls().closeHandle(h);
  return 0;
}

// A file open in this or another process without delete sharing (every
// channel opens so) is refused by the system with a sharing violation.
int WindowsBackend::Delete(const FullName& name) {
  if (!Calls().deleteFile(NativeName(name))) return LastError();
  return 0;
}

WindowsFileCalls RealWindowsFileCalls() {
  return WindowsFileCalls{&::GetFullPathNameW, &::CreateFileW,   &::ReadFile,    &::WriteFile,
                          &::SetFilePointerEx, &::GetFileSizeEx, &::CloseHandle, &::DeleteFileW};
}

// The table is filled at its first use: the addresses of the system's
// functions are known only once the program is loaded. The platform's reset
// empties it, so a test's replacement goes with the test.
WindowsFileCalls& CurrentWindowsFileCalls() {
  WindowsFileCalls& calls = CurrentWindowsPlatformState().fileCalls;
  if (calls.createFile == nullptr) calls = RealWindowsFileCalls();
  return calls;
}

FileSystem& WindowsFileSystem() { return CurrentWindowsPlatformState().files; }

FileSystem& PlatformFileSystem() { return WindowsFileSystem(); }

}  // namespace dovrelt
