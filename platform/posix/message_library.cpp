// Finding an error text through the message library: settings, dlopen,
// lookup, dlclose.
#include "platform/message_library.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "build_info.hpp"
#include "platform/posix/config_directory.hpp"
#include "platform/posix/posix_system_calls.hpp"
#include "platform/user_store.hpp"

namespace dovrelt {

const char kMessageLibraryFileName[] = "dovrelt-messages.so";

namespace {

std::string SettingsPath(const char* variable, std::string fallback) {
  const char* direct = std::getenv(variable);
  if (direct && direct[0] != '\0') return direct;
  return fallback;
}

std::string MachineSettingsPath() {
  return SettingsPath("DOVRELT_MACHINE_ENVIRONMENT", kMachineEnvironmentPath);
}

std::string UserSettingsPath() {
  std::string folder = UserConfigDirectory();
  return SettingsPath("DOVRELT_USER_ENVIRONMENT", folder.empty() ? std::string() : folder + "/environment");
}

// The library runs with the user's rights, so only one that nobody else can
// have put there or changed is loaded: an absolute folder, and the folder and
// the file each owned by the user or by root and writable by nobody else.
bool OwnedAndNotSharedForWriting(const std::string& path, bool directory) {
  struct stat info;
  if (SysPathStatus(path.c_str(), &info) != 0) return false;
  if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  if (info.st_uid != 0 && info.st_uid != PosixSystemCalls().geteuid()) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool TrustedLibrary(const std::string& folder, const std::string& file) {
  return !folder.empty() && folder.front() == '/' && OwnedAndNotSharedForWriting(folder, true) &&
         OwnedAndNotSharedForWriting(file, false);
}

bool TryLibrary(const std::string& settingsPath, uint16_t code, char* buffer, size_t size) {
  if (settingsPath.empty()) return false;
  std::string folder;
  if (ReadStoreText(settingsPath, kRuntimeFolderValue, &folder) != StoreRead::Ok) return false;
  if (folder.size() > kRuntimeFolderLimit) return false;
  std::string file = folder + kMessageLibraryFileName;
  if (!TrustedLibrary(folder, file)) return false;
  void* library = PosixSystemCalls().dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  bool yielded = false;
  if (void* symbol = PosixSystemCalls().dlsym(library, kLookUpRoutineName)) {
    auto* routine = reinterpret_cast<LookUpErrorTextRoutine*>(symbol);
    buffer[0] = '\0';
    yielded = routine(library, code, buffer, static_cast<int>(size)) != 0;
    buffer[size - 1] = '\0';  // a library that filled the whole buffer
  }
  PosixSystemCalls().dlclose(library);
  return yielded;
}

}  // namespace

bool FindErrorText(uint16_t code, char* buffer, size_t size) {
  if (size == 0) return false;
  if (TryLibrary(MachineSettingsPath(), code, buffer, size)) return true;
  if (TryLibrary(UserSettingsPath(), code, buffer, size)) return true;
  buffer[0] = '\0';
  return false;
}

}  // namespace dovrelt
