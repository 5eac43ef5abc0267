// The year fields of the sheet headers (positions 12-23: survey, edition
// and revision year on the old CD). They come from the data, never from the
// clock, so the same inputs give the same bytes on any day:
//   1. the latest year among the dates the sources carry (a GSI DEM's
//      lfSpanFr and devDate);
//   2. else the year of SOURCE_DATE_EPOCH (seconds since 1970, UTC);
//   3. else 1900, which says "no date known" in the form readers check
//      (GDAL's JDEM driver takes a sheet only when each year starts with 19
//      or 20).
#pragma once

#include <string>

namespace dovrelt::import {

class HeaderYears {
 public:
  // A source's year; 0 (no date) is ignored.
  void Note(int year) {
    if (year > latest_) latest_ = year;
  }

  // The twelve characters: the year three times. `sourceDateEpoch` is the
  // text of SOURCE_DATE_EPOCH, or null when it is not set.
  std::string Field(const char* sourceDateEpoch) const;

 private:
  int latest_ = 0;
};

// The UTC year of `seconds` since 1970, or 0 when the text is not a whole
// number of seconds within years 1970-9999.
int YearOfEpochSeconds(const char* text);

}  // namespace dovrelt::import
