// Console characters between Shift-JIS and UTF-8 through iconv's CP932
// tables.
#include "platform/console_encoding.hpp"

#include <iconv.h>

namespace dovrelt {
namespace {

// Converts single characters through two iconv descriptors, one for each direction, opened in the
// constructor and closed in the destructor; both directions share one helper, where 0 means
// failure.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts exactly one character; anything left over or any error gives 0.
size_t ConvertOne(void* handle, const uint8_t* in, size_t count, char* out, size_t room) {
  iconv_t cd = static_cast<iconv_t>(handle);
  if (cd == kNoConverter) return 0;
  // Puts the descriptor back in its initial state, so that nothing from an earlier failed call
  // carries over.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* source = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
  size_t sourceLeft = count;
  char* target = out;
  size_t targetLeft = room;
  if (iconv(cd, &source, &sourceLeft, &target, &targetLeft) == static_cast<size_t>(-1) || sourceLeft != 0) return 0;
  // Room 4 with 1 left gives 3, the bytes written.
  return room - targetLeft;
}

}  // namespace

ConsoleEncoding::ConsoleEncoding()
    : toUtf8_(iconv_open("UTF-8", "CP932")), toShiftJis_(iconv_open("CP932", "UTF-8")) {}

ConsoleEncoding::~ConsoleEncoding() {
  // A failed iconv_open leaves this marker, which must not reach iconv_close.
  if (static_cast<iconv_t>(toUtf8_) != kNoConverter) iconv_close(static_cast<iconv_t>(toUtf8_));
  if (static_cast<iconv_t>(toShiftJis_) != kNoConverter) iconv_close(static_cast<iconv_t>(toShiftJis_));
}

size_t ConsoleEncoding::CharacterToUtf8(const uint8_t* shiftJis, size_t count, char* out) const {
  // ASCII bypasses the tables: 0x5C stays a backslash, and this works even when iconv_open failed.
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

}  // namespace dovrelt
