// The sample data CD generator: runs the built tool into a temporary folder
// and reads back what it wrote, byte for byte where the CD readers depend on it.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// RunTool puts this path between single quotes in a shell command, so the build folder's name must
// not contain one.
const std::string kTool = std::string(DOVRELT_BINARY_DIR) + "/make_sample_cd";

// Owns a fresh folder from construction to destruction. It must not be copied, since the
// destructor of either copy would delete the folder under the other.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "sample_cd_XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and `pattern` holds the
    // real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    // The overload taking an error code reports a failed removal here instead of throwing out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Runs the tool with the given arguments; returns its exit status.
int RunTool(const std::vector<std::string>& args) {
  // The quotes keep the shell from splitting or expanding an argument. Nothing is escaped, so the
  // arguments must hold no single quote themselves.
  std::string command = "'" + kTool + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: an exit with 2 has to be unpacked by
  // WEXITSTATUS. A shell that could not be started or did not exit normally gives -1, which no
  // expected status equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that is missing or cannot be opened yields an empty string, so callers notice it through
// their checks on size or record count. Binary mode leaves the CR LF pairs as they are.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Splits at CR LF; fails the test on a lone CR or LF or a missing final CR LF.
std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> records;
  size_t start = 0;
  while (start < bytes.size()) {
    // For "A\r\nB\r\n" the pairs are found at 1 and 4 and `start` goes 0, 3, 6, which gives two
    // records. Empty input gives no records and no failure.
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "bytes after the last CR LF at offset " << start;
      break;
    }
    std::string record = bytes.substr(start, end - start);
    // The search stops at the nearest full pair, so a CR or LF left inside the record is a lone
    // one: "a\r\r\n" gives the record "a\r". The failure is not fatal and the splitting goes on.
    if (record.find_first_of("\r\n") != std::string::npos) ADD_FAILURE() << "lone CR or LF in record " << records.size() + 1;
    records.push_back(record);
    start = end + 2;
  }
  return records;
}

// The first four digits name the subfolder: 533945 is data/5339/533945.mem.
fs::path SheetFile(const fs::path& cd, const std::string& code) {
  return cd / "data" / code.substr(0, 4) / (code + ".mem");
}

std::string ToShiftJis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // iconv_open signals failure with -1 cast to its handle type, not with a null pointer.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t srcLeft = in.size(), dstLeft = out.size();
  // iconv advances both pointers and counts down both sizes, so `dstLeft` is afterwards the unused
  // room in `out`. Five kanji are 15 bytes of UTF-8: the buffer has 34 bytes, 10 get written, 24
  // remain, and the resize below leaves 10.
  size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "(not convertible)";
  out.resize(out.size() - dstLeft);
  return out;
}

// True when every byte pair is a Shift-JIS double-byte character.
bool IsShiftJisDoubleByteText(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    // Plain char may be signed, and a byte such as 0x93 would then compare as negative, so both
    // bytes go through unsigned char.
    unsigned lead = static_cast<unsigned char>(text[i]), trail = static_cast<unsigned char>(text[i + 1]);
    // The gap from 0xA0 to 0xDF is left out because the single-byte half-width katakana lie there.
    bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    bool trailOk = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    if (!leadOk || !trailOk) return false;
  }
  return true;
}

// The DDDMMSS angles of a second-order mesh code, from its digits.
struct Rectangle {
  // Seven digits of text apiece, so that south, west, north and east joined in this order make the
  // 28 characters compared with the sheet header.
  std::string south, west, north, east;
};

