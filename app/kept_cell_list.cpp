// Keeping the cell list's lines between the extent scan and the assembly.
#include "app/kept_cell_list.hpp"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "io/text_to_number.hpp"
#include "values/extended.hpp"
#include "values/float_status.hpp"
#include "values/integer_conversion.hpp"

namespace dovrelt {
namespace {

// Where the assembly cuts its fields: MID$(line, 2, 13), MID$(line, 18, 12),
// RIGHT$(line, 6) of the 37 characters.
constexpr size_t kLongitudeCut = 1, kLongitudeCutBytes = 13;
constexpr size_t kLatitudeCut = 17, kLatitudeCutBytes = 12;
constexpr size_t kElevationCut = 31, kElevationCutBytes = 6;
constexpr size_t kLineCharacters = 37;

// The elevation field's tenths of a metre, "-999.9" to "9999.9" in the cut.
constexpr int32_t kLowestTenths = -9999;
constexpr int32_t kHighestTenths = 99999;
constexpr int32_t kUnknownTenths = INT32_MIN;

constexpr size_t kChunkBytes = size_t{1} << 20;
// The lines take at most this many chunks: with the grid, the run stays
// within 48 MiB at the largest window.
constexpr size_t kMostChunks = 12;
constexpr size_t kMostBytesALine = 8;

// At most this many different longitudes and latitudes (the window has at
// most 2200 of each), and of whole elevation fields; a table has twice as
// many slots.
constexpr uint32_t kMostCoordinates = 8192;
constexpr uint32_t kMostElevations = 32768;

bool AllDigits(const char* p, size_t n) {
  bool digits = true;
  for (size_t k = 0; k < n; ++k) digits &= static_cast<unsigned char>(p[k] - '0') < 10;
  return digits;
}

// Eight bytes that are all digits: a byte below "0" sets its top bit when
// "0" is taken off, a byte above "9" when 0x46 is added (a borrow or carry
// between bytes comes only from a byte that fails already).
bool AllDigitWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (((word + 0x4646464646464646ull) | (word - 0x3030303030303030ull)) & 0x8080808080808080ull) == 0;
}

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The whole part of a field of the picture the scan writes it with: `whole`
// positions of blanks, an optional minus and digits (in that order).
bool IsWholePart(const char* p, size_t whole) {
  size_t i = 0;
  while (i < whole && p[i] == ' ') ++i;
  if (i < whole && p[i] == '-') ++i;
  return AllDigits(p + i, whole - i);
}

// The tenths the elevation cut stands for: blanks, an optional minus, digits,
// the point and one digit. False for any other text.
bool ElevationTenths(std::string_view cut, int32_t& tenths) {
  size_t i = 0;
  while (i < cut.size() && cut[i] == ' ') ++i;
  const bool negative = i < cut.size() && cut[i] == '-';
  if (negative) ++i;
  int32_t whole = 0;
  const size_t first = i;
  while (i < cut.size() && cut[i] >= '0' && cut[i] <= '9') whole = whole * 10 + (cut[i++] - '0');
  if (i == first || i + 2 != cut.size() || cut[i] != '.' || cut[i + 1] < '0' || cut[i + 1] > '9') return false;
  tenths = whole * 10 + (cut[i + 1] - '0');
  if (negative) tenths = -tenths;
  return tenths >= kLowestTenths && tenths <= kHighestTenths;
}

// Eight bytes at p, as one word.
uint64_t Word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The value the assembly's statement stores for a cut: the program's
// string-to-number function, then the store into a `Double` (its check is
// left to the caller). False where the function would raise.
bool StoredValue(std::string_view cut, double& value) {
  TypedValue number;
  if (!NumericValueOfTextFits(cut, &number)) return false;
  value = static_cast<double>(number.value);
  asm volatile("" : "+x"(value));
  return true;
}

// The value the field list's plain road stores in a `Double` variable for
// a whole field of the scan's picture: the number after the blanks,
// converted for the kind. False where the store would raise.
bool FieldValue(std::string_view field, double& value) {
  size_t first = 0;
  while (first < field.size() && field[first] == ' ') ++first;
  TypedValue number;
  if (!ConvertFieldText(field.data() + first, field.size() - first, NumericKind::Double, &number)) return false;
  if (!std::isfinite(number.value)) return false;
  value = static_cast<double>(number.value);
  asm volatile("" : "+x"(value));
  return !std::isinf(value);
}

// The line the scan writes: two fields of `whole` 4 and nine places and one
// of `whole` 5 and one place, each followed by the point and its places,
// with commas between and CR LF after. The field list's plain road takes
// such a field whole and stops at the byte after it.
bool IsScanLine(std::string_view line) {
  const char* const p = line.data();
  return line.size() == KeptCellList::kLineBytes && p[4] == '.' && p[14] == ',' && p[19] == '.' && p[29] == ',' &&
         p[35] == '.' && p[37] == '\r' && p[38] == '\n' && AllDigitWord(p + 5) && IsDigit(p[13]) &&
         AllDigitWord(p + 20) && IsDigit(p[28]) && IsDigit(p[36]) && IsWholePart(p, 4) && IsWholePart(p + 15, 4) &&
         IsWholePart(p + 30, 5);
}

}  // namespace

