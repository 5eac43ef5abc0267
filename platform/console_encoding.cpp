// Console text between Shift-JIS and UTF-8, one character at a time, through
// iconv's CP932 tables.
#include "platform/console_encoding.hpp"

#include "platform/shift_jis_path.hpp"

namespace dovrelt {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts exactly one character; anything left over or any error gives 0.
size_t ConvertOne(iconv_t cd, const uint8_t* in, size_t count, char* out, size_t room) {
  if (cd == kNoConverter) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* source = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
  size_t sourceLeft = count;
  char* target = out;
  size_t targetLeft = room;
  if (iconv(cd, &source, &sourceLeft, &target, &targetLeft) == static_cast<size_t>(-1) || sourceLeft != 0) return 0;
  return room - targetLeft;
}

}  // namespace

size_t Utf8SequenceLength(uint8_t first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

ConsoleEncoding::ConsoleEncoding()
    : toUtf8_(iconv_open("UTF-8", "CP932")), toShiftJis_(iconv_open("CP932", "UTF-8")) {}

ConsoleEncoding::~ConsoleEncoding() {
  if (toUtf8_ != kNoConverter) iconv_close(toUtf8_);
  if (toShiftJis_ != kNoConverter) iconv_close(toShiftJis_);
}

size_t ConsoleEncoding::CharacterToUtf8(const uint8_t* shiftJis, size_t count, char* out) const {
  if (count == 1 && shiftJis[0] < 0x80) {
    out[0] = static_cast<char>(shiftJis[0]);
    return 1;
  }
  return ConvertOne(toUtf8_, shiftJis, count, out, 4);
}

size_t ConsoleEncoding::CharacterToShiftJis(const uint8_t* utf8, size_t count, char* out) const {
  if (count == 1 && utf8[0] < 0x80) {
    out[0] = static_cast<char>(utf8[0]);
    return 1;
  }
  return ConvertOne(toShiftJis_, utf8, count, out, 2);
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
