// make_sample_cd: writes a sample data CD folder for users without the real CD.
//
//   make_sample_cd OUTDIR [--preset tokyo|bench] [--sheets CODE,CODE,...]
//                         [--block CODE ROWSxCOLS]
//                         [--duplicate CODE] [--nodata-row CODE:ROW]
//                         [--short-row CODE:ROW:LENGTH] [--truncate CODE:ROWS]
//
// The folder holds "zumei.csv" (one record per sheet: the mesh code and a
// Shift-JIS sheet name) and "data/NNNN/NNNNNN.mem" for every sheet, laid out
// as on the GSI 50 m mesh CD, so that other readers of the format accept them
// (the records are made by the CD writer, tools/mesh_cd/mesh_cd_writer.hpp,
// which the importer shares).
//
// The elevations come from one analytic terrain over the whole country, so
// adjacent sheets fit together: a sea with a wavy coast to the south-east of
// Tokyo ("-9999"), a flat coastal plain, and hills cut by valleys inland, with
// slopes falling in every direction. The terrain uses only IEEE arithmetic
// and floor (no library transcendentals), so every machine writes the same
// bytes. Existing files are overwritten.
//
// Exit status: 0 done, 1 a file could not be written, 2 bad arguments.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace {

using dovrelt::mesh_cd::kCellsPerSide;
using dovrelt::mesh_cd::kNoData;
using dovrelt::mesh_cd::kRecordLength;
using dovrelt::mesh_cd::ParseCode;
using dovrelt::mesh_cd::Sheet;

constexpr double kCellLatSeconds = 1.5;
constexpr double kCellLonSeconds = 2.25;

// ---- sheet names -----------------------------------------------------------

// Shift-JIS bytes. Each 2 × 2 group of sheets shares a place name and the
// suffix tells the four apart; the group of 533945 is Tokyo.
const char* const kPlaces[] = {
    "\x93\x8c\x8b\x9e",          // 東京
    "\x89\xa1\x95\x6c",          // 横浜
    "\x90\xe7\x97\x74",          // 千葉
    "\x91\xe5\x8b\x7b",          // 大宮
    "\x90\xec\x89\x7a",          // 川越
    "\x94\xaa\x89\xa4\x8e\x71",  // 八王子
    "\x90\xc2\x94\x7e",          // 青梅
    "\x92\x81\x95\x83",          // 秩父
};
const char* const kQuarters[2][2] = {
    {"\x93\xec\x90\xbc\x95\x94", "\x93\xec\x93\x8c\x95\x94"},  // 南西部, 南東部
    {"\x96\x6b\x90\xbc\x95\x94", "\x96\x6b\x93\x8c\x95\x94"},  // 北西部, 北東部
};

std::string SheetName(const Sheet& sheet) {
  std::string name = kPlaces[((sheet.lat / 2) * 3 + sheet.lon / 2) % 8];
  name += kQuarters[sheet.lat % 2][sheet.lon % 2];
  return name;
}

// ---- terrain ---------------------------------------------------------------

// A smooth wave of period 1 between -1 and 1, 1 at the integers; the
// polynomial stands in for a cosine so that the result needs no libm.
double Wave(double x) {
  double u = 2.0 * (x - std::floor(x)) - 1.0;
  double b = 1.0 - u * u;
  return 1.0 - 2.0 * b * b;
}

double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Elevation in tenths of a metre at a point (degrees), or kNoData for sea.
int TerrainTenths(double lat, double lon) {
  // Distance inland from a coast running north-east past Tokyo, with bays.
  double inland = (lat - 35.64) - 0.5 * (lon - 139.72) + 0.006 * Wave(lon / 0.04);
  if (inland < 0.0) return kNoData;
  // The plain is exactly level for its first 0.02 degree, then rises to the hills.
  double rise = SmoothStep((inland - 0.02) / 0.15);
  double hills = 0.5 + 0.4 * Wave(lat / 0.05) * Wave(lon / 0.06) + 0.1 * Wave((lat + lon) / 0.021);
  // Valleys every 0.07 degree of latitude, meandering with longitude.
  double across = (lat - 0.03 * Wave(lon / 0.1)) / 0.07;
  double offset = (across - std::floor(across) - 0.5) * 0.07 / 0.006;
  double trough = std::max(0.0, 1.0 - offset * offset);
  double valley = 60.0 * trough * trough;
  double metres = 3.0 + rise * (70.0 + 180.0 * hills - valley);
  return static_cast<int>(std::floor(metres * 10.0 + 0.5));
}

// ---- what to write ---------------------------------------------------------

struct RowFixture {
  std::string code;
  int row = 0;
  int length = -1;  // -1: the row is all "-9999"; else cut to this many characters
};

