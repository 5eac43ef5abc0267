// Decimal text to hundredths. Digits are added up in a 64-bit integer that
// stops growing once past the limit, so no text overflows it.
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
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (EqualsNoCase(text, "inf") || EqualsNoCase(text, "infinity") || EqualsNoCase(text, "nan"))
    return {DecimalKind::kOutOfRange, 0};

  constexpr int64_t kCeiling = kMaxHundredths + 1;  // "beyond the limit"
  int64_t value = 0;
  int digits = 0, decimals = 0;
  bool point = false, extraDigit = false;
  auto add = [&](int digit) {
    if (value < kCeiling) value = value * 10 + digit;
    if (value > kCeiling) value = kCeiling;
  };
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (IsDigit(c)) {
      ++digits;
      if (!point) {
        add(c - '0');
      } else if (decimals < 2) {
        add(c - '0');
        ++decimals;
      } else if (c != '0') {
        extraDigit = true;
      }
    } else {
      return {DecimalKind::kNotANumber, 0};
    }
  }
  if (digits == 0) return {DecimalKind::kNotANumber, 0};
  if (extraDigit) return {DecimalKind::kTooManyDecimals, 0};
  for (; decimals < 2; ++decimals) add(0);
  if (value > kMaxHundredths) return {DecimalKind::kOutOfRange, 0};
  return {DecimalKind::kValue, negative ? -value : value};
}

}  // namespace dovrelt::import