// The texts of one cut (up to 16 bytes) and their values, by first meeting.
class KeptCellList::TextTable {
 public:
  using Convert = bool (*)(std::string_view text, double& value);
  TextTable(Convert convert, uint32_t most)
      : convert_(convert), most_(most), slots_(2 * size_t{most}), shift_(64 - std::countr_zero(slots_.size())) {}

  // The number of `text`, taking its value when it is new; false when the
  // table is full or the value would raise (`fresh` tells a new text).
  // The texts of one table all have the same length and are told apart by
  // `key`, 8 to 16 bytes of the line that hold them (the first eight and the
  // last eight): the text itself, or the text with the byte before it.
  bool Find(std::string_view text, uint32_t& number, bool& fresh) { return Find(text, text, number, fresh); }
  bool Find(std::string_view key, std::string_view text, uint32_t& number, bool& fresh) {
    const uint64_t lo = Word(key.data()), hi = Word(key.data() + key.size() - 8);
    const size_t mask = slots_.size() - 1;
    size_t slot = SlotOf(lo, hi);
    for (;; slot = (slot + 1) & mask) {
      Slot& s = slots_[slot];
      if (s.number == 0) break;
      if (s.lo == lo && s.hi == hi) {
        number = s.number - 1;
        fresh = false;
        return true;
      }
    }
    if (values.size() == most_) return false;
    double value;
    if (!convert_(text, value)) return false;
    values.push_back(value);
    slots_[slot] = {lo, hi, static_cast<uint32_t>(values.size())};
    number = static_cast<uint32_t>(values.size() - 1);
    fresh = true;
    return true;
  }

  // The number of a text met before; false for a new one.
  bool Known(std::string_view key, uint32_t& number) const {
    const uint64_t lo = Word(key.data()), hi = Word(key.data() + key.size() - 8);
    for (size_t slot = SlotOf(lo, hi);; slot = (slot + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[slot];
      if (s.number == 0) return false;
      if (s.lo == lo && s.hi == hi) {
        number = s.number - 1;
        return true;
      }
    }
  }

  std::vector<double> values;

 private:
  // The texts differ mostly in their last digits, the top bytes of `hi`:
  // they are turned to the low half before the mixing, and the slot is
  // taken from the product's top bits, which every bit of the key moves.
  size_t SlotOf(uint64_t lo, uint64_t hi) const {
    const uint64_t mixed = lo ^ std::rotl(hi * 0x9E3779B97F4A7C15ull, 32);
    return static_cast<size_t>((mixed * 0xC2B2AE3D27D4EB4Full) >> shift_);
  }

  struct Slot {
    uint64_t lo = 0, hi = 0;
    uint32_t number = 0;  // 1 + the text's number; 0: free
  };
  Convert convert_;
  uint32_t most_;
  std::vector<Slot> slots_;  // a power of two
  int shift_;                // 64 - log2 of the slots
};

// The numbers a whole coordinate field has: its cut's among the cuts, and
// its own among the fields. Both follow from the field's 14 bytes.
class KeptCellList::FieldNumbers {
 public:
  FieldNumbers() : slots_(2 * size_t{kMostCoordinates}) {}

