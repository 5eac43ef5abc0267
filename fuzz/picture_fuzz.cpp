// The picture engine: a picture walked field by field as the formatted
// output does, each numeric field given a number from the input, at every
// line width; no field text longer than its buffer's promise.
//
// Input: byte 0 the line width, bytes 1..10 an extended value, 11 the kind,
// then the picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "values/picture_format.hpp"

using namespace dovrelt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  LineState line;
  line.width = data[0];
  Extended value = 0;
  std::memcpy(&value, data + 1, 10);
  const NumericKind kind = static_cast<NumericKind>(data[11] & 3);
  const std::string_view picture(reinterpret_cast<const char*>(data + 12), size - 12);
  std::string text;
  size_t position = 0;
  for (int fields = 0; fields < 64; ++fields) {
    size_t next = CopyLiteralText(picture, position, line, text);
    if (next < position || next > picture.size()) std::abort();
    position = next;
    if (position == picture.size() || IsStringFieldStart(picture[position])) break;
    if (!IsFieldStart(picture, position)) std::abort();  // literal text stops only at a field
    const size_t start = position;
    const PictureField field = ParsePictureField(picture, position);
    if (position <= start || position > picture.size()) std::abort();
    char number[kMaxPictureFieldText + 16];
    std::memset(number, 0x55, sizeof number);
    const size_t length = FormatWithPicture(value, kind, field, number);
    if (length > kMaxPictureFieldText) std::abort();
    for (size_t i = kMaxPictureFieldText; i < sizeof number; ++i)
      if (static_cast<unsigned char>(number[i]) != 0x55) std::abort();
    AppendWithLineWidth(number, length, line, text);
    if (line.width != 0 && line.column > line.width) std::abort();
    value = value * -3.5L + 0.125L;
  }
  return 0;
}
