// Test helpers' system services on Windows: a folder with a name of its own
// under the temporary folder, and _putenv_s for the C runtime's environment
// and SetEnvironmentVariable for the environment.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "support/test_environment.hpp"

namespace dovrelt::testing_support {

std::filesystem::path MakeTemporaryFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path candidate =
        base / ("dovrelt-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  std::abort();
}

// Both the C runtime's copy (getenv) and the process's own block (what a
// child process inherits).
void SetEnvironmentValue(const char* name, const char* value) {
  _putenv_s(name, value);
  SetEnvironmentVariableA(name, value);
}

void UnsetEnvironmentValue(const char* name) {
  _putenv_s(name, "");
  SetEnvironmentVariableA(name, nullptr);
}

void* MapZeroPages(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY); }

void UnmapZeroPages(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace dovrelt::testing_support
