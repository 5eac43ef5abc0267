// Test helpers' system services on POSIX: mkdtemp, setenv, unsetenv.
#include <sys/mman.h>

#include <cstdlib>
#include <string>

#include "support/test_environment.hpp"

namespace dovrelt::testing_support {

std::filesystem::path MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dovrelt-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void SetEnvironmentValue(const char* name, const char* value) { ::setenv(name, value, 1); }
void UnsetEnvironmentValue(const char* name) { ::unsetenv(name); }

void* MapZeroPages(size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapZeroPages(void* pages, size_t size) { ::munmap(pages, size); }

}  // namespace dovrelt::testing_support
