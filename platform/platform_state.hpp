// The platform layer's run state: everything in platform/ that a run sets or
// caches and that the next run, or the next test, must not inherit.
//
// Kept out of it, because it belongs to the process and to the objects the
// operating system holds for it: whether the console's terminal is taken
// and its saved mode, installed signal handlers, the records of files open
// on channels (the channels close those), and the system-call table (tests
// change it for one scope and put it back themselves).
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
  FileSystem* fileSystem = nullptr;  // a test's file system; nullptr: the platform's own
  DriveTableState drives;
  UserStorePlace userStore;
};

PlatformState& CurrentPlatformState() noexcept;

// Back to how a process starts: the platform's own file system, the drive
// table read again at its next lookup and the store's place worked out again
// at its next use (or by `PrepareUserStore`), from the environment as it is
// then.
void ResetPlatformState();

}  // namespace dovrelt
