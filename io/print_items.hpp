// The items of a free-format output statement, handed to the current output
// target: numbers as their free-format text plus one blank, strings as their
// bytes. The statement selects its target first (SelectConsoleOutput or
// SelectFileOutput); an output statement without items is
// `EmitEmptyStatement`, which gives just the line end.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/output_target.hpp"
#include "io/raise_sites.hpp"
#include "values/extended.hpp"
#include "values/item_separator.hpp"
#include "values/numeric_kind.hpp"

namespace dovrelt {

// The first step of an output statement: its target, with the locations of
// that step (the console: 1000 at 0x5201 when it cannot be found, 0x5202
// when its window is gone; a file: 50 at 0x5301, 57 at 0x5302).
inline const OutputTarget& SelectConsoleOutput() { return SelectConsoleOutput(kPrintConsoleUnknown, kPrintConsoleGone); }
inline const OutputTarget& SelectFileOutput(uint16_t fileNumber) { return SelectFileOutput(fileNumber, kPrintFileNumberRange, kPrintFileUnbound); }

// A `Double` value is the result of an expression and is rounded to double
// first; the other kinds arrive as their stored values.
void EmitNumberItem(NumericKind kind, Extended value, ItemSeparator separator);

// The same item for a stored integer (an `Int16` or `Int32` variable): its
// text, the sign and the digits, is written straight from the integer. A
// value of another kind takes EmitNumberItem.
void EmitIntegerItem(NumericKind kind, int32_t value, ItemSeparator separator);

// The string on top of the string stack (taken and released).
void EmitStringItem(ItemSeparator separator);
// The same for bytes the caller holds.
void EmitStringItem(std::string_view bytes, ItemSeparator separator);

void EmitEmptyStatement();

}  // namespace dovrelt
