// Reading text input: the line reader and the field reader of file
// channels, `SplitField` for both files and the console, and the store of
// a converted number.
//
// File text is scanned byte by byte through the channel's read-ahead
// buffer; a statement consumes exactly what it scans and leaves the rest
// (also the rest of a line) for the next statement.
#include <array>
#include <cmath>
#include <cstring>

#include "io/byte_scan.hpp"
#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/io_state_data.hpp"
#include "io/raise_sites.hpp"
#include "io/read_ahead.hpp"
#include "io/text_to_number.hpp"
#include "values/error_codes.hpp"
#include "values/integer_conversion.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kNul = 0x00;
constexpr char kQuote = '"';

bool IsDelimiter(char c) { return c == ',' || c == ':'; }

// Bytes that only ever join the field they are in (outside quotes, before
// the field has ended): all but NUL, CR, the end-of-file mark, the quote,
// the blank and the delimiters. Runs of them are taken whole.
constexpr std::array<bool, 256> MakePlainFieldBytes() {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = true;
  constexpr unsigned char kSpecial[] = {0x00, 0x0D, 0x1A, '"', ' ', ',', ':'};
  for (const unsigned char c : kSpecial) plain[c] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlainFieldBytes = MakePlainFieldBytes();

// The bytes a line run stops at: NUL (dropped), CR (the end) and the mark
// (the end when it is the file's last byte).
constexpr std::array<bool, 256> MakeLineSpecialBytes() {
  std::array<bool, 256> special{};
  special[0x00] = special[0x0D] = special[0x1A] = true;
  return special;
}
constexpr std::array<bool, 256> kLineSpecialBytes = MakeLineSpecialBytes();

// Consumes the LF that may follow a CR at `position`.
uint32_t SkipLineFeed(ChannelSlot& slot, uint32_t position, uint32_t location) {
  size_t available = 0;
  const char* bytes = ReadAheadBytes(slot, position, 1, available, location);
  if (available != 0 && static_cast<unsigned char>(bytes[0]) == kLineFeed) ++position;
  return position;
}

// Numeric field text, zero-terminated for the conversion.
auto& g_numberText = g_ioState.scratch.numberText;
static_assert(sizeof(g_numberText) == kMaxInputLine + 1);

}  // namespace

// ---- the line reader -----------------------------------------------------------

size_t ReadFileLine(ChannelSlot& slot, char* out) {
  FileState& state = *slot.state;
  if (state.position >= state.size) RaiseRuntimeError(error_code::kReadPastEnd, kReadLineIntoLocation);
  const uint32_t last = state.size - 1;
  uint32_t position = state.position;
  size_t length = 0;
  for (;;) {
    size_t available = 0;
    const char* bytes = ReadAheadBytes(slot, position, kReadAheadSize, available, kReadLineIntoLocation);
    if (available == 0) break;  // the end of the file ends the line
    for (size_t i = 0; i < available; ++i) {
      // A run of ordinary bytes goes whole.
      size_t end = i;
      while (end < available && !kLineSpecialBytes[static_cast<unsigned char>(bytes[end])]) ++end;
      if (end != i) {
        if (end - i > kMaxInputLine - length) RaiseRuntimeError(error_code::kStringTooLong, kReadLineIntoLocation);
        std::memcpy(out + length, bytes + i, end - i);
        length += end - i;
        i = end;
        if (i == available) break;
      }
      const unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == kNul) continue;
      if (byte == kCarriageReturn) {
        state.position = SkipLineFeed(slot, position + static_cast<uint32_t>(i) + 1, kReadLineIntoLocation);
        return length;
      }
      if (byte == kEndOfFileMark && position + i == last) {
        state.position = position + static_cast<uint32_t>(i) + 1;
        return length;
      }
      if (length == kMaxInputLine) RaiseRuntimeError(error_code::kStringTooLong, kReadLineIntoLocation);
      out[length++] = static_cast<char>(byte);
    }
    position += static_cast<uint32_t>(available);
  }
  state.position = position;
  return length;
}

// ---- the field reader ----------------------------------------------------------

