// The shapes of statement that the conversion run repeats: choosing the
// console or a file number as the target of an output statement, the
// console's one-line messages, an assignment to a `Double` variable, and the
// numeric value of a string expression, and the opening and deleting of a
// file named by a stem and an extension.
// Each helper is one statement's body or a part of it; the caller wraps it in
// `Statement(line, ...)`, so that every line number stays visible where the
// statement is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/channel_table.hpp"
#include "io/output_target.hpp"
#include "io/print_items.hpp"
#include "io/raise_sites.hpp"
#include "io/text_to_number.hpp"
#include "values/extended.hpp"
#include "values/float_status.hpp"
#include "values/string_operations.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {

// Target selection raises at the output statements' sites of io/raise_sites.hpp.
inline void ToConsole() { SelectConsoleOutput(kPrintConsoleUnknown, kPrintConsoleGone); }

inline void ToFile(uint16_t fileNumber) {
  SelectFileOutput(fileNumber, kPrintFileNumberRange, kPrintFileUnbound);
}

// A message on a line of its own.
inline void ShowLine(std::string_view text) {
  ToConsole();
  EmitStringItem(text, ItemSeparator::EndOfStatement);
}

// An output statement without items: just the line end.
inline void ShowEmptyLine() {
  ToConsole();
  EmitEmptyStatement();
}

// An assignment to a `Double` variable: the value evaluated in `Extended`
// is rounded to double and the floating status checked.
inline double StoreDouble(Extended value) { return CheckedResult(static_cast<double>(value)); }

// The numeric value of the string on top of the string stack (taken).
inline Extended ValueOfTopString() {
  const TakenString text = TakeString();
  return NumericValueOfText(text.bytes()).value;
}

// OPEN stem + extension: the name is joined on the string stack and taken by
// the open. The run opens with the mode's own sharing and no record length.
inline void OpenNamed(const StringVariable& stem, std::string_view extension, OpenMode mode,
                      uint16_t fileNumber) {
  PushStringVariable(stem);
  PushStringConstant(extension);
  ConcatStrings();
  OpenChannel(mode, ShareDefault, fileNumber, std::nullopt);
}

inline void DeleteNamed(const StringVariable& stem, std::string_view extension) {
  PushStringVariable(stem);
  PushStringConstant(extension);
  ConcatStrings();
  DeleteNamedFile();
}

}  // namespace dovrelt
