// Replacing entries of the platform layer's system-call table for one test;
// the real table is back when the override goes out of scope.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix_system_calls.hpp"

namespace dovrelt::testing_support {

class SystemCallOverride {
 public:
  SystemCallOverride() : saved_(PosixSystemCalls()) {}
  ~SystemCallOverride() { PosixSystemCalls() = saved_; }
  SystemCallOverride(const SystemCallOverride&) = delete;
  SystemCallOverride& operator=(const SystemCallOverride&) = delete;

  SystemCalls& calls() { return PosixSystemCalls(); }

 private:
  SystemCalls saved_;
};

// Runs the test in `directory` and returns to the old current directory.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& directory)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~ScopedCurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace dovrelt::testing_support
