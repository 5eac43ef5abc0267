// Finding an error text through the message library on Windows: the
// runtime's environment key, LoadLibraryW, GetProcAddress, FreeLibrary.
//
// The environment key is Software\Dovrelt\Environment, first under
// HKEY_LOCAL_MACHINE, then under HKEY_CURRENT_USER; its REG_SZ value
// "RuntimeFolder" names the folder (ending with its "\") that holds
// dovrelt-messages.dll. The folder must be absolute (a drive or a UNC
// name): a relative one would make the system search for the library.
#include <windows.h>

#include <string>

#include "platform/message_library.hpp"
#include "platform/windows/registry_key.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {

const char kMessageLibraryFileName[] = "dovrelt-messages.dll";

namespace {

constexpr wchar_t kEnvironmentKey[] = L"Software\\Dovrelt\\Environment";

bool Absolute(const std::wstring& folder) {
  if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) return true;
  return folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\';
}

bool TryLibrary(HKEY root, uint16_t code, char* buffer, size_t size) {
  std::wstring folder;
  if (ReadRegistryText(RegistryKeyPath{root, kEnvironmentKey}, DisplayWide(kRuntimeFolderValue), &folder) !=
      StoreRead::Ok) {
    return false;
  }
  // The limit counts the folder's bytes as the runtime keeps names
  // (Shift-JIS); a folder that has no Shift-JIS form is not usable either.
  std::string bytes;
  if (!CodePageFromWide(folder, kShiftJisCodePage, bytes) || bytes.size() > kRuntimeFolderLimit) return false;
  if (!Absolute(folder)) return false;
  std::wstring file = folder + DisplayWide(kMessageLibraryFileName);
  HMODULE library = LoadLibraryW(file.c_str());
  if (!library) return false;
  bool yielded = false;
  if (FARPROC symbol = GetProcAddress(library, kLookUpRoutineName)) {
    auto* routine = reinterpret_cast<LookUpErrorTextRoutine*>(reinterpret_cast<void*>(symbol));
    buffer[0] = '\0';
    yielded = routine(library, code, buffer, static_cast<int>(size)) != 0;
    buffer[size - 1] = '\0';  // a library that filled the whole buffer
  }
  FreeLibrary(library);
  return yielded;
}

}  // namespace

bool FindErrorText(uint16_t code, char* buffer, size_t size) {
  if (size == 0) return false;
  if (TryLibrary(HKEY_LOCAL_MACHINE, code, buffer, size)) return true;
  if (TryLibrary(HKEY_CURRENT_USER, code, buffer, size)) return true;
  buffer[0] = '\0';
  return false;
}

}  // namespace dovrelt
