// Decimal text to hundredths, in one pass over the text. Digits are added up
// in a 64-bit integer; past 12 significant digits a value is beyond the
// limit anyway, so the sum stops there and no text overflows it.
#include "tools/import/decimal_hundredths.hpp"

#include <cctype>

#include "tools/import/import_limits.hpp"

namespace dovrelt::import {

namespace {

bool EqualsNoCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Hundredths ParseHundredths(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Whole metres (leading zeros skipped), then up to two decimals, then
  // zeros only.
  int64_t value = 0;
  int digits = 0, significant = 0;
  for (; p != end && *p == '0'; ++p) ++digits;
  for (; p != end && IsDigit(*p); ++p, ++significant)
    if (significant < 12) value = value * 10 + (*p - '0');
  digits += significant;
  int decimals = 0;
  bool extraDigit = false;
  if (p != end && *p == '.') {
    ++p;
    for (; p != end && IsDigit(*p); ++p, ++digits) {
      if (decimals < 2) value = value * 10 + (*p - '0'), ++decimals;
      else if (*p != '0') extraDigit = true;
    }
  }
  if (p != end) {
    // Not a decimal: maybe one of the words for no finite value.
    std::string_view word = text;
    if (word[0] == '+' || word[0] == '-') word.remove_prefix(1);
    if (EqualsNoCase(word, "inf") || EqualsNoCase(word, "infinity") || EqualsNoCase(word, "nan"))
      return {DecimalKind::kOutOfRange, 0};
    return {DecimalKind::kNotANumber, 0};
  }
  if (digits == 0) return {DecimalKind::kNotANumber, 0};
  if (extraDigit) return {DecimalKind::kTooManyDecimals, 0};
  for (; decimals < 2; ++decimals) value *= 10;
  if (significant > 12 || value > kMaxHundredths) return {DecimalKind::kOutOfRange, 0};
  return {DecimalKind::kValue, negative ? -value : value};
}

}  // namespace dovrelt::import
