// The input statements on top of the readers: selection of the source and
// prompt, the console dialogue with its retry, files, and the end query.
#include "io/input_statements.hpp"

#include <cstring>

#include "io/channel_table.hpp"
#include "io/console_port.hpp"
#include "io/io_state_data.hpp"
#include "io/output_buffering.hpp"
#include "io/output_layout.hpp"
#include "io/raise_sites.hpp"
#include "io/read_ahead.hpp"
#include "platform/shift_jis_path.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"
#include "values/string_operations.hpp"
#include "values/string_stack.hpp"
#include "values/string_value.hpp"

namespace dovrelt {
namespace {

// "もう一度入力してください" and CR LF.
constexpr char kRetryMessage[] =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\r\n";

constexpr size_t kConsoleLineBytes = 255;

using Source = InputSource;
using InputContext = InputSelection;
// InputSelection writes its sizes as plain numbers because its header includes none of the owners'
// headers, so these checks tie the two together. PromptForm is only declared there: its
// value-initialised `form{}` means NoPrompt only as long as NoPrompt is 0.
static_assert(sizeof(InputSelection{}.prompt) == kMaxPromptBytes);
static_assert(static_cast<int>(PromptForm::NoPrompt) == 0);

InputContext& g_context = g_ioState.input;
// Both buffers are shared by the statements and overwritten by the next read, so a field's bytes
// must be stored before anything else is read.
auto& g_consoleLine = g_ioState.scratch.consoleLine;
auto& g_fileText = g_ioState.scratch.fileText;
static_assert(sizeof(g_consoleLine) == kConsoleLineBytes + 1 && sizeof(g_fileText) == kMaxInputLine);

}  // namespace

void ResetInputContext() { g_context = InputContext{}; }

namespace {

// The statement hands the string stack back as its selection found it, also
// when it raises.
class StackDepthGuard {
 public:
  // `depth` is the one recorded at the selection, not the depth at this point: strings pushed
  // between the selection and the statement are released too.
  explicit StackDepthGuard(size_t depth) : depth_(depth) {}
  ~StackDepthGuard() { ReleaseStringStackTo(depth_); }
  // A copy would release the stack a second time, at a moment when newer strings may lie on it.
  StackDepthGuard(const StackDepthGuard&) = delete;
  StackDepthGuard& operator=(const StackDepthGuard&) = delete;