// Takes a non-negative angle in seconds: 502650 is 139 degrees, 37 minutes, 30 seconds and becomes
// "1393730".
std::string Angle(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%03d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// For 533945 the south edge is 53 * 2400 + 4 * 300 = 128400 seconds, "0354000", and the west edge
// is 139 * 3600 + 5 * 450 = 502650 seconds, "1393730". A sheet is 300 seconds high and 450 wide.
// The code must have six digits.
Rectangle RectangleOf(const std::string& code) {
  int latBand = std::stoi(code.substr(0, 2)), lonBand = std::stoi(code.substr(2, 2));
  int q = code[4] - '0', v = code[5] - '0';
  int south = latBand * 2400 + q * 300;  // seconds: band × 2/3 degree + q/12 degree
  int west = (lonBand + 100) * 3600 + v * 450;
  return {Angle(south), Angle(west), Angle(south + 300), Angle(west + 450)};
}

// Ordered from south to north and, within a row, from west to east. The index test expects this
// very order, and SampleTerrain relies on the fifth digit running from 3 to 5 and the sixth from 4
// to 6.
const std::vector<std::string> kTokyoCodes = {"533934", "533935", "533936", "533944", "533945",
                                              "533946", "533954", "533955", "533956"};

// ---- the default folder ----------------------------------------------------

class SampleCd : public ::testing::Test {
 protected:
  // The tool runs once per test suite, and its tests share the folder, so they must only read it.
  // SampleTerrain inherits this function and, being a suite of its own, gets its own run.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    status_ = RunTool({dir_->path.string()});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // The status is checked here, ahead of the test body, because a fatal failure in SetUp makes
  // GoogleTest skip the body.
  void SetUp() override { ASSERT_EQ(0, status_) << kTool; }
  static const fs::path& Cd() { return dir_->path; }

  static TempDir* dir_;
  static int status_;
};
TempDir* SampleCd::dir_ = nullptr;
int SampleCd::status_ = -1;

TEST_F(SampleCd, IndexHasOneRecordPerSheetWithShiftJisName) {
  std::vector<std::string> records = Records(ReadFile(Cd() / "zumei.csv"));
  ASSERT_EQ(kTokyoCodes.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i]);
    // The code and its comma take seven bytes; without this check a shorter record would make
    // substr(7) throw.
    ASSERT_GE(records[i].size(), 7u);
    EXPECT_EQ(kTokyoCodes[i] + ",", records[i].substr(0, 7));
    std::string name = records[i].substr(7);
    EXPECT_TRUE(IsShiftJisDoubleByteText(name));
    // Trail bytes start at 0x40, above all four of these characters, so the byte search cannot
    // mistake half of a kanji for one of them.
    EXPECT_EQ(std::string::npos, name.find_first_of(",:\" "));
    EXPECT_TRUE(fs::is_regular_file(SheetFile(Cd(), kTokyoCodes[i])));
  }
  EXPECT_EQ("533945," + ToShiftJis("東京南東部"), records[4]);
}

TEST_F(SampleCd, EverySheetHasHeaderAndTwoHundredFullRows) {
  for (const std::string& code : kTokyoCodes) {
    SCOPED_TRACE(code);
    std::string bytes = ReadFile(SheetFile(Cd(), code));
    // A row is 9 bytes of key and 200 fields of 5, which is 1009, and CR LF makes it 1011. The
    // header is padded to the same length, so the sheet has 201 equal records.
    EXPECT_EQ(201u * 1011u, bytes.size());
    std::vector<std::string> records = Records(bytes);
    ASSERT_EQ(201u, records.size());
    const std::string& header = records[0];
    ASSERT_EQ(1009u, header.size());
    EXPECT_EQ(code, header.substr(0, 6));
    // Three four-digit years fill offsets 11 to 22, the text "200200" follows at 23, the four
    // angles at 29 to 56, and blanks from 57 to the end.
    for (size_t year : {11u, 15u, 19u}) {
      std::string y = header.substr(year, 4);
      EXPECT_TRUE(y.rfind("19", 0) == 0 || y.rfind("20", 0) == 0) << y;
      EXPECT_EQ(std::string::npos, y.find_first_not_of("0123456789")) << y;
    }
    EXPECT_EQ("200200", header.substr(23, 6));
    Rectangle r = RectangleOf(code);
    EXPECT_EQ(r.south + r.west + r.north + r.east, header.substr(29, 28));
    EXPECT_EQ(std::string::npos, header.find_first_not_of(' ', 57));
    for (int k = 1; k <= 200; ++k) {
      const std::string& row = records[k];
      ASSERT_EQ(1009u, row.size()) << "row " << k;
      char number[8];
      std::snprintf(number, sizeof number, "%03d", k);
      // The key is the sheet code and the row number padded to three digits, such as 533945007 for
      // row 7.
      ASSERT_EQ(code + number, row.substr(0, 9));
      ASSERT_EQ(std::string::npos, row.find_first_of(",:\"")) << "row " << k;
    }
  }
}

