// The few operating-system services the test helpers need, one file per
// platform behind them (posix_test_environment.cpp, windows/).
#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/os_error.hpp"

namespace dovrelt::testing_support {

// A new, empty folder of its own in the temporary folder; aborts the test
// program when none can be made.
std::filesystem::path MakeTemporaryFolder();

void SetEnvironmentValue(const char* name, const char* value);
void UnsetEnvironmentValue(const char* name);

// `size` bytes of read-only zeros that cost no memory until read (nullptr
// when the address space is short), and their release.
void* MapZeroPages(size_t size);
void UnmapZeroPages(void* pages, size_t size);

// One of this platform's error numbers of `kind`, as its file system would
// return it (an errno value on POSIX, a GetLastError value on Windows). A
// device fault is a read fault unless `inWrite`.
int SystemErrorOfKind(OsErrorKind kind, bool inWrite = false);

}  // namespace dovrelt::testing_support
