// The formatted-output statement: one picture for a run of numeric items.
// An item's text is built whole in a buffer that lives as long as the
// program (literal text, field text, literal text, line end) and handed to the
// target in one write together with the line state it leaves, so a failure
// anywhere before the write leaves the target untouched.
#include "io/picture_statement.hpp"

#include <cstdlib>
#include <new>
#include <string>

#include "io/console_port.hpp"
#include "io/raise_sites.hpp"
#include "values/error_codes.hpp"
#include "values/picture_format.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

// Buffers up to this size stay allocated between statements.
constexpr size_t kKeptCapacity = 4096;

// A program uses few pictures, each for many items: the fields of the
// picture last begun are kept, each parsed once, until a statement begins
// with a different picture text.
constexpr size_t kKeptFieldsPictureLength = 64;

struct KeptField {
  PictureField field;
  uint8_t end = 0;  // the position after the field
  bool known = false;
};

struct PictureStatement {
  OutputTarget* target = nullptr;
  PictureFormat picture;
  std::string text;  // the current item's bytes
  std::string keptFor;  // the picture text the kept fields belong to
  KeptField kept[kKeptFieldsPictureLength];
};

PictureStatement g_statement;

uint32_t SiteBase(PictureItemSite site) {
  switch (site) {
    case PictureItemSite::Int16Item:
      return kPictureInt16Sites;
    case PictureItemSite::DoubleVariable:
      return kPictureDoubleVariableSites;
    case PictureItemSite::DoubleExpression:
      return kPictureDoubleExpressionSites;
  }
  return kPictureDoubleVariableSites;
}

// The field at `position`, which moves past it.
PictureField FieldAt(PictureStatement& s, std::string_view picture, size_t& position) {
  if (picture.size() > kKeptFieldsPictureLength) return ParsePictureField(picture, position);
  KeptField& k = s.kept[position];
  if (!k.known) {
    size_t end = position;
    k.field = ParsePictureField(picture, end);
    k.end = static_cast<uint8_t>(end);
    k.known = true;
  }
  position = k.end;
  return k.field;
}

void Release(std::string& buffer) {
  if (buffer.capacity() > kKeptCapacity) {
    std::string().swap(buffer);
  } else {
    buffer.clear();
  }
}

}  // namespace

PictureItemSite PictureItemSiteFor(NumericKind kind) {
  return kind == NumericKind::Int16 ? PictureItemSite::Int16Item : PictureItemSite::DoubleVariable;
}

void BeginPicture(OutputTarget& target, std::string_view picture) {
  g_statement.target = &target;
  g_statement.picture.position = 0;
  try {
    g_statement.picture.bytes.assign(picture.data(), picture.size());
    if (picture.size() <= kKeptFieldsPictureLength && g_statement.keptFor != picture) {
      g_statement.keptFor.assign(picture.data(), picture.size());
      for (KeptField& k : g_statement.kept) k.known = false;
    }
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(error_code::kOutOfMemory, target.IsConsole() ? kPictureConsoleMemory : kPictureFileMemory);
  }
}

void EmitPictureItem(NumericKind kind, Extended value, ItemSeparator separator, PictureItemSite site) {
  PictureStatement& s = g_statement;
  if (s.target == nullptr) std::abort();  // an item outside a formatted-output statement
  OutputTarget& target = *s.target;
  const uint32_t base = SiteBase(site);
  const std::string_view picture = s.picture.bytes;
  size_t position = s.picture.position.value_or(0);

  LineState state = target.ReadLineState(base + 2);
  const bool console = target.IsConsole();
  LineState line = state;
  if (console) line.width = 0;  // the console wraps by itself

  std::string& text = s.text;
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

void EndPicture() {
  g_statement.target = nullptr;
  g_statement.picture.position.reset();
  Release(g_statement.picture.bytes);
  Release(g_statement.text);
}

}  // namespace dovrelt
