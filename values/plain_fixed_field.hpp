// The fixed-point field of the shape every picture of the conversion uses:
// digit positions, an optional point and decimal places, the default
// floating sign; no grouping, fill, currency or trailing sign. Its text is
// written right to left straight from the rounded value's integer, with no
// digit string in between. The text is always FormatWithPicture's: a value
// the short road cannot hold (overflow, 2^64 or more, more than 17 digits)
// takes the general engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "values/extended.hpp"
#include "values/numeric_kind.hpp"
#include "values/picture_format.hpp"

namespace dovrelt {

// Whether `field` has that shape (and at most 16 decimal places; more take the general engine).
bool IsPlainFixedField(const PictureField& field);

// FormatWithPicture for a field of that shape: the same text in `out`
// (kMaxPictureFieldText bytes), its length returned.
size_t FormatPlainFixedField(Extended value, NumericKind kind, const PictureField& field, char* out);

// The same for a `Double` item, given as the double it is.
size_t FormatPlainFixedDouble(double value, const PictureField& field, char* out);

// The texts of the last few doubles one field wrote on the short road, by
// the value's bits: a program prints the same values again and again (a
// polygon's corners, a row's edge), and a value's text in a field is always
// the same. Only texts of up to kTextBytes bytes are kept; every text of the
// short road in one field has the same length.
struct PlainTextMemo {
  static constexpr size_t kEntries = 8;
  static constexpr size_t kTextBytes = 16;
  // A NaN's bits: the short road never writes a NaN, so no entry matches it.
  static constexpr uint64_t kNoValue = ~uint64_t{0};
  uint64_t bits[kEntries] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  char texts[kEntries][kTextBytes] = {};
  uint8_t length = 0;
  uint8_t next = 0;  // the entry the next text replaces, round and round
};

// FormatPlainFixedDouble with the field's memo: a value met lately is
// copied, any other is written and kept. `out` needs kTextBytes of room
// beyond the text (it always has kMaxPictureFieldText).
inline size_t FormatPlainFixedDouble(double value, const PictureField& field, PlainTextMemo& memo, char* out);

// ---- inline: it runs once per item --------------------------------------------

// The written road of the memo's form (out of line).
size_t FormatAndKeepPlainFixedDouble(double value, uint64_t bits, const PictureField& field, PlainTextMemo& memo,
                                     char* out);

inline size_t FormatPlainFixedDouble(double value, const PictureField& field, PlainTextMemo& memo, char* out) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (size_t i = 0; i < PlainTextMemo::kEntries; ++i) {
    if (memo.bits[i] == bits) {
      std::memcpy(out, memo.texts[i], PlainTextMemo::kTextBytes);
      return memo.length;
    }
  }
  return FormatAndKeepPlainFixedDouble(value, bits, field, memo, out);
}

}  // namespace dovrelt
