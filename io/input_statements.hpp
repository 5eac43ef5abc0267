// The input statements: a whole line into a string variable
// (`ReadLineInto`), fields into a list of variables (`ReadFieldList`), and the
// end-of-data query (`AtEndOfData`). Each statement starts with its selection
// (`SelectConsoleInput` or `SelectFileInput`), which fixes the source and the
// prompt of the `InputContext`; the statement then reads from it.
//
// From the console a bad field is not an error: the statement shows
// "もう一度入力してください" and asks for the whole line again. From a file it
// raises 58. Every other failure raises with the location of its step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "io/raise_sites.hpp"
#include "values/extended.hpp"
#include "values/numeric_kind.hpp"

namespace dovrelt {

class StringVariable;
struct ChannelSlot;

// A variable that receives one field, with its kind.
class InputTarget {
 public:
  enum class Kind : uint8_t { Int16, Int32, Single, Double, String };

  InputTarget(int16_t& variable) : kind_(Kind::Int16), variable_(&variable) {}
  InputTarget(int32_t& variable) : kind_(Kind::Int32), variable_(&variable) {}
  InputTarget(float& variable) : kind_(Kind::Single), variable_(&variable) {}
  InputTarget(double& variable) : kind_(Kind::Double), variable_(&variable) {}
  InputTarget(StringVariable& variable) : kind_(Kind::String), variable_(&variable) {}

  Kind kind() const { return kind_; }
  bool IsNumeric() const { return kind_ != Kind::String; }
  // For numeric targets.
  NumericKind numericKind() const { return static_cast<NumericKind>(kind_); }
  template <class T>
  T& As() const {
    return *static_cast<T*>(variable_);
  }

 private:
  Kind kind_;
  void* variable_;
};

// Which statement a selection is for; it decides the prompt form and the
// locations of the selection's errors.
enum class InputStatement : uint8_t { LineInput, FieldList };

enum class PromptForm : uint8_t { NoPrompt = 0, TextOnly = 1, MarkOnly = 2, TextAndMark = 3 };

// The longest prompt text kept; a longer one is cut at a character boundary.
inline constexpr size_t kMaxPromptBytes = 255;

// The console as the source, with a prompt text (may be empty) and a prompt
// code 0..2: for a line, 0 gives no prompt and 1 and 2 the text alone; for
// fields, 0 gives "? ", 1 the text alone, 2 the text followed by "? ".
// Raises 1000, 1002 or 1006 for a console that cannot be addressed.
void SelectConsoleInput(InputStatement statement, uint16_t promptCode, std::string_view prompt = {});

// A file number as the source: 50 outside 1..255, 57 when not open, 51 when
// bound to a device that cannot be read ("SCRN:", a printer).
void SelectFileInput(InputStatement statement, uint16_t fileNumber);

void ReadLineInto(StringVariable& target);

// The next `count` bytes of the file that SelectFileInput chose, left for
// the statement to read: fewer only where the file ends. The read-ahead
// buffer is read again from the position when it holds fewer, so that a
// line can be looked at whole before a field list reads it; a failing read
// raises as the field list's reads raise.
std::string_view PeekFileInput(size_t count);

// Takes `count` bytes of those PeekFileInput showed, as a statement that
// read them would: for a caller that has converted a whole line's fields
// itself, exactly as the field list converts them.
void SkipFileInput(size_t count);

// Forgets the selection of an input statement left unfinished (a new run).
void ResetInputContext();

void ReadFieldList(std::initializer_list<InputTarget> targets);
void ReadFieldList(std::span<const InputTarget> targets);

// -1 (true) when the file number has no data left, else 0. Never moves the
// position and reads at most the one byte it needs.
int16_t AtEndOfData(uint16_t fileNumber);

// ---- the building blocks ---------------------------------------------------

inline constexpr size_t kMaxInputLine = 32767;  // bytes of one line or field of a file

// The line reader of `ReadLineInto` for an input file channel: the line
// without its end goes to `out` (kMaxInputLine bytes); returns its length.
size_t ReadFileLine(ChannelSlot& slot, char* out);

// `ReadFileField`: collects the text of the next field of an input file
// channel for a numeric or a string target into `out` (kMaxInputLine
// bytes); returns its length.
size_t ReadFileField(ChannelSlot& slot, bool numericTarget, char* out);

// The plain road of a numeric target's field in a file: when the bytes at
// the position are blanks, a number of digits, point and sign only, and the
// field's end (',' or CR, and the LF after a CR when there is one) within
// the read-ahead buffer, the number is converted from the buffer itself,
// stored, and the position moved as ReadFileField, SplitField and the store
// would have. False, with nothing consumed or stored, for anything else
// (also a number that does not convert): the general road then takes the
// field and raises what it raises.
bool ReadPlainFileNumber(ChannelSlot& slot, const InputTarget& target);

// What `SplitField` found.
struct SplitFieldResult {
  bool ok = false;
  size_t continuation = 0;  // where the next field starts, or kNoContinuation
  TypedValue number;        // numeric targets
  const char* text = nullptr;  // string targets: the field's bytes
  size_t length = 0;
};
inline constexpr size_t kNoContinuation = static_cast<size_t>(-1);

// `SplitField`: the field that starts at `start` (kNoContinuation: there is
// none, which fails) of text[0..length), split and converted for `target`.
SplitFieldResult SplitField(const char* text, size_t length, size_t start, const InputTarget& target);

// Stores a converted number in a numeric target; a value outside the
// target's kind raises 6 at 0x6F01.
void StoreNumber(const InputTarget& target, const TypedValue& number);

}  // namespace dovrelt
