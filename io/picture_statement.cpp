// The formatted-output statement: one picture for a run of numeric items.
// An item's text is built whole (literal text, field text, literal text,
// line end) and handed to the target in one write together with the line
// state it leaves, so a failure anywhere before the write leaves the target
// untouched. On a file channel, with a picture its plan can serve, the item
// is built straight in the channel's item space from the plan kept for the
// picture text; on any other target it goes through the target's interface.
#include "io/picture_statement.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "io/channel_item_space.hpp"
#include "io/console_port.hpp"
#include "io/io_state_data.hpp"
#include "io/raise_sites.hpp"
#include "values/error_codes.hpp"
#include "values/picture_format.hpp"
#include "values/picture_plan.hpp"
#include "values/plain_fixed_field.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

// Buffers up to this size stay allocated between statements.
constexpr size_t kKeptCapacity = 4096;

// A program uses few pictures, each for many items: the fields of the last
// few picture texts are kept, each field parsed once. A statement whose
// picture is not among them takes the place of the one used longest ago.
using KeptField = PictureKeptField;
using KeptPicture = PictureKept;
using PictureStatement = PictureStatementState;
constexpr size_t kKeptPictures = PictureStatementState::kKeptPictures;

PictureStatementState& g_statement = g_ioState.picture;

// `found` follows the picture found last, and is now the last found.
void FoundAfterTheLast(PictureStatement& s, KeptPicture* found) {
  if (s.lastFound != nullptr) s.lastFound->followedBy = found;
  s.lastFound = found;
}

// The kept fields of `picture`, made empty for a picture not kept yet;
// nullptr for a picture too long to keep.
KeptPicture* KeptPictureFor(std::string_view picture) {
  PictureStatement& s = g_statement;
  if (picture.size() > kMaxPlannedPicture) return nullptr;
  // The picture found last is the one used last: its use is already the
  // latest, and the order of the others stays as it is.
  if (KeptPicture* last = s.lastFound; last != nullptr && SamePictureText(last->text, picture)) return last;
  KeptPicture* oldest = &s.kept[0];
  for (KeptPicture& k : s.kept) {
    if (k.lastUse != 0 && SamePictureText(k.text, picture)) {
      k.lastUse = ++s.uses;
      FoundAfterTheLast(s, &k);
      return &k;
    }
    if (k.lastUse < oldest->lastUse) oldest = &k;
  }
  oldest->text.assign(picture.data(), picture.size());
  for (KeptField& f : oldest->fields) f.known = false;
  BuildPicturePlan(picture, oldest->plan);
  oldest->lastUse = ++s.uses;
  FoundAfterTheLast(s, oldest);
  return oldest;
}

// The field at `position`, which moves past it.
PictureField FieldAt(PictureStatement& s, std::string_view picture, size_t& position) {
  if (s.current == nullptr) return ParsePictureField(picture, position);
  KeptField& k = s.current->fields[position];
  if (!k.known) {
    size_t end = position;
    k.field = ParsePictureField(picture, end);
    k.end = static_cast<uint8_t>(end);
    k.known = true;
  }
  position = k.end;
  return k.field;
}

// The statement's picture: the kept copy, or its own for a long picture.
std::string_view PictureText(const PictureStatement& s) {
  return s.current != nullptr ? std::string_view(s.current->text) : std::string_view(s.picture.bytes);
}

// The planned field that starts at `position`, or nullptr.
PlannedField* PlannedFieldAt(PicturePlan& plan, size_t position) {
  for (size_t i = 0; i < plan.fieldCount; ++i) {
    if (plan.fields[i].start == position) return &plan.fields[i];
  }
  return nullptr;
}

// A planned literal at `o`, which moves past it. Short ones (most are
// empty) go as one copy of kLiteralPadding bytes: the plan's literals are
// padded for it, and the item's room holds the few bytes written beyond.
inline char* CopyLiteral(char* o, const char* literal, size_t length) {
  if (length <= kLiteralPadding) {
    std::memcpy(o, literal, kLiteralPadding);
  } else {
    std::memcpy(o, literal, length);
  }
  return o + length;
}

// An item of a one-field picture on a file channel: the field's text and
// the line end, built in place and handed over once. Every item starts the
// picture again. The value comes by reference: an extended value copied
// from call to call is stored in ten bytes and read back in eight, which
// the processor cannot forward; a Double item is taken to double once and
// stays in a register.
inline void EmitOneFieldItem(PictureStatement& s, ChannelSlot& slot, NumericKind kind, const Extended& value,
                             ItemSeparator separator, uint32_t base) {
  ChannelItemSpace space = BeginChannelItem(slot, kMaxPlannedItemBytes);
  if (space.bytes == nullptr) RaiseRuntimeError(error_code::kOutOfMemory, base + 1);
  PlannedField& only = s.current->plan.fields[0];
  const size_t length = kind == NumericKind::Double
                            ? FormatPlainFixedDouble(static_cast<double>(value), only.field, only.memo, space.bytes)
                            : FormatPlainFixedField(value, kind, only.field, space.bytes);
  EndChannelItem(slot, space, EndOneFieldItem(s, *slot.state, space.bytes, length, separator), base + 3);
}