// The expected angles are written out, so an error in RectangleOf cannot hide one in the tool.
// Sheet 533977 ends at 36 degrees north and 140 east, exactly where 544000 begins.
TEST(SampleCdAngles, HeaderAnglesFollowTheMeshCode) {
  // Literal rectangles, including sheets at the edges of a first-order square.
  struct Case {
    const char* code;
    const char* angles;
  } cases[] = {
      {"533945", "0354000" "1393730" "0354500" "1394500"},
      {"533977", "0355500" "1395230" "0360000" "1400000"},
      {"544000", "0360000" "1400000" "0360500" "1400730"},
      {"000000", "0000000" "1000000" "0000500" "1000730"},
  };
  TempDir dir;
  std::string list;
  for (const Case& c : cases) list += (list.empty() ? "" : ",") + std::string(c.code);
  ASSERT_EQ(0, RunTool({dir.path.string(), "--sheets", list}));
  for (const Case& c : cases) {
    std::string bytes = ReadFile(SheetFile(dir.path, c.code));
    ASSERT_GE(bytes.size(), 57u) << c.code;
    EXPECT_EQ(c.angles, bytes.substr(29, 28)) << c.code;
  }
}

// ---- the terrain -----------------------------------------------------------

// Elevations of the nine sheets as one mosaic, row 0 = south, column 0 = west.
class SampleTerrain : public SampleCd {
 protected:
  static constexpr int kSide = 600;
  static constexpr int kNoData = -9999;

  void SetUp() override {
    SampleCd::SetUp();
    height_.assign(kSide * kSide, 0);
    for (const std::string& code : kTokyoCodes) {
      // Turns the two last digits into the sheet's place in the 3 by 3 block: 533945 gives 1 and
      // 1, the centre.
      int q = code[4] - '3', v = code[5] - '4';
      std::vector<std::string> records = Records(ReadFile(SheetFile(Cd(), code)));
      ASSERT_EQ(201u, records.size());
      for (int k = 1; k <= 200; ++k) {
        for (int m = 1; m <= 200; ++m) {
          std::string field = records[k].substr(9 + 5 * (m - 1), 5);
          ASSERT_EQ(5u, field.size());
          size_t used = 0;
          // stoi skips leading blanks but counts them in `used`, so "  123" passes with 5, while a
          // field with trailing blanks or other characters stops short and fails the check below.
          int value = std::stoi(field, &used);
          ASSERT_EQ(5u, used) << "field \"" << field << "\" of " << code << " row " << k;
          ASSERT_TRUE(field == "-9999" || (value >= 0 && value <= 99999)) << field;
          // Row 1 of a sheet is its northernmost, while mosaic rows count from the south, hence
          // 200 - k. In 533945 row 1 lands on mosaic row 399 and row 200 on mosaic row 200.
          At(q * 200 + (200 - k), v * 200 + (m - 1)) = value;
        }
      }
    }
  }
  int& At(int row, int col) { return height_[row * kSide + col]; }

  std::vector<int> height_;
};

TEST_F(SampleTerrain, SeaLiesSouthEastOfTheCoast) {
  // South-east corner of 533936 is Tokyo Bay, north-west corner of 533954 is inland.
  EXPECT_EQ(kNoData, At(0, kSide - 1));
  EXPECT_NE(kNoData, At(kSide - 1, 0));
  int sea = 0;
  for (int v : height_) sea += v == kNoData;
  EXPECT_GT(sea, kSide * kSide / 20);
  EXPECT_LT(sea, kSide * kSide / 2);
}

