// The platform's state on Windows: the shared part (`PlatformState`) and
// this system's own: the file system object, the table of file calls that
// it goes through (tests replace entries of it; the platform's reset
// empties it, and its next use fills it again) and the error box's caption,
// kept for its Help callback, which the system calls with no context.
// Constant-initialised, as the shared part must be.
//
// Kept out of it, as signal-path state: the registry store's crash-path
// buffers, the handlers' installed flags and previous filter, the console's
// saved code pages (put back by the terminal restore of the crash path) and
// the console window's handle (the fatal report's box is owned by it).
#pragma once

#include <string>

#include "platform/platform_state.hpp"
#include "platform/windows/windows_files.hpp"

namespace dovrelt {

struct WindowsPlatformState : PlatformState {
  constexpr WindowsPlatformState() { fileSystem = &files; }
  WindowsBackend files;
  WindowsFileCalls fileCalls{};  // empty until its first use
  std::wstring errorBoxCaption;  // win32_message_box.cpp
};

WindowsPlatformState& CurrentWindowsPlatformState() noexcept;

}  // namespace dovrelt
