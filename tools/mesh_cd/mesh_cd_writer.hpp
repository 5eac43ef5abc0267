// The data CD writer: the sheet index "zumei.csv" and the sheet files
// "data/NNNN/NNNNNN.mem" in the layout of the GSI 50 m mesh CD, shared by the
// sample generator and the importer so that both write the same records.
//
//   header   1-6 mesh code, 12-15 / 16-19 / 20-23 three years, 24-26 columns,
//            27-29 rows, 30-36 / 37-43 / 44-50 / 51-57 south-west latitude,
//            south-west longitude, north-east latitude, north-east longitude
//            as DDDMMSS, blanks up to 1009 characters;
//   row      1-6 mesh code, 7-9 row number (001 = north), then 200 fields of
//            five characters: elevation in tenths of a metre, right-aligned,
//            "-9999" for no data;
//   index    mesh code, a comma, the sheet name (Shift-JIS);
//   every record ends in CR LF.
//
// Header-only so that the sample generator, which needs nothing but the
// standard library, and the importer share it without a library between them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dovrelt::mesh_cd {

constexpr int kCellsPerSide = 200;
constexpr int kRecordLength = 9 + 5 * kCellsPerSide;  // 1009 characters before CR LF
constexpr int kSheetLatSeconds = 300;                  // 1/12 degree
constexpr int kSheetLonSeconds = 450;                  // 1/8 degree
constexpr int kNoData = -9999;
// The largest and smallest elevations a five-character field holds.
constexpr int kHighestTenths = 99999;
constexpr int kLowestTenths = -9998;

// A second-order square, counted over the whole grid: lat = 8 × latitude band
// + q, lon = 8 × longitude band + v. Neighbours are then just ±1, also across
// the edges of first-order squares.
struct Sheet {
  int lat = 0;
  int lon = 0;

  std::string Code() const {
    int digits[6] = {lat / 80, lat / 8 % 10, lon / 80, lon / 8 % 10, lat % 8, lon % 8};
    std::string code;
    for (int d : digits) code += static_cast<char>('0' + d);
    return code;
  }
  // The rectangle in whole seconds of arc: lat0 = band × 2/3 degree,
  // lon0 = band + 100 degrees, and q/12, v/8 degree on top.
  int SouthSeconds() const { return (lat / 8) * 2400 + (lat % 8) * kSheetLatSeconds; }
  int WestSeconds() const { return (lon / 8 + 100) * 3600 + (lon % 8) * kSheetLonSeconds; }
  int NorthSeconds() const { return SouthSeconds() + kSheetLatSeconds; }
  int EastSeconds() const { return WestSeconds() + kSheetLonSeconds; }

  friend bool operator<(const Sheet& a, const Sheet& b) {
    return a.lat != b.lat ? a.lat < b.lat : a.lon < b.lon;
  }
  friend bool operator==(const Sheet&, const Sheet&) = default;
};

// The sheets that a code names; a code must have 6 digits, the last two 0-7
// (8 and 9 would name a square outside its first-order square, whose header
// angles could not agree with the rectangle the code stands for).
inline std::optional<Sheet> ParseCode(std::string_view code) {
  if (code.size() != 6) return std::nullopt;
  for (char c : code)
    if (c < '0' || c > '9') return std::nullopt;
  int latBand = (code[0] - '0') * 10 + (code[1] - '0');
  int lonBand = (code[2] - '0') * 10 + (code[3] - '0');
  int q = code[4] - '0';
  int v = code[5] - '0';
  if (q > 7 || v > 7) return std::nullopt;
  return Sheet{latBand * 8 + q, lonBand * 8 + v};
}

// Whether a sheet lies on the grid that mesh codes can name (bands 00-99).
inline bool HasCode(const Sheet& sheet) {
  return sheet.lat >= 0 && sheet.lat < 800 && sheet.lon >= 0 && sheet.lon < 800;
}

inline std::string Angle(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%03d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// The header record, without its CR LF. `years` fills positions 12-23.
inline std::string HeaderRecord(const Sheet& sheet, std::string_view years = "199919971994") {
  std::string record = sheet.Code();
  record += "     ";  // 7-11
  std::string yearField(years.substr(0, 12));
  yearField.resize(12, ' ');
  record += yearField;
  record += "200200";  // 24-29: columns, rows
  record += Angle(sheet.SouthSeconds());
  record += Angle(sheet.WestSeconds());
  record += Angle(sheet.NorthSeconds());
  record += Angle(sheet.EastSeconds());
  record.resize(kRecordLength, ' ');
  return record;
}

// Appends row record k (1 = north), without its CR LF, from the 200 tenths
// of that row, west to east; values outside the five characters are clamped.
inline void AppendRowRecord(std::string& out, const Sheet& sheet, int k, const int* tenths) {
  char text[16];
  out += sheet.Code();
  std::snprintf(text, sizeof text, "%03d", k);
  out += text;
  for (int m = 0; m < kCellsPerSide; ++m) {
    int value = tenths[m];
    if (value != kNoData) value = value > kHighestTenths ? kHighestTenths : value < kLowestTenths ? kLowestTenths : value;
    std::snprintf(text, sizeof text, "%5d", value);
    out += text;
  }
}

inline std::string IndexRecord(const Sheet& sheet, std::string_view name) {
  std::string record = sheet.Code();
  record += ',';
  record += name;
  return record;
}

inline std::filesystem::path SheetPath(const std::filesystem::path& root, const Sheet& sheet) {
  std::string code = sheet.Code();
  return root / "data" / code.substr(0, 4) / (code + ".mem");
}

// Writes `bytes` as the whole file, creating its folder; on failure returns
// false with a message naming the file in `error`.
inline bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(file.parent_path(), code);
  if (code) {
    error = "cannot create " + file.parent_path().string() + ": " + code.message();
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// A complete sheet file from 200 × 200 tenths, row 1 (north) first.
inline std::string SheetFileBytes(const Sheet& sheet, const int* tenths, std::string_view years = "199919971994") {
  std::string bytes = HeaderRecord(sheet, years);
  bytes.reserve(static_cast<size_t>(kRecordLength + 2) * (kCellsPerSide + 1));
  bytes += "\r\n";
  for (int k = 1; k <= kCellsPerSide; ++k) {
    AppendRowRecord(bytes, sheet, k, tenths + static_cast<size_t>(k - 1) * kCellsPerSide);
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace dovrelt::mesh_cd
