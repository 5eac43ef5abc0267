// The console field splitter: the input's text split field after field for
// targets of every kind, chosen by the first byte, until no field is left or
// one does not fit. Each field must move the split forward and lie inside
// the text.
#include <cstdint>
#include <cstdlib>

#include "io/input_statements.hpp"
#include "values/string_value.hpp"

using namespace dovrelt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  int16_t int16 = 0;
  int32_t int32 = 0;
  float single = 0;
  double dbl = 0;
  StringVariable string;
  const InputTarget targets[] = {InputTarget(int16), InputTarget(int32), InputTarget(single), InputTarget(dbl),
                                 InputTarget(string)};
  size_t start = 0;
  for (size_t field = 0; field <= length + 1; ++field) {
    const InputTarget& target = targets[(choice + field) % 5];
    SplitFieldResult result = SplitField(text, length, start, target);
    if (!result.ok) break;
    if (!target.IsNumeric() && result.length > 0 &&
        (result.text < text || result.text + result.length > text + length))
      std::abort();
    if (result.continuation == kNoContinuation) break;
    if (result.continuation <= start && field > 0) std::abort();
    if (result.continuation > length) std::abort();
    start = result.continuation;
    if (field == length + 1) std::abort();  // more fields than bytes
  }
  return 0;
}
