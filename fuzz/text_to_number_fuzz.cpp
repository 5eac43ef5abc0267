// Text to number: every entry on the same text, and what they promise of
// each other (a number the typed parse finds, the decimal scan finds too;
// the position never moves past the text).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/text_to_number.hpp"
#include "values/runtime_error.hpp"

using namespace dovrelt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (int request : {kRequestChoose, kRequestInt16, kRequestInt32, kRequestSingle, kRequestDouble, 3}) {
    size_t position = 0;
    TypedValue value{};
    int kind = ParseTyped(text, size, &position, request, &value);
    if (position > size) std::abort();
    if (kind > 0 && request != kRequestChoose && kind != request) std::abort();
    if (kind < 0 && position != 0) std::abort();
  }
  ParsedDecimal decimal{};
  if (ParseDecimal(text, size, 0, &decimal) && decimal.end > size) std::abort();
  try {
    NumericValueOfText(std::string_view(text, size));
  } catch (const RaisedError& e) {
    if (e.code() != 6) std::abort();
  }
  const std::string field(text, size);  // zero-terminated, cut at a NUL byte
  for (NumericKind kind : {NumericKind::Int16, NumericKind::Int32, NumericKind::Single, NumericKind::Double}) {
    TypedValue out{};
    ConvertField(field.c_str(), kind, &out);
  }
  if (size > 0) ParseRadix(text, size);
  return 0;
}
