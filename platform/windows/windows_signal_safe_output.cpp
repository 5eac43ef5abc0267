// Output a crash report may make on Windows: WriteFile on the descriptor's
// own handle, no C runtime buffering.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/signal_safe_output.hpp"

namespace dovrelt {

bool WriteAll(int fd, const void* bytes, size_t count) noexcept {
  const int savedErrno = errno;
  const DWORD savedError = GetLastError();
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const char* at = static_cast<const char*>(bytes);
  bool ok = handle != INVALID_HANDLE_VALUE;
  while (ok && count > 0) {
    DWORD put = 0;
    DWORD ask = count < 0x40000000u ? static_cast<DWORD>(count) : 0x40000000u;
    if (!WriteFile(handle, at, ask, &put, nullptr) || put == 0) {
      ok = false;
      break;
    }
    at += put;
    count -= put;
  }
  SetLastError(savedError);
  errno = savedErrno;
  return ok;
}

}  // namespace dovrelt