 private:
  size_t depth_;
};

// At most `limit` bytes of `text`, not ending inside a double-byte character.
size_t CutAtCharacter(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // The walk starts at the front because a Shift-JIS trail byte can have the value of a lead byte,
  // so the bytes around the limit do not tell where a character begins. With limit 255 and a
  // double-byte character at offset 254, 254 + 2 exceeds 255 and the result is 254.
  size_t end = 0;
  while (end < limit) {
    size_t step = IsShiftJisLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return end;
}

// The value goes by way of the string stack: pushed here, then assigned from there. `As` does not
// check the kind, so the target must be a string target.
void StoreString(const InputTarget& target, const char* bytes, size_t length) {
  PushStringConstant(std::string_view(bytes, length));
  AssignString(target.As<StringVariable>());
}

// `field` must have come from a SplitField for this same target with `ok` set, since the target's
// kind decides which of its members is read.
void Store(const InputTarget& target, const SplitFieldResult& field) {
  if (target.IsNumeric()) {
    StoreNumber(target, field.number);
  } else {
    StoreString(target, field.text, field.length);
  }
}

// The start of a console statement: the prompt, then one edited line.
size_t PromptAndReadLine(uint32_t location) {
  ConsolePort* port = CurrentConsolePort();
  if (port == nullptr) RaiseRuntimeError(error_code::kNoConsoleWindow, location);
  // The files are complete before the prompt shows: a user who sees it may
  // look at them at once.
  FlushAllOutput(location);
  const InputContext& context = g_context;
  // Room for the longest prompt and the mark: 255 + 2 bytes. There is no terminating zero;
  // `length` goes with the text.
  char text[kMaxPromptBytes + 2];
  size_t length = 0;
  if (context.form == PromptForm::TextOnly || context.form == PromptForm::TextAndMark) {
    std::memcpy(text, context.prompt, context.promptLength);
    length = context.promptLength;
  }
  if (context.form == PromptForm::MarkOnly || context.form == PromptForm::TextAndMark) {
    text[length++] = '?';
    text[length++] = ' ';
  }
  // What was typed may be no text at all (see LineRead): refused like a
  // wrong answer, and asked for again.
  for (;;) {
    // Inside the loop, so that the prompt appears again after each retry message.
    WriteToConsole(text, length, location);
    size_t read = 0;
    const LineRead outcome = port->ReadLine(g_consoleLine, kConsoleLineBytes, &read);
    if (outcome == LineRead::WindowGone) port->EndRunWindowGone();
    if (outcome == LineRead::Taken) return read;
    WriteToConsole(kRetryMessage, sizeof kRetryMessage - 1, location);
  }
}

// The selection accepts a file channel of whatever kind, so the check for an input file is made
// here, with the statement's own location. Needs a selection whose source is File; for the console
// `slot` is null.
ChannelSlot& InputFileSlot(uint32_t location) {
  ChannelSlot& slot = *g_context.slot;
  if (slot.kind != ChannelKind::InputFile) RaiseRuntimeError(error_code::kBadFileMode, location);
  return slot;
}

}  // namespace

// ---- selection -------------------------------------------------------------------

void SelectConsoleInput(InputStatement statement, uint16_t promptCode, std::string_view prompt) {
  const bool line = statement == InputStatement::LineInput;
  const uint32_t base = line ? kLineSelection : kConsoleFieldSelection;
  ConsolePort* port = CurrentConsolePort();
  if (port == nullptr) RaiseRuntimeError(error_code::kNoConsoleWindow, base + 1);
  // All checks come before the first write to the context, so a selection that raises leaves the
  // previous one as it was.
  switch (port->CheckWindow()) {
    case ConsolePort::Designation::Unknown: RaiseRuntimeError(error_code::kNoConsoleWindow, base + 1); break;
    case ConsolePort::Designation::Gone: RaiseRuntimeError(error_code::kNoConsoleWindow, base + 3); break;
    case ConsolePort::Designation::NotTextWindow: RaiseRuntimeError(error_code::kNotTextWindow, base + 2); break;
    case ConsolePort::Designation::NotTextMode: RaiseRuntimeError(error_code::kNotTextMode, base + 4); break;
    case ConsolePort::Designation::Ok: break;
  }
  InputContext& context = g_context;
  context.source = Source::Console;
  context.slot = nullptr;
  context.promptLength = CutAtCharacter(prompt, kMaxPromptBytes);
  std::memcpy(context.prompt, prompt.data(), context.promptLength);
  if (line) {
    context.form = promptCode == 0 ? PromptForm::NoPrompt : PromptForm::TextOnly;
  } else {
    // Codes above 1 all give the text with the mark.
    context.form = promptCode == 0   ? PromptForm::MarkOnly
                   : promptCode == 1 ? PromptForm::TextOnly
                                     : PromptForm::TextAndMark;
  }
  // The depth that the statement's StackDepthGuard goes back to.
  context.stackDepth = StringStackDepth();
}

void SelectFileInput(InputStatement statement, uint16_t fileNumber) {
  const bool line = statement == InputStatement::LineInput;
  const uint32_t base = line ? kLineSelection : kFileFieldSelection;
  if (fileNumber == 0 || fileNumber > kHighestFileNumber) RaiseRuntimeError(error_code::kBadFileNumber, base + 1);
  ChannelSlot* slot = BoundSlot(fileNumber);
  if (slot == nullptr) RaiseRuntimeError(error_code::kFileNotOpen, base + 2);
  InputContext& context = g_context;
  // A serial port is accepted here as a source, but both reading statements then refuse it with
  // kBadFileMode.
  if (slot->IsFile()) {
    context.source = Source::File;
  } else if (slot->device == DeviceKind::Keyboard) {
    context.source = Source::Keyboard;
  } else if (slot->device == DeviceKind::SerialPort) {
    context.source = Source::SerialPort;
  } else {
    RaiseRuntimeError(error_code::kBadFileMode, base + 3);
  }
  // The statement uses this pointer without looking the number up again, so the channel must stay
  // bound until the statement has run.
  context.slot = slot;
  // Only the Keyboard source shows this prompt, since it goes through the same console dialogue;
  // reading from a file ignores it.
  context.form = line ? PromptForm::NoPrompt : PromptForm::MarkOnly;
  context.promptLength = 0;
  context.stackDepth = StringStackDepth();
}

// ---- the statements --------------------------------------------------------------

void ReadLineInto(StringVariable& target) {
  StackDepthGuard guard(g_context.stackDepth);
  switch (g_context.source) {
    case Source::Console:
    case Source::Keyboard: {
      size_t length = PromptAndReadLine(kReadLineIntoLocation);
      StoreString(InputTarget(target), g_consoleLine, length);
      return;
    }
    case Source::SerialPort: RaiseRuntimeError(error_code::kBadFileMode, kReadLineIntoLocation); return;
    case Source::File: {
      size_t length = ReadFileLine(InputFileSlot(kReadLineIntoLocation), g_fileText);
      StoreString(InputTarget(target), g_fileText, length);
      return;
    }
  }
}

std::string_view PeekFileInput(size_t count) {
  ChannelSlot& slot = InputFileSlot(kReadFieldListFileLocation);
  const uint32_t position = slot.state->position;
  size_t available = 0;
  // A whole buffer's worth, as the field list's own reads take it.
  const char* bytes = ReadAheadBytes(slot, position, kReadAheadSize, available, kReadFieldListFileLocation);
  // Reads again only when the file has more to give. With position 1000, 40 bytes available and
  // count 100, a size of 5000 causes a new read, while a size of 1040 returns the 40 bytes.
  if (available < count && position + available < slot.state->size) {
    bytes = ReadIntoReadAhead(slot, position, kReadAheadSize, available, kReadFieldListFileLocation);
  }
  return {bytes, available < count ? available : count};
}

// `count` is not checked against the file's size; it must not exceed the length PeekFileInput
// returned.
void SkipFileInput(size_t count) {
  InputFileSlot(kReadFieldListFileLocation).state->position += static_cast<uint32_t>(count);
}

void ReadFieldList(std::span<const InputTarget> targets) {
  // Stands before the test for an empty list, so that the strings are released in that case as
  // well.
  StackDepthGuard guard(g_context.stackDepth);
  if (targets.empty()) return;
  switch (g_context.source) {
    case Source::Console:
    case Source::Keyboard:
      for (;;) {
        const size_t length = PromptAndReadLine(kFieldsConsole);
        size_t next = 0;
        bool good = true;
        // Each field is stored before the next is split: for two numeric targets and the answer
        // "5,x", the first already holds 5 when the second fails, and the next answer overwrites
        // it. With too few fields `next` becomes kNoContinuation, on which SplitField fails. A
        // number outside its target's range raises in StoreNumber and is not asked for again.
        for (const InputTarget& target : targets) {
          SplitFieldResult field = SplitField(g_consoleLine, length, next, target);
          if (!field.ok) {
            good = false;
            break;
          }
          Store(target, field);
          next = field.continuation;
        }
        // More fields than targets is as wrong as too few.
        if (good && next == kNoContinuation) return;
        WriteToConsole(kRetryMessage, sizeof kRetryMessage - 1, kFieldsConsole);
      }
    case Source::SerialPort: RaiseRuntimeError(error_code::kBadFileMode, kReadFieldListFileLocation); return;
    case Source::File: {
      ChannelSlot& slot = InputFileSlot(kReadFieldListFileLocation);
      for (const InputTarget& target : targets) {
        // False leaves the position untouched, so ReadFileField below starts at the same field.
        if (target.IsNumeric() && ReadPlainFileNumber(slot, target)) continue;
        size_t length = ReadFileField(slot, target.IsNumeric(), g_fileText);
        // The text holds just this one field, hence start 0; the continuation is not needed
        // because the file position leads to the next field.
        SplitFieldResult field = SplitField(g_fileText, length, 0, target);
        if (!field.ok) RaiseRuntimeError(error_code::kBadInputField, kFieldsSplit);
        Store(target, field);
      }
      return;
    }
  }
}

void ReadFieldList(std::initializer_list<InputTarget> targets) {
  // The list's array lives until the caller's full expression ends, which covers the whole call.
  ReadFieldList(std::span<const InputTarget>(targets.begin(), targets.size()));
}

// ---- the end query ------------------------------------------------------------------

int16_t AtEndOfData(uint16_t fileNumber) {
  if (fileNumber == 0 || fileNumber > kHighestFileNumber) RaiseRuntimeError(error_code::kBadFileNumber, kEndNumberRange);
  ChannelSlot* slot = BoundSlot(fileNumber);
  if (slot == nullptr) RaiseRuntimeError(error_code::kFileNotOpen, kEndNotBound);
  if (!slot->IsFile()) {
    if (slot->device != DeviceKind::Keyboard) RaiseRuntimeError(error_code::kBadFileMode, kEndDevice);
    ConsolePort* port = CurrentConsolePort();
    // For the keyboard the answer holds only for the moment: -1 means that no key is waiting now,
    // or that there is no console.
    return (port == nullptr || !port->KeyWaiting()) ? -1 : 0;
  }
  const FileState& state = *slot->state;
  switch (slot->kind) {
    case ChannelKind::InputFile: {
      if (state.position >= state.size) return -1;
      // Two or more bytes left count as data without being looked at. With size 10, position 8
      // returns 0 here, and position 9 goes on to examine the last byte, which may be the
      // end-of-file mark.
      if (state.position + 1 < state.size) return 0;
      size_t available = 0;
      const char* last = ReadAheadBytes(*slot, state.position, 1, available, kEndRead);
      return (available == 0 || static_cast<unsigned char>(last[0]) == kEndOfFileMark) ? -1 : 0;
    }
    case ChannelKind::BinaryReadFile:
    // In binary files the mark is a byte like others, so the position alone decides.
    case ChannelKind::BinaryReadWriteFile: return state.position >= state.size ? -1 : 0;
    default: RaiseRuntimeError(error_code::kBadFileMode, kEndFileKind); return 0;
  }
}

}  // namespace dovrelt
