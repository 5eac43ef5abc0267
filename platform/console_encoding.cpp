// Console text between Shift-JIS and UTF-8, one character at a time: the
// loops over whole texts, on top of the platform's character conversions.
#include "platform/console_encoding.hpp"

#include "platform/shift_jis_path.hpp"

namespace dovrelt {

size_t Utf8SequenceLength(uint8_t first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

void ConsoleEncoding::TextToUtf8(const char* shiftJis, size_t count, std::string& out) const {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(shiftJis);
  size_t i = 0;
  while (i < count) {
    if (bytes[i] < 0x80) {
      out.push_back(static_cast<char>(bytes[i++]));
      continue;
    }
    size_t length = IsShiftJisLeadByte(bytes[i]) && i + 1 < count ? 2 : 1;
    char utf8[4];
    size_t n = CharacterToUtf8(bytes + i, length, utf8);
    if (n == 0) {
      out.push_back('?');
    } else {
      out.append(utf8, n);
    }
    i += length;
  }
}

void ConsoleEncoding::TextToShiftJis(const char* utf8, size_t count, std::string& out) const {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
  size_t i = 0;
  while (i < count) {
    size_t length = Utf8SequenceLength(bytes[i]);
    if (length == 0 || i + length > count) {
      ++i;
      continue;
    }
    char sjis[2];
    size_t n = CharacterToShiftJis(bytes + i, length, sjis);
    out.append(sjis, n);
    i += length;
  }
}

}  // namespace dovrelt
