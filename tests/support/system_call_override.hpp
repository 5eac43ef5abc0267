// Replacing entries of the platform layer's system-call table for one test;
// the real table is back when the override goes out of scope.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/posix_system_calls.hpp"
#include "support/scoped_current_directory.hpp"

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

}  // namespace dovrelt::testing_support