// Any other planned picture (out of line, so that the one-field road above
// stays short in the item's entry).
[[gnu::noinline]] void EmitPlannedItem(PictureStatement& s, ChannelSlot& slot, NumericKind kind,
                                       const Extended& value, ItemSeparator separator, uint32_t base) {
  PicturePlan& plan = s.current->plan;
  const std::optional<size_t>& position = s.picture.position;
  // The plan's own walk leaves the position at a field's start or at none.
  const bool fromStart = !position.has_value() || *position == 0;
  PlannedField* f = fromStart ? &plan.fields[0] : PlannedFieldAt(plan, *position);
  if (f == nullptr) std::abort();  // a position the plan's own walk never leaves
  ChannelItemSpace space = BeginChannelItem(slot, kMaxPlannedItemBytes);
  if (space.bytes == nullptr) RaiseRuntimeError(error_code::kOutOfMemory, base + 1);
  char* o = space.bytes;
  if (fromStart) o = CopyLiteral(o, plan.literals, plan.leadLength);
  if (!f->plain) {
    o += FormatWithPicture(value, kind, f->field, o);
  } else if (kind == NumericKind::Double) {
    o += FormatPlainFixedDouble(static_cast<double>(value), f->field, f->memo, o);
  } else {
    o += FormatPlainFixedField(value, kind, f->field, o);
  }
  o = CopyLiteral(o, plan.literals + f->literalStart, f->literalLength);
  FileState& state = *slot.state;
  // Literal and field bytes are one column each; the column stops at its top.
  const size_t length = static_cast<size_t>(o - space.bytes);
  if (separator == ItemSeparator::EndOfStatement) {
    std::memcpy(o, "\r\n", 2);
    o += 2;
    state.outputColumn = 0;
  } else {
    state.outputColumn = static_cast<uint16_t>(std::min<size_t>(state.outputColumn + length, 0xFFFF));
  }
  if (f->last) {
    s.picture.position.reset();
  } else {
    s.picture.position = (f + 1)->start;
  }
  EndChannelItem(slot, space, static_cast<size_t>(o - space.bytes), base + 3);
}

void Release(std::string& buffer) {
  if (buffer.capacity() > kKeptCapacity) {
    std::string().swap(buffer);
  } else {
    buffer.clear();
  }
}

// The general road: the item's text built in the statement's string with
// the target's line state, then one write with the state it leaves.
[[gnu::noinline]] void EmitGeneralItem(PictureStatement& s, NumericKind kind, const Extended& value,
                                       ItemSeparator separator, uint32_t base) {
  const OutputTarget& target = *s.target;
  const std::string_view picture = PictureText(s);
  size_t position = s.picture.position.value_or(0);

  LineState state = target.ReadLineState(base + 2);
  const bool console = target.IsConsole();
  LineState line = state;
  if (console) line.width = 0;  // the console wraps by itself

  std::string& text = s.text;
  s.buffersUsed = true;
  text.clear();
  try {
    position = CopyLiteralText(picture, position, line, text);
    if (position == picture.size()) RaiseRuntimeError(error_code::kBadArgument, base + 2);
    if (IsStringFieldStart(picture[position])) RaiseRuntimeError(error_code::kStringTargetMismatch, base + 2);
    const PictureField field = FieldAt(s, picture, position);
    char number[kMaxPictureFieldText];
    const size_t length = FormatWithPicture(value, kind, field, number);
    AppendWithLineWidth(number, length, line, text);
    position = CopyLiteralText(picture, position, line, text);
    if (separator == ItemSeparator::EndOfStatement) {
      // A console line filled to its last column has already moved on.
      if (!(console && line.column == ConsolePrintWidth)) text += "\r\n";
      line.column = 0;
    }
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(error_code::kOutOfMemory, base + 1);
  }

  if (position == picture.size()) {
    s.picture.position.reset();
  } else {
    s.picture.position = position;
  }
  state.column = line.column;
  target.WriteWithLineState(state, text.data(), text.size(), base + 3);
}

}  // namespace

PictureItemSite PictureItemSiteFor(NumericKind kind) {
  return kind == NumericKind::Int16 ? PictureItemSite::Int16Item : PictureItemSite::DoubleVariable;
}

void BeginPictureLookingUp(const OutputTarget& target, std::string_view picture) {
  g_statement.target = &target;
  g_statement.picture.position = 0;
  g_statement.plannedFile = false;
  try {
    // A kept picture is its own copy; only a long one is copied here.
    g_statement.current = KeptPictureFor(picture);
    if (g_statement.current == nullptr) {
      g_statement.buffersUsed = true;
      g_statement.picture.bytes.assign(picture.data(), picture.size());
    }
    g_statement.plannedFile = g_statement.current != nullptr && g_statement.current->plan.usable &&
                              &target == output_target_state::fileTarget;
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(error_code::kOutOfMemory, target.IsConsole() ? kPictureConsoleMemory : kPictureFileMemory);
  }
}


void EmitPictureItem(NumericKind kind, Extended value, ItemSeparator separator, PictureItemSite site) {
  PictureStatement& s = g_statement;
  if (s.target == nullptr) std::abort();  // an item outside a formatted-output statement
  const uint32_t base = PictureSiteBase(site);
  if (s.plannedFile) {
    if (ChannelSlot* slot = ReadyFileSlot()) {
      if (s.current->plan.oneField) {
        EmitOneFieldItem(s, *slot, kind, value, separator, base);
      } else {
        EmitPlannedItem(s, *slot, kind, value, separator, base);
      }
      return;
    }
  }
  EmitGeneralItem(s, kind, value, separator, base);
}

void ReleasePictureBuffers() {
  g_statement.buffersUsed = false;
  Release(g_statement.picture.bytes);
  Release(g_statement.text);
}

}  // namespace dovrelt