TEST_F(SampleTerrain, SlopesFallInEveryDirectionAndThePlainIsLevel) {
  int octants[8] = {};
  int level = 0;
  double steepest = 0;
  for (int r = 1; r < kSide - 1; ++r) {
    for (int c = 1; c < kSide - 1; ++c) {
      int n = At(r + 1, c), s = At(r - 1, c), e = At(r, c + 1), w = At(r, c - 1);
      // A no-data neighbour would enter the differences as a height of -9999 and look like a
      // cliff, so cells touching the sea are left out.
      if (At(r, c) == kNoData || n == kNoData || s == kNoData || e == kNoData || w == kNoData) continue;
      // Fall vector in metres per metre (cells 1.5" by 2.25", about 46 m by 57 m).
      double east = (w - e) / 10.0 / (2 * 56.7), north = (s - n) / 10.0 / (2 * 46.2);
      if (east == 0 && north == 0) {
        // Equal opposite neighbours also occur on a summit or in a pit, so the cell counts as
        // level only when all five heights agree.
        level += At(r, c) == n && n == s && s == e && e == w;
        continue;
      }
      double bearing = std::atan2(east, north) * 180 / M_PI;
      // Octants are centred on their bearings, north being 0. A fall due east has bearing 90, and
      // (90 + 360 + 22.5) / 45 = 10.5 gives 10, modulo 8 octant 2. Adding 360 keeps the negative
      // bearings of atan2 above zero.
      octants[static_cast<int>(std::floor((bearing + 360 + 22.5) / 45)) % 8]++;
      steepest = std::max(steepest, std::atan(std::hypot(east, north)) * 180 / M_PI);
    }
  }
  for (int o = 0; o < 8; ++o) EXPECT_GT(octants[o], 1000) << "aspect octant " << o * 45;
  EXPECT_GT(level, 5000);
  EXPECT_GT(steepest, 10.0);
  EXPECT_LT(steepest, 60.0);
}

TEST_F(SampleTerrain, SheetsJoinWithoutSeams) {
  // Rows run north to south and every sheet samples the same terrain, so the
  // steps across a sheet edge are no larger than the steps inside a sheet.
  auto step = [&](int r1, int c1, int r2, int c2) {
    int a = At(r1, c1), b = At(r2, c2);
    // A step to or from the sea counts as 0, or the coast would swamp both maxima.
    return (a == kNoData || b == kNoData) ? 0 : std::abs(a - b);
  };
  int inside = 0, across = 0;
  for (int i = 0; i < kSide; ++i) {
    // Sheets meet between cells 199 and 200 and between 399 and 400, along rows as well as
    // columns. The inside steps are taken right beside those edges, so both maxima come from
    // nearly the same terrain.
    for (int edge : {200, 400}) {
      across = std::max({across, step(edge - 1, i, edge, i), step(i, edge - 1, i, edge)});
      inside = std::max({inside, step(edge - 2, i, edge - 1, i), step(edge, i, edge + 1, i),
                         step(i, edge - 2, i, edge - 1), step(i, edge, i, edge + 1)});
    }
  }
  EXPECT_GT(inside, 0);
  // The limit leaves room for half as much again: with 40 as the largest inside step, 60 is still
  // accepted across an edge.
  EXPECT_LE(across, inside + inside / 2);
}

// ---- sheet choice and fixtures ---------------------------------------------

std::vector<std::string> IndexCodes(const fs::path& cd) {
  std::vector<std::string> codes;
  for (const std::string& r : Records(ReadFile(cd / "zumei.csv"))) codes.push_back(r.substr(0, r.find(',')));
  return codes;
}

TEST(SampleCdChoice, BlockCrossesFirstOrderSquares) {
  TempDir dir;
  ASSERT_EQ(0, RunTool({dir.path.string(), "--block", "533977", "2x2"}));
  // From 533977 both last digits are at 7, so a step east wraps to 0 and moves on to square 5340,
  // a step north to 5439, and both together to 5440.
  std::vector<std::string> expected = {"533977", "534070", "543907", "544000"};
  EXPECT_EQ(expected, IndexCodes(dir.path));
  for (const std::string& code : expected) EXPECT_TRUE(fs::is_regular_file(SheetFile(dir.path, code))) << code;
}

