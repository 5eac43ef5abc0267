// The formatted-output statement: one picture for a run of numeric items.
// `BeginPicture` takes the statement's target and copies the picture; each
// `EmitPictureItem` writes the literal text up to the next numeric field, the
// number in that field and the literal text after it, as one write with the
// target's line state; `EndPicture` closes the statement. The picture and
// its position are one per program, and the buffers behind them are kept
// from statement to statement, so a steady run of statements allocates
// nothing.
//
// Target selection is not done here: the console and file statement entries
// select and check the target (raising 1000, 50 or 57 themselves) and then
// call `BeginPicture`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/channel_item_space.hpp"
#include "io/io_state_data.hpp"
#include "io/output_target.hpp"
#include "io/raise_sites.hpp"
#include "values/extended.hpp"
#include "values/item_separator.hpp"
#include "values/numeric_kind.hpp"
#include "values/picture_plan.hpp"
#include "values/plain_fixed_field.hpp"

namespace dovrelt {

// Which statement site an item comes from; it selects the raise locations
// (memory: site 1; no numeric field, string field, line state: site 2;
// write: site 3).
enum class PictureItemSite : uint8_t {
  Int16Item,         // 0x5B01..0x5B03
  DoubleVariable,    // 0x5F01..0x5F03; also used for `Single` and `Int32` items
  DoubleExpression,  // 0x6001..0x6003
};

// The site for a stored variable of `kind`: `Int16Item` for `Int16`,
// `DoubleVariable` for the other kinds.
PictureItemSite PictureItemSiteFor(NumericKind kind);

// Starts a formatted-output statement on `target` with its own copy of
// `picture`, positioned at the start. Memory exhaustion raises 7 at 0x6103
// (console) or 0x6203 (file).
inline void BeginPicture(const OutputTarget& target, std::string_view picture);

// Formats one number with the next field of the picture and writes it. Raises
// 5 when no numeric field is left to reach and 13 when the next field is a
// string field, writing nothing in either case; 7 when the item text cannot
// be held; the target's own failures come from ReadLineState and
// WriteWithLineState at the site's locations.
void EmitPictureItem(NumericKind kind, Extended value, ItemSeparator separator, PictureItemSite site);

// EmitPictureItem for a `Double` item, given as the double it is. The usual
// case, a picture of one plain field on a file, is built right here: in the
// channel's buffer when it has room for the item, else in the item buffer,
// which then goes out with WriteToChannel; every other takes EmitPictureItem.
// (Inline: the run writes several a cell.)
inline void EmitPictureDouble(double value, ItemSeparator separator, PictureItemSite site);

// Ends the statement: the picture copy is released (a small buffer is kept
// for the next statement) and the target forgotten.
inline void EndPicture();

// ---- inline: a statement that repeats the picture of the one before -----------

// The end of a one-field item whose field text is the `length` bytes at
// `out`: the line end after the last item, else the column moved past the
// text (stopping at its top); the picture starts again with the next item.
// Returns the item's length.
inline size_t EndOneFieldItem(PictureStatementState& s, FileState& f, char* out, size_t length,
                              ItemSeparator separator) {
  if (separator == ItemSeparator::EndOfStatement) {
    std::memcpy(out + length, "\r\n", 2);
    length += 2;
    f.outputColumn = 0;
  } else {
    f.outputColumn = static_cast<uint16_t>(std::min<size_t>(f.outputColumn + length, 0xFFFF));
  }
  s.picture.position.reset();
  return length;
}

// The first of the raise locations of an item site (memory: + 1, the line
// state and the picture: + 2, the write: + 3).
inline constexpr uint32_t PictureSiteBase(PictureItemSite site) {
  switch (site) {
    case PictureItemSite::Int16Item: return kPictureInt16Sites;
    case PictureItemSite::DoubleExpression: return kPictureDoubleExpressionSites;
    case PictureItemSite::DoubleVariable: break;
  }
  return kPictureDoubleVariableSites;
}

// BeginPicture with the picture looked up among the kept ones (or copied).
void BeginPictureLookingUp(const OutputTarget& target, std::string_view picture);
// EndPicture's release of the buffers the general road or a long picture used.
void ReleasePictureBuffers();

// Whether `n` bytes (sizeof(Word) to 2 * sizeof(Word) of them) are the
// same, as a first and a last word that may overlap.
template <class Word>
inline bool SameAsTwoWords(const char* a, const char* b, size_t n) {
  Word x[2], y[2];
  std::memcpy(&x[0], a, sizeof(Word));
  std::memcpy(&x[1], a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&y[0], b, sizeof(Word));
  std::memcpy(&y[1], b + n - sizeof(Word), sizeof(Word));
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// Whether a kept text is the picture: the program's pictures are 4 to 14
// bytes, compared as two overlapping words of 4 or 8 bytes.
inline bool SamePictureText(const std::string& kept, std::string_view picture) {
  const size_t n = picture.size();
  if (kept.size() != n) return false;
  if (n >= 4 && n < 8) return SameAsTwoWords<uint32_t>(kept.data(), picture.data(), n);
  if (n >= 8 && n <= 16) return SameAsTwoWords<uint64_t>(kept.data(), picture.data(), n);
  return std::memcmp(kept.data(), picture.data(), n) == 0;
}

inline void BeginPicture(const OutputTarget& target, std::string_view picture) {
  PictureStatementState& s = g_ioState.picture;
  // The picture found last is the one used last: nothing to bump.
  PictureKept* found = s.lastFound;
  if (found == nullptr || !SamePictureText(found->text, picture)) {
    found = found != nullptr ? found->followedBy : nullptr;
    if (found == nullptr || !SamePictureText(found->text, picture)) return BeginPictureLookingUp(target, picture);
    found->lastUse = ++s.uses;
    s.lastFound = found;
  }
  s.target = &target;
  s.picture.position = 0;
  s.current = found;
  s.plannedFile = found->plan.usable && &target == output_target_state::fileTarget;
}

[[gnu::always_inline]] inline void EmitPictureDouble(double value, ItemSeparator separator, PictureItemSite site) {
  PictureStatementState& s = g_ioState.picture;
  // A planned file statement has its target and its kept picture.
  if (s.plannedFile && s.current->plan.oneField) {
    if (ChannelSlot* slot = ReadyFileSlot()) {
      FileState& f = *slot->state;
      // The room the general road asks for, so that the buffer is written at
      // the same items either way; the item buffer's fixed part holds any item.
      // (BeginChannelItem's and EndChannelItem's steps, written out: through
      // them this road measured some 6 instructions an item more, buffered.)
      static_assert(kMaxPlannedItemBytes <= sizeof g_ioState.scratch.fixedItem);
      const bool inBuffer = HasBufferRoom(f, kMaxPlannedItemBytes);
      char* out = inBuffer ? f.outputBuffer.get() + f.pendingLength : g_ioState.scratch.fixedItem;
      PlannedField& only = s.current->plan.fields[0];
      size_t length = FormatPlainFixedDouble(value, only.field, only.memo, out);
      length = EndOneFieldItem(s, f, out, length, separator);
      if (inBuffer) {
        CommitPendingBytes(f, static_cast<uint32_t>(length));
      } else {
        WriteToChannel(*slot, out, length, PictureSiteBase(site) + 3);
      }
      return;
    }
  }
  EmitPictureItem(NumericKind::Double, value, separator, site);
}

inline void EndPicture() {
  PictureStatementState& s = g_ioState.picture;
  s.target = nullptr;
  s.current = nullptr;
  s.plannedFile = false;
  s.picture.position.reset();
  if (s.buffersUsed) ReleasePictureBuffers();
}

}  // namespace dovrelt
