// Where the Windows test programs find the other programs of the build: the
// folder of the running executable (the build's own path is a Linux path,
// which the programs under Wine do not see as such).
#pragma once

#include <windows.h>

#include <filesystem>

namespace dovrelt::testing_support {

inline std::filesystem::path BuildFolder() {
  wchar_t path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
  return std::filesystem::path(std::wstring(path, n)).parent_path();
}

}  // namespace dovrelt::testing_support