TEST(SampleCdChoice, BenchPresetCoversElevenByElevenSheets) {
  TempDir dir;
  ASSERT_EQ(0, RunTool({dir.path.string(), "--preset", "bench"}));
  std::vector<std::string> codes = IndexCodes(dir.path);
  ASSERT_EQ(121u, codes.size());
  EXPECT_EQ("533844", codes.front());
  EXPECT_EQ("543966", codes.back());
  int withData = 0;
  for (const std::string& code : codes) {
    std::string bytes = ReadFile(SheetFile(dir.path, code));
    ASSERT_EQ(201u * 1011u, bytes.size()) << code;
    // Counts the sheets without a single no-data cell; one sea cell is enough to leave a sheet
    // out.
    withData += bytes.find("-9999") == std::string::npos;
  }
  EXPECT_GT(withData, 100);  // mostly inland: a window of 2200 x 2200 cells is nearly full
}

TEST(SampleCdFixtures, DuplicateNoDataRowShortRowAndShortSheet) {
  TempDir plain, fixture;
  ASSERT_EQ(0, RunTool({plain.path.string(), "--sheets", "533945,533946"}));
  // Both runs choose the same sheets, so the plain folder shows what the altered records would
  // otherwise hold.
  ASSERT_EQ(0, RunTool({fixture.path.string(), "--sheets", "533945,533946", "--duplicate", "533945",
                        "--nodata-row", "533945:7", "--short-row", "533945:9:500", "--truncate",
                        "533946:150"}));
  std::vector<std::string> codes = {"533945", "533945", "533946"};
  EXPECT_EQ(codes, IndexCodes(fixture.path));
  std::vector<std::string> index = Records(ReadFile(fixture.path / "zumei.csv"));
  ASSERT_EQ(3u, index.size());
  EXPECT_EQ(index[0], index[1]);

  std::vector<std::string> before = Records(ReadFile(SheetFile(plain.path, "533945")));
  std::vector<std::string> after = Records(ReadFile(SheetFile(fixture.path, "533945")));
  ASSERT_EQ(201u, after.size());
  ASSERT_EQ(201u, before.size());
  std::string noData = "533945007";
  for (int m = 0; m < 200; ++m) noData += "-9999";
  EXPECT_EQ(noData, after[7]);
  EXPECT_NE(noData, before[7]);
  // Record 0 is the header, so a row's number is also its index. The short row must be the first
  // 500 bytes of the plain one, with its CR LF still following.
  EXPECT_EQ(before[9].substr(0, 500), after[9]);
  for (int k : {0, 6, 8, 10, 200}) EXPECT_EQ(before[k], after[k]) << "record " << k;

  std::vector<std::string> shortSheet = Records(ReadFile(SheetFile(fixture.path, "533946")));
  // The header and the 150 rows kept.
  ASSERT_EQ(151u, shortSheet.size());
  EXPECT_EQ(Records(ReadFile(SheetFile(plain.path, "533946")))[150], shortSheet[150]);
}

TEST(SampleCdArguments, BadArgumentsAreRefusedAndWriteNothing) {
  // Several cases sit just past a limit: row 201 of 200, and a length of 1010 for a row of 1009
  // bytes.
  const std::vector<std::vector<std::string>> cases = {
      {},                                           // no folder
      {"--sheets", "533985"},                       // q = 8 lies outside its first-order square
      {"--sheets", "53394"},                        // five digits
      {"--sheets", "5339a5"},                       // not a digit
      {"--sheets", "533945", "--preset", "tokyo"},  // two choices of sheets
      {"--preset", "osaka"},
      {"--block", "533945", "0x3"},
      {"--block", "533945", "3"},
      {"--duplicate", "533901"},                    // not among the chosen sheets
      {"--nodata-row", "533945:201"},
      {"--short-row", "533945:1:1010"},
      {"--short-row", "533945:1"},
      {"--sheet", "533945"},                        // unknown option
  };
  for (const auto& args : cases) {
    TempDir dir;
    // This subfolder does not exist beforehand, so finding it after the run would mean the tool
    // had created it before refusing.
    fs::path out = dir.path / "cd";
    std::vector<std::string> full = args;
    // The output folder goes first, except in the empty case, which tests that very omission.
    if (!args.empty()) full.insert(full.begin(), out.string());
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    // Exactly 2 is required, so a crash or a tool the shell cannot find does not pass for a
    // refusal.
    EXPECT_EQ(2, RunTool(full)) << shown;
    EXPECT_FALSE(fs::exists(out)) << shown;
  }
}

}  // namespace
