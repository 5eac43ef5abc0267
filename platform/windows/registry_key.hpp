// Registry key paths as the store's reading functions take them.
#pragma once

#include <windows.h>

#include <string>

#include "platform/user_store.hpp"

namespace dovrelt {

struct RegistryKeyPath {
  HKEY root;
  std::wstring subKey;
};

// "HKEY_LOCAL_MACHINE\a\b" or "HKEY_CURRENT_USER\a\b" (or "a\b", below
// HKEY_CURRENT_USER), UTF-8, as a root key and a wide subkey.
RegistryKeyPath SplitRegistryPath(const std::string& path);

// A REG_SZ value of a key, without its terminating NUL.
StoreRead ReadRegistryText(const RegistryKeyPath& where, const std::wstring& name, std::wstring* text);

}  // namespace dovrelt
