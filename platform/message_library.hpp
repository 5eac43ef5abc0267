// The message library: an optional shared library, installed with the
// runtime, that supplies the text of an error code for the error report.
// What follows is the POSIX form. On Windows (see
// windows/windows_message_library.cpp) the settings are the registry key
// Software\Dovrelt\Environment, machine-wide then per user, and the library
// is dovrelt-messages.dll, loaded with LoadLibraryW.
//
// Where it is found: the runtime's environment settings, first machine-wide
// ($DOVRELT_MACHINE_ENVIRONMENT, else the installed
// <sysconfdir>/dovrelt/environment), then per user
// ($DOVRELT_USER_ENVIRONMENT, else <config>/environment, <config> being
// $XDG_CONFIG_HOME/dovrelt or ~/.config/dovrelt). Both are files in the format
// of the error key (platform/user_store.hpp); in each, the text value
// "RuntimeFolder" names the folder, ending with its separator ("/"), of at
// most 247 bytes, that holds "dovrelt-messages.so". A missing file, a missing
// value, a value that is not text or a longer folder gives up that try.
//
// The library exports, with C linkage, the lookup routine
//
//   int LookUpErrorText(void* library, int code, char* buffer, int size);
//
// called with the library's own dlopen handle, the error code, and a buffer
// of `size` bytes; it returns non-zero when it has stored a text (Shift-JIS,
// ending with a NUL) for the code. The library is loaded for one lookup and
// unloaded again right after it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dovrelt {

extern "C" {
typedef int LookUpErrorTextRoutine(void* library, int code, char* buffer, int size);
}

// The library's file name: "dovrelt-messages.so" on POSIX,
// "dovrelt-messages.dll" on Windows.
extern const char kMessageLibraryFileName[];
inline constexpr char kLookUpRoutineName[] = "LookUpErrorText";
inline constexpr char kRuntimeFolderValue[] = "RuntimeFolder";
inline constexpr size_t kRuntimeFolderLimit = 247;

// Buffer sizes of the two report forms.
inline constexpr size_t kConsoleMessageSize = 260;
inline constexpr size_t kMessageBoxMessageSize = 256;

// Asks the message library for the text of `code`. The first setting
// (machine-wide, then per user) whose library yields a text wins. Returns
// true with a NUL-terminated text in `buffer` (of `size` bytes, at least 1);
// false when there is no library, no setting or no text for the code.
bool FindErrorText(uint16_t code, char* buffer, size_t size);

}  // namespace dovrelt
