// Shift-JIS report texts for places that take UTF-8 (the terminal outside
// the console window, the human-readable error record), and the executable's
// UTF-8 path as Shift-JIS. Lenient like the console itself: a character
// without a counterpart is shown as "?" or left out, never the whole text
// lost. These allocate: not for signal handlers.
#pragma once

#include <string>
#include <string_view>

#include "platform/console_encoding.hpp"

namespace dovrelt {

inline std::string DisplayUtf8(std::string_view shiftJis) {
  std::string out;
  ConsoleEncoding().TextToUtf8(shiftJis.data(), shiftJis.size(), out);
  return out;
}

inline std::string ShiftJisFromUtf8(std::string_view utf8) {
  std::string out;
  ConsoleEncoding().TextToShiftJis(utf8.data(), utf8.size(), out);
  return out;
}

}  // namespace dovrelt