struct Plan {
  std::string outdir;
  std::vector<Sheet> sheets;                       // index order
  std::vector<std::string> duplicates;             // codes indexed twice
  std::vector<RowFixture> rows;                    // changed row records
  std::vector<std::pair<std::string, int>> truncations;  // sheets with fewer rows
};

// ---- records ---------------------------------------------------------------

// Row k (1 = north); cells are sampled at their centres.
std::string RowRecord(const Sheet& sheet, int k, bool noData) {
  int tenths[kCellsPerSide];
  double latSeconds = sheet.SouthSeconds() + (kCellsPerSide - k) * kCellLatSeconds + kCellLatSeconds / 2;
  for (int m = 1; m <= kCellsPerSide; ++m) {
    double lonSeconds = sheet.WestSeconds() + (m - 1) * kCellLonSeconds + kCellLonSeconds / 2;
    tenths[m - 1] = noData ? kNoData : TerrainTenths(latSeconds / 3600.0, lonSeconds / 3600.0);
  }
  std::string record;
  dovrelt::mesh_cd::AppendRowRecord(record, sheet, k, tenths);
  return record;
}

bool WriteSheet(const Plan& plan, const Sheet& sheet, const std::filesystem::path& file, std::string& error) {
  std::string code = sheet.Code();
  int rows = kCellsPerSide;
  for (const auto& [c, n] : plan.truncations)
    if (c == code) rows = n;
  std::string bytes = dovrelt::mesh_cd::HeaderRecord(sheet) + "\r\n";
  for (int k = 1; k <= rows; ++k) {
    bool noData = false;
    int length = -1;
    for (const RowFixture& f : plan.rows) {
      if (f.code != code || f.row != k) continue;
      if (f.length < 0) noData = true;
      else length = f.length;
    }
    std::string record = RowRecord(sheet, k, noData);
    if (length >= 0 && length < static_cast<int>(record.size())) record.resize(length);
    bytes += record;
    bytes += "\r\n";
  }
  return dovrelt::mesh_cd::WriteWholeFile(file, bytes, error);
}

int Write(const Plan& plan) {
  namespace fs = std::filesystem;
  fs::path root = plan.outdir;
  std::string index, error;
  std::set<std::string> written;
  for (const Sheet& sheet : plan.sheets) {
    std::string code = sheet.Code();
    int copies = 1 + static_cast<int>(std::count(plan.duplicates.begin(), plan.duplicates.end(), code));
    for (int i = 0; i < copies; ++i) index += dovrelt::mesh_cd::IndexRecord(sheet, SheetName(sheet)) + "\r\n";
    if (!written.insert(code).second) continue;
    if (!WriteSheet(plan, sheet, dovrelt::mesh_cd::SheetPath(root, sheet), error)) {
      std::cerr << "make_sample_cd: " << error << "\n";
      return 1;
    }
  }
  if (!dovrelt::mesh_cd::WriteWholeFile(root / "zumei.csv", index, error)) {
    std::cerr << "make_sample_cd: " << error << "\n";
    return 1;
  }

  int south = plan.sheets[0].SouthSeconds(), north = plan.sheets[0].NorthSeconds();
  int west = plan.sheets[0].WestSeconds(), east = plan.sheets[0].EastSeconds();
  for (const Sheet& s : plan.sheets) {
    south = std::min(south, s.SouthSeconds());
    north = std::max(north, s.NorthSeconds());
    west = std::min(west, s.WestSeconds());
    east = std::max(east, s.EastSeconds());
  }
  std::printf("%zu sheets in %s: latitude %.6f to %.6f, longitude %.6f to %.6f\n", written.size(),
              plan.outdir.c_str(), south / 3600.0, north / 3600.0, west / 3600.0, east / 3600.0);
  return 0;
}

// ---- command line ----------------------------------------------------------

