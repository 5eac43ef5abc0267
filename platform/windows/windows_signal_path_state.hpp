// Signal-path state of the Windows side: what the exception filter, the
// console's control handler and the crash path reach, in one plain,
// constant-initialised struct (no constructor runs, nothing allocates):
// the handlers' installed flags and the filter they replaced, the console's
// code pages that the terminal restore puts back, the console window's
// handle (the fatal report's box is owned by it) and the registry store's
// crash-path buffers. It belongs to the process, not to a run, so it stays
// out of the platform's state and its reset (windows_platform_state.hpp).
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/platform_state.hpp"

namespace dovrelt {

// A write's UTF-16 texts, in fixed storage: the processor-exception report
// writes from the exception filter, where nothing may be allocated
// (registry_user_store.cpp).
struct WideScratch {
  static constexpr size_t kNameCapacity = 64;
  static constexpr size_t kTextCapacity = 4096;
  wchar_t key[UserStorePlace::kPathCapacity];
  wchar_t name[kNameCapacity];
  wchar_t text[kTextCapacity];
};

struct WindowsSignalPathState {
  bool consoleSignalsInstalled = false;  // windows_console_signals.cpp

  // windows_fatal_exception.cpp
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  bool fatalInstalled = false;

  // windows_console_backend.cpp: 0 while not changed.
  UINT savedInputPage = 0;
  UINT savedOutputPage = 0;

  HWND consoleWindow = nullptr;  // win32_window_backend.cpp

  // registry_user_store.cpp: only one write at a time uses the texts (busy).
  WideScratch storeWide;
  volatile LONG storeBusy = 0;
};

// Signal-path state (see above).
inline constinit WindowsSignalPathState g_windowsSignalPath{};

}  // namespace dovrelt