size_t ReadFileField(ChannelSlot& slot, bool numericTarget, char* out) {
  FileState& state = *slot.state;
  if (state.position >= state.size) RaiseRuntimeError(error_code::kReadPastEnd, kReadFieldListFileLocation);
  const uint32_t last = state.size - 1;
  enum class Quote { None, Open, Closed } quote = Quote::None;
  bool ended = false;  // nothing more belongs to this field but blanks and its end
  bool data = false;   // a data byte has been taken
  size_t length = 0;
  uint32_t position = state.position;
  const bool spacesJoin = !numericTarget;
  auto append = [&](char byte) {
    if (length == kMaxInputLine) RaiseRuntimeError(error_code::kStringTooLong, kReadFieldListFileLocation);
    out[length++] = byte;
  };
  for (;;) {
    size_t available = 0;
    const char* bytes = ReadAheadBytes(slot, position, kReadAheadSize, available, kReadFieldListFileLocation);
    if (available == 0) break;  // the end of the file ends the field
    for (size_t i = 0; i < available; ++i) {
      const char byte = bytes[i];
      const unsigned char code = static_cast<unsigned char>(byte);
      // Inside a text field that has data, blanks join it as well.
      if ((kPlainFieldBytes[code] || (spacesJoin && data && code == ' ')) && quote != Quote::Open && !ended) {
        // The run ends at a byte that is not plain; a blank ends it only in a number.
        const size_t end = spacesJoin ? FindFirstOf<0x00, 0x0D, 0x1A, '"', ',', ':'>(bytes, i + 1, available)
                                      : FindFirstOf<0x00, 0x0D, 0x1A, '"', ',', ':', ' '>(bytes, i + 1, available);
        if (end - i <= kMaxInputLine - length) {
          std::memcpy(out + length, bytes + i, end - i);
          length += end - i;
          data = true;
          i = end - 1;
          continue;
        }
      }
      const uint32_t here = position + static_cast<uint32_t>(i);
      if (code == kNul) continue;
      const bool finalMark = code == kEndOfFileMark && here == last;
      if (code == kCarriageReturn) {
        state.position = SkipLineFeed(slot, here + 1, kReadFieldListFileLocation);
        return length;
      }
      if (finalMark) {
        if (!data) RaiseRuntimeError(error_code::kReadPastEnd, kReadFieldListFileLocation);
        state.position = here + 1;
        return length;
      }
      if (quote == Quote::Open) {
        if (byte == kQuote) {
          quote = Quote::Closed;
          ended = true;
        }
        append(byte);
        continue;
      }
      if (byte == ' ') {
        if (ended || !data) continue;
        if (numericTarget) {
          ended = true;
        } else {
          append(byte);
        }
        continue;
      }
      if (IsDelimiter(byte)) {
        if (!data && numericTarget) RaiseRuntimeError(error_code::kBadInputField, kReadFieldListFileLocation);
        state.position = here + 1;
        return length;
      }
      if (ended) {
        // This byte starts the next field (after a number, or after text
        // that followed a closing quote).
        state.position = here;
        return length;
      }
      if (byte == kQuote && !data) quote = Quote::Open;
      append(byte);
      // A mark that is not the file's last byte is kept but is not data.
      if (code != kEndOfFileMark) data = true;
    }
    position += static_cast<uint32_t>(available);
  }
  state.position = position;
  return length;
}

// ---- the plain road of a numeric field ---------------------------------------------

bool ReadPlainFileNumber(ChannelSlot& slot, const InputTarget& target) {
  FileState& state = *slot.state;
  if (state.position >= state.size) return false;
  size_t available = 0;
  const char* bytes = ReadAheadBytes(slot, state.position, kReadAheadSize, available, kReadFieldListFileLocation);
  size_t start, end;
  TypedValue number;
  if (!ConvertPlainNumber(bytes, available, target.numericKind(), &start, &end, &number)) return false;
  size_t consumed;
  if (bytes[end] == ',') {
    consumed = end + 1;
  } else if (static_cast<unsigned char>(bytes[end]) == kCarriageReturn) {
    if (end + 1 < available) {
      consumed = end + 2 - (static_cast<unsigned char>(bytes[end + 1]) == kLineFeed ? 0 : 1);
    } else if (state.position + end + 1 == state.size) {
      consumed = end + 1;  // the CR is the file's last byte
    } else {
      return false;  // whether an LF follows is in the next piece of the file
    }
  } else {
    return false;
  }
  state.position += static_cast<uint32_t>(consumed);
  StoreNumber(target, number);
  return true;
}

