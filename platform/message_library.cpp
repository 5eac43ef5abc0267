// Finding an error text through the message library: settings, dlopen,
// lookup, dlclose.
#include "platform/message_library.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/config_directory.hpp"
#include "platform/user_store.hpp"

namespace dovrelt {
namespace {

// An empty variable counts as unset, so the fallback applies.
std::string SettingsPath(const char* variable, std::string fallback) {
  const char* direct = std::getenv(variable);
  if (direct && direct[0] != '\0') return direct;
  return fallback;
}

std::string MachineSettingsPath() {
  return SettingsPath("DOVRELT_MACHINE_ENVIRONMENT", "/etc/dovrelt/environment");
}

std::string UserSettingsPath() {
  std::string folder = UserConfigDirectory();
  // With no config folder the path stays empty and TryLibrary gives up, instead of reading
  // "/environment" at the root.
  return SettingsPath("DOVRELT_USER_ENVIRONMENT", folder.empty() ? std::string() : folder + "/environment");
}

bool TryLibrary(const std::string& settingsPath, uint16_t code, char* buffer, size_t size) {
  if (settingsPath.empty()) return false;
  std::string folder;
  if (ReadStoreText(settingsPath, kRuntimeFolderValue, &folder) != StoreRead::Ok) return false;
  if (folder.size() > kRuntimeFolderLimit) return false;
  // No separator is added: "/opt/x/" finds the library inside x, while "/opt/x" would give
  // "/opt/xdovrelt-messages.so" on POSIX.
  std::string file = folder + kMessageLibraryFileName;
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  bool yielded = false;
  if (void* symbol = ::dlsym(library, kLookUpRoutineName)) {
    auto* routine = reinterpret_cast<LookUpErrorTextRoutine*>(symbol);
    buffer[0] = '\0';
    yielded = routine(library, code, buffer, static_cast<int>(size)) != 0;
    buffer[size - 1] = '\0';  // a library that filled the whole buffer
  }
  ::dlclose(library);
  // The text was stored in the caller's buffer, so it outlives the unloading.
  return yielded;
}

}  // namespace

bool FindErrorText(uint16_t code, char* buffer, size_t size) {
  // Size 0 must stop here: TryLibrary writes buffer[0], and size - 1 would wrap around.
  if (size == 0) return false;
  if (TryLibrary(MachineSettingsPath(), code, buffer, size)) return true;
  if (TryLibrary(UserSettingsPath(), code, buffer, size)) return true;
  // A routine that returned 0 may still have written to the buffer, so a failure leaves an empty
  // text.
  buffer[0] = '\0';
  return false;
}

}  // namespace dovrelt
