// The header years: the civil year of an epoch second in integer arithmetic
// (days to year as in the proleptic Gregorian calendar), no time zone.
#include "tools/import/header_years.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace dovrelt::import {

int YearOfEpochSeconds(const char* text) {
  if (text == nullptr) return 0;
  int64_t seconds = 0;
  const char* end = text + std::strlen(text);
  auto parsed = std::from_chars(text, end, seconds);
  if (parsed.ec != std::errc() || parsed.ptr != end || seconds < 0) return 0;
  constexpr int64_t kEndOf9999 = int64_t{253402300799};
  if (seconds > kEndOf9999) return 0;
  std::chrono::sys_days day{std::chrono::days{seconds / 86400}};
  return static_cast<int>(std::chrono::year_month_day{day}.year());
}

std::string HeaderYears::Field(const char* sourceDateEpoch) const {
  constexpr int kNoDateKnown = 1900;
  int year = latest_ > 0 && latest_ <= 9999 ? latest_ : YearOfEpochSeconds(sourceDateEpoch);
  if (year < kNoDateKnown) year = kNoDateKnown;
  std::string text = std::to_string(year);
  return text + text + text;
}

}  // namespace dovrelt::import
