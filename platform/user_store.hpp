// The runtime's per-user error key: a small text file that stands in for the
// registry key under which an error report leaves its record. (On Windows it
// is the registry key itself: windows/registry_user_store.cpp.)
//
// Where: $DOVRELT_ERROR_RECORD when set, else <config>/error-record, where
// <config> is $XDG_CONFIG_HOME/dovrelt or ~/.config/dovrelt (created when
// missing).
//
// Format (also read back for the settings files of the message library):
//
//   # comment lines and blank lines are ignored
//   NAME  TYPE   VALUE
//   MODL  sz     "Dovrelt.cpp"
//   LINE  dword  284
//   XADDR qword  0x00005566778899aa
//
// NAME is a word without blanks, compared without regard to letter case.
// TYPE is sz (text in double quotes, UTF-8; \" \\ and \xHH escapes), dword
// (32-bit number) or qword (64-bit number); numbers are decimal or 0x-hex.
//
// A write sets the values it is given and keeps every other value of the key,
// as the registry would. The file is replaced as a whole (written beside it,
// flushed, renamed over it), so a crash never leaves half a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrelt {

enum class StoreValueType : uint8_t { Text, Dword, Qword };

struct StoreValue {
  const char* name = "";
  StoreValueType type = StoreValueType::Dword;
  uint64_t number = 0;
  const char* text = "";  // Text: the bytes as they go into the file (UTF-8)
  size_t textLength = 0;
};

constexpr StoreValue TextValue(const char* name, std::string_view text) {
  return StoreValue{name, StoreValueType::Text, 0, text.data(), text.size()};
}
constexpr StoreValue DwordValue(const char* name, uint32_t number) {
  return StoreValue{name, StoreValueType::Dword, number, "", 0};
}
constexpr StoreValue QwordValue(const char* name, uint64_t number) {
  return StoreValue{name, StoreValueType::Qword, number, "", 0};
}

// The most values one write takes.
inline constexpr size_t kStoreWriteLimit = 16;

// Works out (again) where the store lives, from the environment. Start-up
// calls it before the processor-exception handler is installed, so that the
// handler never has to look at the environment. Writes call it on their own
// the first time.
void PrepareUserStore();

// The store's file path, or an empty text when there is none (no HOME).
std::string UserStorePath();

// Sets `values` (at most kStoreWriteLimit) and keeps the key's other values.
// Returns false, with the store unchanged, when it cannot be written (no
// folder, no permission, a full disk): the caller goes on without it.
// Every backend: async-signal-safe once PrepareUserStore has run (the crash
// report writes through it): fixed buffers only, no allocation, no stdio. A write that a signal interrupts is not re-entered:
// the nested call returns false.
bool WriteUserStoreValues(const StoreValue* values, size_t count);

// Writes "APIERR": the operating-system error number of the last failed file
// call, kept under the same key. For the file layer's error translation.
void WriteApiErrorValue(uint32_t osError);

// Reading one value back from a file of this format.
enum class StoreRead { NoFile, NoValue, WrongType, Ok };
StoreRead ReadStoreText(const std::string& path, std::string_view name, std::string* text);
StoreRead ReadStoreNumber(const std::string& path, std::string_view name, uint64_t* number);

}  // namespace dovrelt
