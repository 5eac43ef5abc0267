// Console text between Shift-JIS and UTF-8, one character at a time: the
// loops over whole texts, on top of the platform's character conversions.
#include "platform/console_encoding.hpp"

#include <cstdio>
#include <optional>

#include "platform/environment_setting.hpp"
#include "platform/shift_jis_path.hpp"

namespace dovrelt {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One UTF-8 character: its length when well formed, else 0.
size_t Utf8CharacterLength(const uint8_t* b, size_t count) {
  // The first byte is read before `count` is looked at, so `count` must be at least 1; the loop in
  // `AnswerToShiftJis` keeps to that.
  const uint8_t first = b[0];
  if (first < 0x80) return 1;
  size_t length = Utf8SequenceLength(first);
  if (length == 0 || count < length) return 0;
  // The second byte's range shuts out overlong forms, surrogates and code
  // points above U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  // Examples of what each bound refuses: E0 9F BF would be U+07FF, which fits two bytes; ED A0 80
  // would be the surrogate U+D800; F0 8F BF BF would be U+FFFF, which fits three bytes; F4 90 80
  // 80 would be U+110000.
  if (first == 0xE0) low = 0xA0;
  if (first == 0xED) high = 0x9F;
  if (first == 0xF0) low = 0x90;
  if (first == 0xF4) high = 0x8F;
  if (b[1] < low || b[1] > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((b[k] & 0xC0) != 0x80) return 0;
  return length;
}

size_t ShiftJisCharacterLength(const uint8_t* b, size_t count) {
  const uint8_t first = b[0];
  // 0xA1 to 0xDF are the half-width katakana, each a whole character in one byte.
  if (first < 0x80 || (first >= 0xA1 && first <= 0xDF)) return 1;
  if (!IsShiftJisLeadByte(first) || count < 2) return 0;
  const uint8_t second = b[1];
  // Only the shape of the pair is tested, so a pair with no character assigned to it still counts
  // as 2. The gap at 0x7F is part of the encoding.
  return (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC) ? 2 : 0;
}

uint32_t CodePoint(const uint8_t* b, size_t length) {
  if (length == 1) return b[0];
  // The mask keeps the payload bits of the first byte. For E3 81 82 it is 0x0F, leaving 3; the
  // loop then makes 0xC1 and finally 0x3042.
  uint32_t value = b[0] & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) value = (value << 6) | (b[k] & 0x3F);
  return value;
}

}  // namespace

StreamEncoding StreamEncodingOfLocale(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return StreamEncoding::Utf8;
  std::string_view set = locale.substr(dot + 1);
  // Without an "@", `find` gives npos and `substr` keeps the whole rest.
  set = set.substr(0, set.find('@'));
  std::string name;
  for (char c : set)
    if (c != '-' && c != '_') name += Lower(c);
  for (const char* shiftJis : {"sjis", "shiftjis", "cp932", "windows31j", "mskanji", "pck"})
    if (name == shiftJis) return StreamEncoding::ShiftJis;
  return StreamEncoding::Utf8;
}

StreamEncoding StreamEncodingFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string_view> value = EnvironmentSetting(name);
    // The first non-empty variable decides alone, even when it names no character set: LC_ALL=C
    // gives UTF-8 although LANG may be ja_JP.SJIS.
    if (value && !value->empty()) return StreamEncodingOfLocale(*value);
  }
  return StreamEncoding::Utf8;
}

size_t CharacterLength(StreamEncoding encoding, const uint8_t* bytes, size_t count) {
  return encoding == StreamEncoding::Utf8 ? Utf8CharacterLength(bytes, count) : ShiftJisCharacterLength(bytes, count);
}

bool ConsoleEncoding::AnswerToShiftJis(StreamEncoding encoding, const char* text, size_t count, std::string& out,
                                       std::string& refusal) const {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  // Characters are appended as the loop goes, so both refusals cut `out` back to this length to
  // keep the caller's earlier text and nothing of the answer.
  const size_t kept = out.size();
  char line[160];
  for (size_t i = 0; i < count;) {
    const size_t length = CharacterLength(encoding, bytes + i, count - i);
    if (length == 0) {
      std::snprintf(line, sizeof line, "byte 0x%02X (byte %zu of the answer) is not %s", bytes[i], i + 1,
                    encoding == StreamEncoding::Utf8 ? "UTF-8" : "Shift-JIS");
      refusal = line;
      out.resize(kept);
      return false;
    }
    // ASCII bytes and text already in Shift-JIS are copied as they stand; only longer UTF-8
    // characters need the converter.
    if (encoding == StreamEncoding::ShiftJis || length == 1) {
      out.append(text + i, length);
    } else {
      char sjis[2];
      const size_t n = CharacterToShiftJis(bytes + i, length, sjis);
      if (n == 0) {
        std::snprintf(line, sizeof line, "U+%04X (byte %zu of the answer) has no Shift-JIS form",
                      static_cast<unsigned>(CodePoint(bytes + i, length)), i + 1);
        refusal = line;
        out.resize(kept);
        return false;
      }
      out.append(sjis, n);
    }
    i += length;
  }
  return true;
}

size_t Utf8SequenceLength(uint8_t first) {
  if (first < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to 0, as do the
  // continuation bytes 0x80 to 0xBF.
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

void ConsoleEncoding::TextToUtf8(const char* shiftJis, size_t count, std::string& out) const {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(shiftJis);
  size_t i = 0;
  while (i < count) {
    if (bytes[i] < 0x80) {
      out.push_back(static_cast<char>(bytes[i++]));
      continue;
    }
    // The length is never 0, so the loop moves on even when the conversion fails.
    size_t length = IsShiftJisLeadByte(bytes[i]) && i + 1 < count ? 2 : 1;
    char utf8[4];
    size_t n = CharacterToUtf8(bytes + i, length, utf8);
    if (n == 0) {
      out.push_back('?');
    } else {
      out.append(utf8, n);
    }
    i += length;
  }
}

void ConsoleEncoding::TextToShiftJis(const char* utf8, size_t count, std::string& out) const {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
  size_t i = 0;
  while (i < count) {
    size_t length = Utf8SequenceLength(bytes[i]);
    // Skipping a single byte lets the scan pick up again at the next possible first byte. A text
    // ending in E3 81 loses both bytes, one per turn.
    if (length == 0 || i + length > count) {
      ++i;
      continue;
    }
    char sjis[2];
    size_t n = CharacterToShiftJis(bytes + i, length, sjis);
    // When `n` is 0 this appends nothing, which is how a character without a counterpart is left
    // out.
    out.append(sjis, n);
    i += length;
  }
}

}  // namespace dovrelt
