// A picture parsed once for the items of the statements that use it: the
// literal text before the first field, and for every numeric field its
// parsed description, its shape and the literal text that follows it. With
// no line width (files never have one) and no TAB in the literal text, the
// bytes of every literal are the same whatever the column, so an item is the
// plan's bytes and one field's text put side by side.
//
// A picture the plan cannot serve (no numeric field, a string field, a TAB,
// more fields or bytes than the plan holds) is marked unusable and its items
// take the general road of picture_format.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "values/picture_format.hpp"
#include "values/plain_fixed_field.hpp"

namespace dovrelt {

inline constexpr size_t kMaxPlannedPicture = 64;  // bytes of picture text
inline constexpr size_t kMaxPlannedFields = 16;
inline constexpr size_t kLiteralPadding = 16;

struct PlannedField {
  PictureField field;
  bool plain = false;        // IsPlainFixedField: the short road writes it
  uint8_t start = 0;         // the field's position in the picture
  uint8_t literalStart = 0;  // the literal after it, in PicturePlan::literals
  uint8_t literalLength = 0;
  bool last = false;         // the literal after it runs to the end of the picture
  PlainTextMemo memo;        // the field's last Double texts (a plain field only)
};

struct PicturePlan {
  bool usable = false;
  bool oneField = false;   // one plain field and no literal text: an item is the field's text alone
  uint8_t leadLength = 0;  // the literal before the first field, at literals[0]
  uint8_t fieldCount = 0;
  PlannedField fields[kMaxPlannedFields];
  // The literals, and kLiteralPadding bytes after them, so that a short
  // literal can be copied as one block of that size.
  char literals[kMaxPlannedPicture + kLiteralPadding];
};

// The plan of `picture`.
void BuildPicturePlan(std::string_view picture, PicturePlan& plan);

// The most bytes one planned item can make: literal text, the longest field
// text, literal text and CR LF; and the padding a short literal's copy may
// write after the text.
inline constexpr size_t kMaxPlannedItemBytes = 2 * kMaxPlannedPicture + kMaxPictureFieldText + 2 + kLiteralPadding;

}  // namespace dovrelt
