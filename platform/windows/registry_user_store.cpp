// The runtime's per-user error key on Windows: a key of the registry,
// HKEY_CURRENT_USER\Software\Dovrelt\ErrorRecord, whose values the error
// report and the processor-exception report set (REG_SZ text, REG_DWORD and
// REG_QWORD numbers).
//
// $DOVRELT_ERROR_RECORD, when set, names another key below
// HKEY_CURRENT_USER instead (tests use it to keep their records apart).
// Texts arrive as UTF-8 and are stored as UTF-16. The reading functions take
// a key path, "HKEY_CURRENT_USER\..." or "HKEY_LOCAL_MACHINE\..." (a path
// without either prefix is below HKEY_CURRENT_USER).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform_state.hpp"
#include "platform/user_store.hpp"
#include "platform/windows/registry_key.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_signal_path_state.hpp"

namespace dovrelt {
namespace {

constexpr char kDefaultKey[] = "Software\\Dovrelt\\ErrorRecord";
constexpr char kCurrentUserPrefix[] = "HKEY_CURRENT_USER\\";

// The key's place is the platform state's store place: the path as
// UserStorePath gives it, "HKEY_CURRENT_USER\\" and the key below it.
UserStorePlace& Place() { return CurrentPlatformState().userStore; }

// A write's UTF-16 texts, in fixed storage: the processor-exception report
// writes from the exception filter, where nothing may be allocated. Only one
// write at a time uses them (g_busy). Signal-path state
// (windows_signal_path_state.hpp).
constexpr size_t kWideNameCapacity = WideScratch::kNameCapacity;
constexpr size_t kWideTextCapacity = WideScratch::kTextCapacity;
WideScratch& g_wide = g_windowsSignalPath.storeWide;
volatile LONG& g_busy = g_windowsSignalPath.storeBusy;

// `utf8` as UTF-16 with its NUL in `out`, empty when it does not fit (a
// UTF-8 text never takes more units than it has bytes); the number of units
// without the NUL.
size_t ToWide(const char* utf8, size_t length, wchar_t* out, size_t capacity) {
  int units = length == 0 ? 0
                          : MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), out,
                                                static_cast<int>(capacity - 1));
  if (units <= 0) units = 0;
  out[units] = L'\0';
  return static_cast<size_t>(units);
}

}  // namespace

RegistryKeyPath SplitRegistryPath(const std::string& path) {
  constexpr std::string_view machine = "HKEY_LOCAL_MACHINE\\";
  constexpr std::string_view user = kCurrentUserPrefix;
  std::string_view rest = path;
  RegistryKeyPath out{HKEY_CURRENT_USER, {}};
  if (rest.substr(0, machine.size()) == machine) {
    out.root = HKEY_LOCAL_MACHINE;
    rest.remove_prefix(machine.size());
  } else if (rest.substr(0, user.size()) == user) {
    rest.remove_prefix(user.size());
  }
  out.subKey = DisplayWide(rest);
  return out;
}

void PrepareUserStore() {
  UserStorePlace& place = Place();
  place.prepared = true;
  const char* direct = std::getenv("DOVRELT_ERROR_RECORD");
  std::string path = std::string(kCurrentUserPrefix) + (direct && direct[0] != '\0' ? direct : kDefaultKey);
  if (path.size() >= UserStorePlace::kPathCapacity) path.resize(UserStorePlace::kPathCapacity - 1);
  std::memcpy(place.path, path.c_str(), path.size() + 1);
}

std::string UserStorePath() {
  if (!Place().prepared) PrepareUserStore();
  return Place().path;
}

bool WriteUserStoreValues(const StoreValue* values, size_t count) {
  if (!Place().prepared) PrepareUserStore();
  if (count > kStoreWriteLimit || InterlockedExchange(&g_busy, 1) != 0) return false;
  const DWORD savedError = GetLastError();
  const char* below = Place().path + (sizeof kCurrentUserPrefix - 1);
  ToWide(below, std::strlen(below), g_wide.key, UserStorePlace::kPathCapacity);
  HKEY key = nullptr;
  bool ok = RegCreateKeyExW(HKEY_CURRENT_USER, g_wide.key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS;
  for (size_t i = 0; ok && i < count; ++i) {
    const StoreValue& v = values[i];
    ToWide(v.name, std::strlen(v.name), g_wide.name, kWideNameCapacity);
    const wchar_t* name = g_wide.name;
    LSTATUS status;
    switch (v.type) {
      case StoreValueType::Text: {
        const size_t units = ToWide(v.text, v.textLength, g_wide.text, kWideTextCapacity);
        status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(g_wide.text),
                                static_cast<DWORD>((units + 1) * sizeof(wchar_t)));
        break;
      }
      case StoreValueType::Dword: {
        DWORD number = static_cast<DWORD>(v.number);
        status = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        break;
      }
      case StoreValueType::Qword:
      default: {
        ULONGLONG number = v.number;
        status = RegSetValueExW(key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        break;
      }
    }
    ok = status == ERROR_SUCCESS;
  }
  if (key) RegCloseKey(key);
  SetLastError(savedError);
  InterlockedExchange(&g_busy, 0);
  return ok;
}

StoreRead ReadStoreText(const std::string& path, std::string_view name, std::string* text) {
  std::wstring wide;
  StoreRead result = ReadRegistryText(SplitRegistryPath(path), DisplayWide(name), &wide);
  if (result == StoreRead::Ok) *text = Utf8FromWide(wide);
  return result;
}

StoreRead ReadStoreNumber(const std::string& path, std::string_view name, uint64_t* number) {
  RegistryKeyPath where = SplitRegistryPath(path);
  HKEY key = nullptr;
  if (RegOpenKeyExW(where.root, where.subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return StoreRead::NoFile;
  }
  std::wstring wideName = DisplayWide(name);
  DWORD type = 0;
  ULONGLONG value = 0;
  DWORD size = sizeof value;
  LSTATUS status = RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return StoreRead::NoValue;
  if (status != ERROR_SUCCESS) return StoreRead::WrongType;
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    *number = static_cast<uint32_t>(value);
    return StoreRead::Ok;
  }
  if (type == REG_QWORD && size == sizeof(ULONGLONG)) {
    *number = value;
    return StoreRead::Ok;
  }
  return StoreRead::WrongType;
}

StoreRead ReadRegistryText(const RegistryKeyPath& where, const std::wstring& name, std::wstring* text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(where.root, where.subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return StoreRead::NoFile;
  }
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  StoreRead result = StoreRead::Ok;
  if (status == ERROR_FILE_NOT_FOUND) {
    result = StoreRead::NoValue;
  } else if (status != ERROR_SUCCESS || type != REG_SZ) {
    result = StoreRead::WrongType;
  } else {
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    DWORD room = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &room) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
      result = StoreRead::WrongType;
    } else {
      // The stored text may or may not end with its NUL.
      value.resize(room / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      *text = std::move(value);
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace dovrelt