  bool Find(const char* field, uint32_t& cut, uint32_t& whole) const {
    const uint64_t lo = Word(field), hi = Word(field + 6);
    for (size_t slot = SlotOf(lo, hi);; slot = (slot + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[slot];
      if (s.whole == 0) return false;
      if (s.lo == lo && s.hi == hi) {
        cut = s.cut;
        whole = s.whole - 1;
        return true;
      }
    }
  }

  // A field not met before (there are never more of them than of the
  // field table's texts).
  void Put(const char* field, uint32_t cut, uint32_t whole) {
    const uint64_t lo = Word(field), hi = Word(field + 6);
    size_t slot = SlotOf(lo, hi);
    while (slots_[slot].whole != 0) {
      if (slots_[slot].lo == lo && slots_[slot].hi == hi) return;
      slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = {lo, hi, cut, whole + 1};
  }

 private:
  static constexpr int kShift = 64 - std::countr_zero(2 * size_t{kMostCoordinates});
  static size_t SlotOf(uint64_t lo, uint64_t hi) {
    const uint64_t mixed = lo ^ std::rotl(hi * 0x9E3779B97F4A7C15ull, 32);
    return static_cast<size_t>((mixed * 0xC2B2AE3D27D4EB4Full) >> kShift);
  }

  struct Slot {
    uint64_t lo = 0, hi = 0;
    uint32_t cut = 0;
    uint32_t whole = 0;  // 1 + the field's number; 0: free
  };
  std::vector<Slot> slots_;
};

KeptCellList::KeptCellList() = default;
KeptCellList::~KeptCellList() = default;

void KeptCellList::Start() {
  Release();
  keeping_ = true;
  longitudes_ = std::make_unique<TextTable>(StoredValue, kMostCoordinates);
  latitudes_ = std::make_unique<TextTable>(StoredValue, kMostCoordinates);
  longitudeFields_ = std::make_unique<TextTable>(FieldValue, kMostCoordinates);
  latitudeFields_ = std::make_unique<TextTable>(FieldValue, kMostCoordinates);
  elevationFields_ = std::make_unique<TextTable>(FieldValue, kMostElevations);
  readingFields_ = true;
  longitudeNumbers_ = std::make_unique<FieldNumbers>();
  latitudeNumbers_ = std::make_unique<FieldNumbers>();
  elevationFieldTenths_.assign(kMostElevations, kUnknownTenths);
  elevations_.assign(kHighestTenths - kLowestTenths + 1, 0);
  elevationTexts_.assign(kHighestTenths - kLowestTenths + 1, 0);
}

void KeptCellList::Stop() {
  keeping_ = false;
  count_ = 0;
  longitudes_.reset();
  latitudes_.reset();
  longitudeNumbers_.reset();
  latitudeNumbers_.reset();
  std::vector<int32_t>().swap(elevationFieldTenths_);
  std::vector<double>().swap(elevations_);
  std::vector<uint64_t>().swap(elevationTexts_);
  std::vector<int16_t>().swap(rows_);
  std::vector<int16_t>().swap(columns_);
  std::vector<std::unique_ptr<uint8_t[]>>().swap(chunks_);
  used_ = 0;
  lastLongitude_ = lastLatitude_ = 0;
  lastTenths_ = 0;
  readChunk_ = readAt_ = taken_ = 0;
}

void KeptCellList::Release() {
  Stop();
  readingFields_ = false;
  longitudeFields_.reset();
  latitudeFields_.reset();
  elevationFields_.reset();
}

bool KeptCellList::ReadFields(std::string_view line, double& x, double& y, double& h) {
  uint32_t longitude, latitude;
  return ReadLine(line, IsScanLine(line), x, y, h, longitude, latitude);
}

bool KeptCellList::ReadLine(std::string_view line, bool shaped, double& x, double& y, double& h, uint32_t& longitude,
                            uint32_t& latitude) {
  if (!readingFields_ || !shaped || (PeekFloatFlags() & kX87CheckedFlags)) return false;
  uint32_t elevation;
  bool freshLongitude = false, freshLatitude = false, freshElevation = false;
  if (!longitudeFields_->Find(line.substr(0, 14), longitude, freshLongitude) ||
      !latitudeFields_->Find(line.substr(15, 14), latitude, freshLatitude) ||
      !elevationFields_->Find(line.substr(29, 8), line.substr(30, 7), elevation, freshElevation)) {
    return false;  // the field list converts (and raises) again; it leaves the same flags
  }
  if ((freshLongitude || freshLatitude || freshElevation) && (PeekFloatFlags() & kX87CheckedFlags)) {
    // What the conversions raised stays, as the field list leaves it; a
    // value found later would not raise it again, so no more are found.
    readingFields_ = false;
  }
  x = longitudeFields_->values[longitude];
  y = latitudeFields_->values[latitude];
  h = elevationFields_->values[elevation];
  return true;
}

void KeptCellList::PutByte(uint8_t byte) { chunks_.back()[used_++] = byte; }

uint8_t KeptCellList::TakeByte() { return chunks_[readChunk_][readAt_++]; }

void KeptCellList::Add(std::string_view line) {
  uint32_t longitude, latitude;
  AddLine(line, IsScanLine(line), longitude, latitude);
}

bool KeptCellList::AddAndReadFields(std::string_view line, double& x, double& y, double& h) {
  const char* const p = line.data();
  // A line whose three fields were all met before, on lines of the scan's
  // shape, is of that shape itself when its separators are; it converts
  // nothing and leaves the flags as they are, so what Add and ReadFields
  // would do comes from the tables.
  uint32_t longitude, longitudeField, latitude, latitudeField, elevation;
  if (keeping_ && readingFields_ && line.size() == kLineBytes && p[14] == ',' && p[37] == '\r' && p[38] == '\n' &&
      (PeekFloatFlags() & kX87CheckedFlags) == 0 && longitudeNumbers_->Find(p, longitude, longitudeField) &&
      latitudeNumbers_->Find(p + 15, latitude, latitudeField) && elevationFields_->Known(line.substr(29, 8), elevation) &&
      elevationFieldTenths_[elevation] != kUnknownTenths) {
    PutLine(longitude, latitude, elevationFieldTenths_[elevation]);
    x = longitudeFields_->values[longitudeField];
    y = latitudeFields_->values[latitudeField];
    h = elevationFields_->values[elevation];
    return true;
  }
  const bool shaped = IsScanLine(line);
  const bool added = AddLine(line, shaped, longitude, latitude);
  if (!ReadLine(line, shaped, x, y, h, longitudeField, latitudeField)) return false;
  int32_t tenths = 0;
  if (added && ElevationTenths(line.substr(kElevationCut, kElevationCutBytes), tenths)) {
    longitudeNumbers_->Put(p, longitude, longitudeField);
    latitudeNumbers_->Put(p + 15, latitude, latitudeField);
    // Only the elevation text first met for its tenths: another one is
    // converted again by every line that has it.
    if (elevationTexts_[static_cast<size_t>(tenths - kLowestTenths)] == Word(p + kElevationCut - 2) &&
        elevationFields_->Known(line.substr(29, 8), elevation)) {
      elevationFieldTenths_[elevation] = tenths;
    }
  }
  return true;
}

bool KeptCellList::AddLine(std::string_view line, bool shaped, uint32_t& longitude, uint32_t& latitude) {
  if (!keeping_) return false;
  const char* const p = line.data();
  int32_t tenths = 0;
  if (!shaped || !ElevationTenths(line.substr(kElevationCut, kElevationCutBytes), tenths)) return Stop(), false;
  static_assert(kElevationCut + kElevationCutBytes == kLineCharacters);

  // A new text's value is taken here; the flags must then show only what
  // these conversions did.
  const bool clean = (PeekFloatFlags() & kX87CheckedFlags) == 0;
  longitude = 0;
  latitude = 0;
  bool freshLongitude = false, freshLatitude = false;
  if (!clean || !longitudes_->Find(line.substr(kLongitudeCut, kLongitudeCutBytes), longitude, freshLongitude) ||
      !latitudes_->Find(line.substr(kLatitudeCut, kLatitudeCutBytes), latitude, freshLatitude)) {
    if (clean) ReadAndClearFloatFlags();
    return Stop(), false;
  }
  bool fresh = freshLongitude || freshLatitude;
  const size_t at = static_cast<size_t>(tenths - kLowestTenths);
  // The elevation field with the comma before it (never zero).
  const uint64_t text = Word(p + kElevationCut - 2);
  if (elevationTexts_[at] != text) {
    // Another text for tenths already met (leading zeros, say) must give the same value.
    double value;
    if (!StoredValue(line.substr(kElevationCut, kElevationCutBytes), value)) {
      ReadAndClearFloatFlags();
      return Stop(), false;
    }
    fresh = true;
    if (elevationTexts_[at] == 0) {
      elevations_[at] = value;
      elevationTexts_[at] = text;
    } else if (std::memcmp(&elevations_[at], &value, sizeof value) != 0) {
      ReadAndClearFloatFlags();
      return Stop(), false;
    }
  }
  if (fresh && (ReadAndClearFloatFlags() & kX87CheckedFlags)) return Stop(), false;
  return PutLine(longitude, latitude, tenths);
}

bool KeptCellList::PutLine(uint32_t longitude, uint32_t latitude, int32_t tenths) {
  if (chunks_.empty() || used_ > kChunkBytes - kMostBytesALine) {
    if (chunks_.size() == kMostChunks) return Stop(), false;
    chunks_.push_back(std::make_unique<uint8_t[]>(kChunkBytes));
    used_ = 0;
  }
  // The tag: next longitude, same latitude, and the change of tenths + 32
  // when it lies within 31 (0: the tenths follow).
  const bool nextLongitude = longitude == lastLongitude_ + 1;
  const bool sameLatitude = latitude == lastLatitude_;
  const int32_t change = tenths - lastTenths_;
  const bool smallChange = change >= -31 && change <= 31;
  PutByte(static_cast<uint8_t>((nextLongitude ? 0x80 : 0) | (sameLatitude ? 0x40 : 0) |
                               (smallChange ? change + 32 : 0)));
  if (!nextLongitude) {
    PutByte(static_cast<uint8_t>(longitude));
    PutByte(static_cast<uint8_t>(longitude >> 8));
  }
  if (!sameLatitude) {
    PutByte(static_cast<uint8_t>(latitude));
    PutByte(static_cast<uint8_t>(latitude >> 8));
  }
  if (!smallChange) {
    const auto offset = static_cast<uint32_t>(tenths - kLowestTenths);
    PutByte(static_cast<uint8_t>(offset));
    PutByte(static_cast<uint8_t>(offset >> 8));
    PutByte(static_cast<uint8_t>(offset >> 16));
  }
  lastLongitude_ = longitude;
  lastLatitude_ = latitude;
  lastTenths_ = tenths;
  ++count_;
  return true;
}

bool KeptCellList::Prepare(const DataExtent& extent, double latStep, double lonStep, double addend) {
  if (!keeping_) return false;
  if (PeekFloatFlags() & kX87CheckedFlags) {
    Stop();
    return false;
  }
  // The counts of the assembly's statements 184 and 185 (GridCount).
  const auto counts = [addend](const std::vector<double>& values, double low, double step,
                               std::vector<int16_t>& out) {
    out.resize(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
      const Extended count = (Extended{values[k]} - low) / step + addend;
      asm volatile("" : : "f"(count));
      if (ReadAndClearFloatFlags() & kX87CheckedFlags) return false;
      if (!(count >= -32768.5L && count < 32767.5L)) return false;
      out[k] = AssignToInt16(count);
    }
    return true;
  };
  if (!counts(latitudes_->values, extent.latmin, latStep, rows_) ||
      !counts(longitudes_->values, extent.lonmin, lonStep, columns_)) {
    ReadAndClearFloatFlags();
    Stop();
    return false;
  }
  ReadFromTheStart();
  return true;
}

void KeptCellList::ReadFromTheStart() {
  lastLongitude_ = lastLatitude_ = 0;
  lastTenths_ = 0;
  readChunk_ = readAt_ = taken_ = 0;
}

bool KeptCellList::Rewind() {
  if (!keeping_ || taken_ != count_) {
    Release();
    return false;
  }
  ReadFromTheStart();
  return true;
}

bool KeptCellList::Next(Cell& cell) {
  if (taken_ == count_) return false;
  // A line starts in a new chunk where the keeping started one: a line
  // never runs over the end of a chunk.
  if (readAt_ > kChunkBytes - kMostBytesALine) {
    ++readChunk_;
    readAt_ = 0;
  }
  const uint8_t tag = TakeByte();
  uint32_t longitude = lastLongitude_ + 1, latitude = lastLatitude_;
  if (!(tag & 0x80)) {
    longitude = TakeByte();
    longitude |= static_cast<uint32_t>(TakeByte()) << 8;
  }
  if (!(tag & 0x40)) {
    latitude = TakeByte();
    latitude |= static_cast<uint32_t>(TakeByte()) << 8;
  }
  int32_t tenths;
  if (tag & 0x3F) {
    tenths = lastTenths_ + static_cast<int32_t>(tag & 0x3F) - 32;
  } else {
    uint32_t offset = TakeByte();
    offset |= static_cast<uint32_t>(TakeByte()) << 8;
    offset |= static_cast<uint32_t>(TakeByte()) << 16;
    tenths = static_cast<int32_t>(offset) + kLowestTenths;
  }
  lastLongitude_ = longitude;
  lastLatitude_ = latitude;
  lastTenths_ = tenths;
  ++taken_;
  cell.x = longitudes_->values[longitude];
  cell.y = latitudes_->values[latitude];
  cell.h = elevations_[static_cast<size_t>(tenths - kLowestTenths)];
  cell.row = rows_[latitude];
  cell.column = columns_[longitude];
  return true;
}

}  // namespace dovrelt