// ---- SplitField -----------------------------------------------------------------

SplitFieldResult SplitField(const char* text, size_t length, size_t start, const InputTarget& target) {
  SplitFieldResult result;
  if (start == kNoContinuation || start > length) return result;
  const bool numeric = target.IsNumeric();
  size_t i = start;
  while (i < length && text[i] == ' ') ++i;
  size_t fieldStart = i;
  size_t fieldEnd = i;
  result.continuation = kNoContinuation;

  if (i < length && text[i] == kQuote) {
    if (numeric) return result;
    fieldStart = ++i;
    const void* close = std::memchr(text + i, kQuote, length - i);
    if (close == nullptr) {
      // An unclosed quote runs to the end of the text.
      fieldEnd = length;
      while (fieldEnd > fieldStart && text[fieldEnd - 1] == ' ') --fieldEnd;
    } else {
      fieldEnd = static_cast<size_t>(static_cast<const char*>(close) - text);
      i = fieldEnd + 1;
      while (i < length && text[i] == ' ') ++i;
      if (i < length) {
        if (!IsDelimiter(text[i])) return result;
        result.continuation = i + 1;
      }
    }
  } else if (!numeric) {
    // Text runs to the first delimiter, its trailing blanks left out.
    i = FindFirstOf<',', ':'>(text, i, length);
    if (i < length) result.continuation = i + 1;
    fieldEnd = i;
    while (fieldEnd > fieldStart && text[fieldEnd - 1] == ' ') --fieldEnd;
  } else {
    // A number ends at its first blank; only blanks and quotes may follow it.
    bool ended = false;
    for (; i < length; ++i) {
      const char byte = text[i];
      if (IsDelimiter(byte)) {
        result.continuation = i + 1;
        break;
      }
      if (byte == ' ') {
        ended = true;
      } else if (ended) {
        if (byte != kQuote) return result;
      } else {
        fieldEnd = i + 1;
      }
    }
  }

  const size_t fieldLength = fieldEnd - fieldStart;
  if (!numeric) {
    result.text = text + fieldStart;
    result.length = fieldLength;
    result.ok = true;
    return result;
  }
  if (fieldLength == 0) return result;
  const char* field = text + fieldStart;
  if (field[0] == '&') {
    result.number = TypedValue{NumericKind::Double, ParseRadix(field + 1, fieldLength - 1)};
    result.ok = true;
    return result;
  }
  std::memcpy(g_numberText, field, fieldLength);
  g_numberText[fieldLength] = '\0';
  result.ok = ConvertField(g_numberText, target.numericKind(), &result.number);
  return result;
}

// ---- storing ----------------------------------------------------------------------

void StoreNumber(const InputTarget& target, const TypedValue& number) {
  const Extended value = number.value;
  if (!std::isfinite(value)) RaiseRuntimeError(error_code::kOverflow, kFieldStoreRange);
  switch (target.kind()) {
    case InputTarget::Kind::Int16: {
      const Extended rounded = X87RoundInt(value);
      if (!(rounded >= -32768.0L && rounded <= 32767.0L)) RaiseRuntimeError(error_code::kOverflow, kFieldStoreRange);
      target.As<int16_t>() = AssignToInt16(rounded);
      break;
    }
    case InputTarget::Kind::Int32: {
      const Extended rounded = X87RoundInt(value);
      if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) RaiseRuntimeError(error_code::kOverflow, kFieldStoreRange);
      target.As<int32_t>() = AssignToInt32(rounded);
      break;
    }
    case InputTarget::Kind::Single: {
      const float stored = static_cast<float>(value);
      if (std::isinf(stored)) RaiseRuntimeError(error_code::kOverflow, kFieldStoreRange);
      target.As<float>() = stored;
      break;
    }
    case InputTarget::Kind::Double: {
      const double stored = static_cast<double>(value);
      if (std::isinf(stored)) RaiseRuntimeError(error_code::kOverflow, kFieldStoreRange);
      target.As<double>() = stored;
      break;
    }
    case InputTarget::Kind::String: break;
  }
}

}  // namespace dovrelt
