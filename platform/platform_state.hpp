// The platform layer's run state: everything in platform/ that a run sets or
// caches and that the next run, or the next test, must not inherit, and the
// objects of the platform that live as long as the process. The part both
// systems share is `PlatformState`; each system's side extends it
// (posix/posix_platform_state.hpp, windows/windows_platform_state.hpp) with
// its own, and holds the one object of it.
//
// Kept out of it: what a signal handler or the crash path reaches, in one
// plain struct per side (signal_path_state.hpp for the shared code,
// posix/posix_signal_path_state.hpp, windows/windows_signal_path_state.hpp),
// and the POSIX system-call table (posix/posix_system_calls.cpp; tests change
// it for one scope and put it back themselves).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace dovrelt {

class FileSystem;

// Drive letters to directories, read once at the first lookup.
struct DriveTableState {
  bool loaded = false;
  std::array<std::optional<std::string>, 26> directories;
};

// Where the per-user store lives, worked out before a signal handler may
// need it (fixed storage: the handler must not allocate).
struct UserStorePlace {
  static constexpr size_t kPathCapacity = 4096;
  bool prepared = false;
  char path[kPathCapacity] = {};  // empty: there is no store
};

struct PlatformState {
  // The run's file system, never null: the platform's own (each system's
  // state sets it there from the start and at its reset) or one a test
  // installed.
  FileSystem* fileSystem = nullptr;
  DriveTableState drives;
  UserStorePlace userStore;
};

// (Inline: every write of the default output mode asks it for the file
// system. The object is each system's; this constant points at it.)
namespace platform_state_detail {
extern PlatformState* const current;
}  // namespace platform_state_detail

inline PlatformState& CurrentPlatformState() noexcept { return *platform_state_detail::current; }

// Back to how a process starts: the platform's own file system, the drive
// table read again at its next lookup and the store's place worked out again
// at its next use (or by `PrepareUserStore`), from the environment as it is
// then.
void ResetPlatformState();

// The part of that reset that belongs to the system's own side, its own file
// system reinstalled among it (defined with that side's state, posix/ or
// windows/).
void ResetSystemPlatformState();

}  // namespace dovrelt
