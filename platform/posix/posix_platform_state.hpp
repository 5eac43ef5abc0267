// The platform's state on POSIX systems: the shared part (`PlatformState`)
// and the objects of this system's own side that a run uses and that live
// as long as the process: the file system with its records of open files
// (they go with the channels that close them) and the two file-name
// converters (each opens its iconv descriptor at its first use and keeps
// it). Constant-initialised, as the shared part must be.
//
// Kept out of it, as signal-path state (posix_signal_path_state.hpp): what
// the signal handlers and the crash path reach.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform_state.hpp"
#include "platform/posix/posix_files.hpp"

namespace dovrelt {

// One conversion direction of shift_jis_path.cpp.
class IconvConverter {
 public:
  constexpr IconvConverter(const char* to, const char* from) : to_(to), from_(from) {}
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Every character of the input grows to at most `growth` bytes.
  int Convert(std::string_view in, std::string& out, size_t growth);

 private:
  const char* to_;
  const char* from_;
  bool opened_ = false;
  iconv_t cd_{};
};

struct PosixPlatformState : PlatformState {
  constexpr PosixPlatformState() { fileSystem = &files; }
  PosixFiles files;
  IconvConverter toUtf8{"UTF-8", "CP932"};
  IconvConverter toShiftJis{"CP932", "UTF-8"};
};

PosixPlatformState& CurrentPosixPlatformState() noexcept;

}  // namespace dovrelt
