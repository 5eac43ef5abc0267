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

#include "platform/user_store.hpp"
#include "platform/windows/registry_key.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {
namespace {

constexpr char kDefaultKey[] = "Software\\Dovrelt\\ErrorRecord";
constexpr char kCurrentUserPrefix[] = "HKEY_CURRENT_USER\\";

bool g_prepared = false;
std::wstring g_key;     // below HKEY_CURRENT_USER
std::string g_keyPath;  // as UserStorePath gives it
volatile LONG g_busy = 0;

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
  g_prepared = true;
  const char* direct = std::getenv("DOVRELT_ERROR_RECORD");
  std::string key = direct && direct[0] != '\0' ? std::string(direct) : std::string(kDefaultKey);
  g_keyPath = kCurrentUserPrefix + key;
  g_key = DisplayWide(key);
}

std::string UserStorePath() {
  if (!g_prepared) PrepareUserStore();
  return g_keyPath;
}

bool WriteUserStoreValues(const StoreValue* values, size_t count) {
  if (!g_prepared) PrepareUserStore();
  if (count > kStoreWriteLimit || InterlockedExchange(&g_busy, 1) != 0) return false;
  const DWORD savedError = GetLastError();
  HKEY key = nullptr;
  bool ok = RegCreateKeyExW(HKEY_CURRENT_USER, g_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS;
  for (size_t i = 0; ok && i < count; ++i) {
    const StoreValue& v = values[i];
    std::wstring name = DisplayWide(v.name);
    LSTATUS status;
    switch (v.type) {
      case StoreValueType::Text: {
        std::wstring text = DisplayWide(std::string_view(v.text, v.textLength));
        status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        break;
      }
      case StoreValueType::Dword: {
        DWORD number = static_cast<DWORD>(v.number);
        status = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        break;
      }
      case StoreValueType::Qword:
      default: {
        ULONGLONG number = v.number;
        status = RegSetValueExW(key, name.c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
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

void WriteApiErrorValue(uint32_t osError) {
  StoreValue value = DwordValue("APIERR", osError);
  WriteUserStoreValues(&value, 1);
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
