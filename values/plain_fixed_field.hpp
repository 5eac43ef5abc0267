// The fixed-point field of the shape every picture of the conversion uses:
// digit positions, an optional point and decimal places, the default
// floating sign; no grouping, fill, currency or trailing sign. Its text is
// written right to left straight from the rounded value's integer, with no
// digit string in between. The text is always FormatWithPicture's: a value
// the short road cannot hold (overflow, 2^64 or more, more than 17 digits)
// takes the general engine.
#pragma once

#include <cstddef>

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

}  // namespace dovrelt
