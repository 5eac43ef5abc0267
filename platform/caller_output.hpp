// The program's answer to its caller: the texts of --help, --version and the
// usage line, given before the run's console exists.
//
// On POSIX the texts go to standard output and standard error. A Windows
// program of the window subsystem has no console of its own, so there the
// text goes to the redirected standard handle when it is a file, a pipe or
// a character device; else to the console of the process that started the
// program (cmd.exe, PowerShell), when it has one; else into a message box.
#pragma once

#include <cstdint>
#include <string_view>

namespace dovrelt {

enum class CallerStream : uint8_t { Output, Error };

// Writes `text` (ASCII) for the caller; nothing for an empty text. False
// when it could not be written or shown.
bool TellCaller(std::string_view text, CallerStream stream);

}  // namespace dovrelt