void Usage() {
  std::cerr << "usage: make_sample_cd OUTDIR [--preset tokyo|bench] [--sheets CODE,CODE,...]\n"
               "                      [--block CODE ROWSxCOLS] [--duplicate CODE]\n"
               "                      [--nodata-row CODE:ROW] [--short-row CODE:ROW:LENGTH]\n"
               "                      [--truncate CODE:ROWS]\n"
               "  --preset tokyo  3 x 3 sheets 533934..533956 (default): coast, plain and hills\n"
               "                  around 35.60-35.70 N, 139.65-139.80 E\n"
               "  --preset bench  11 x 11 sheets from 533844 (2200 x 2200 cells)\n"
               "  --block         ROWS sheets northwards by COLS eastwards from the south-west sheet CODE\n"
               "  --duplicate     index CODE twice, the second record right after the first\n"
               "  --nodata-row    row ROW of sheet CODE is all \"-9999\"\n"
               "  --short-row     row record ROW of sheet CODE is cut to LENGTH characters\n"
               "  --truncate      sheet CODE has only ROWS row records\n";
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<int> ParseCount(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::vector<Sheet> Block(const Sheet& southWest, int rows, int cols) {
  std::vector<Sheet> sheets;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) sheets.push_back(Sheet{southWest.lat + r, southWest.lon + c});
  std::sort(sheets.begin(), sheets.end(),
            [](const Sheet& a, const Sheet& b) { return a.Code() < b.Code(); });
  return sheets;
}

std::optional<Plan> ParseArguments(int argc, char** argv) {
  Plan plan;
  bool selected = false;
  auto fail = [](const std::string& why) {
    std::cerr << "make_sample_cd: " << why << "\n";
    return std::nullopt;
  };
  auto select = [&](std::vector<Sheet> sheets) {
    plan.sheets = std::move(sheets);
    bool again = selected;
    selected = true;
    return !again;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg.rfind("--", 0) != 0) {
      if (!plan.outdir.empty()) return fail("more than one output folder: " + arg);
      plan.outdir = arg;
    } else if (!hasValue) {
      return fail("missing value after " + arg);
    } else if (arg == "--preset") {
      std::string name = argv[++i];
      std::vector<Sheet> sheets;
      if (name == "tokyo") sheets = Block(*ParseCode("533934"), 3, 3);
      else if (name == "bench") sheets = Block(*ParseCode("533844"), 11, 11);
      else return fail("unknown preset: " + name);
      if (!select(std::move(sheets))) return fail("choose the sheets only once");
    } else if (arg == "--sheets") {
      std::vector<Sheet> sheets;
      for (const std::string& code : Split(argv[++i], ',')) {
        std::optional<Sheet> sheet = ParseCode(code);
        if (!sheet) return fail("not a second-order mesh code: \"" + code + "\"");
        sheets.push_back(*sheet);
      }
      if (!select(std::move(sheets))) return fail("choose the sheets only once");
    } else if (arg == "--block") {
      std::optional<Sheet> corner = ParseCode(argv[++i]);
      if (!corner) return fail(std::string("not a second-order mesh code: \"") + argv[i] + "\"");
      if (i + 1 >= argc) return fail("missing size after --block");
      std::vector<std::string> size = Split(argv[++i], 'x');
      std::optional<int> rows = size.size() == 2 ? ParseCount(size[0], 1, 64) : std::nullopt;
      std::optional<int> cols = size.size() == 2 ? ParseCount(size[1], 1, 64) : std::nullopt;
      if (!rows || !cols) return fail(std::string("block size must be ROWSxCOLS, 1 to 64 each: ") + argv[i]);
      if (corner->lat + *rows > 800 || corner->lon + *cols > 800)
        return fail("block runs past mesh code 99 of its bands");
      if (!select(Block(*corner, *rows, *cols))) return fail("choose the sheets only once");
    } else if (arg == "--duplicate") {
      plan.duplicates.push_back(argv[++i]);
    } else if (arg == "--nodata-row" || arg == "--short-row" || arg == "--truncate") {
      std::vector<std::string> parts = Split(argv[++i], ':');
      bool shortRow = arg == "--short-row";
      if (parts.size() != (shortRow ? 3u : 2u)) return fail("bad value for " + arg + ": " + argv[i]);
      std::optional<int> number = ParseCount(parts[1], arg == "--truncate" ? 0 : 1, kCellsPerSide);
      if (!number) return fail("row out of range 1..200 in " + arg + " " + argv[i]);
      if (arg == "--truncate") {
        plan.truncations.emplace_back(parts[0], *number);
      } else {
        std::optional<int> length = shortRow ? ParseCount(parts[2], 0, kRecordLength) : std::optional<int>(-1);
        if (!length) return fail("length out of range 0..1009 in " + arg + " " + argv[i]);
        plan.rows.push_back(RowFixture{parts[0], *number, *length});
      }
    } else {
      return fail("unknown option: " + arg);
    }
  }
  if (plan.outdir.empty()) return fail("no output folder given");
  if (!selected) plan.sheets = Block(*ParseCode("533934"), 3, 3);
  if (plan.sheets.empty()) return fail("no sheets chosen");

  std::set<std::string> codes;
  for (const Sheet& s : plan.sheets) codes.insert(s.Code());
  std::vector<std::string> named = plan.duplicates;
  for (const RowFixture& f : plan.rows) named.push_back(f.code);
  for (const auto& t : plan.truncations) named.push_back(t.first);
  for (const std::string& code : named)
    if (!codes.count(code)) return fail("sheet " + code + " is not among the chosen sheets");
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Plan> plan = ParseArguments(argc, argv);
  if (!plan) {
    Usage();
    return 2;
  }
  return Write(*plan);
}
