// The importer's input side end to end: exact tenths from the XML text,
// damaged archive entries that add nothing and are named once, hostile
// files that are each one skipped file beside a good one (with the peak
// memory of the run measured), an output folder that is checked first and
// never written through a symbolic link, header years from the sources, and
// index labels.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build_info.hpp"
#include "import/dem_fixture.hpp"
#include "support/scratch_folder.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using import_testing::Dem5aName;
using import_testing::DemFixture;
using import_testing::ImportRun;
using import_testing::RunImporter;
using import_testing::SheetFile;
using import_testing::Tuples;
using import_testing::ZipBytes;
using testing_support::ReadFileBytes;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

constexpr int kSide = mesh_cd::kCellsPerSide;

// A DEM5A mesh of sheet 533945 (third-order row `lat`, column `lon`), every
// cell `value`.
DemFixture Dem5a(int lat, int lon, const std::string& value) {
  DemFixture f = import_testing::Dem5a(lat, lon);
  f.tuples = Tuples(225 * 150, "地表面", value);
  return f;
}

// The tenths field of row k, column m (1-based) of a sheet file.
int Cell(const std::string& sheet, int k, int m) {
  size_t at = static_cast<size_t>(k) * (mesh_cd::kRecordLength + 2) + 9 + 5 * static_cast<size_t>(m - 1);
  return sheet.size() >= at + 5 ? std::stoi(sheet.substr(at, 5)) : -1;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The largest resident size of any child this process has waited for.
long PeakChildMebibytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss / 1024;
}

using ImportInputTest = import_testing::ImportTestBase;

// Half away from zero in tenths, by the same rule below zero, with the mean
// and with --nearest: one value per third-order mesh, read where that mesh
// lies (sheet rows 161-180; columns 21-40, 41-60, 61-80, 81-100).
TEST_F(ImportInputTest, TenthsAreRoundedHalfAwayFromZeroFromTheExactText) {
  const std::pair<const char*, int> values[] = {{"1099.95", 11000}, {"1.05", 11}, {"-1.23", -12}, {"-0.05", -1}};
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 4; ++i) entries.emplace_back(Dem5aName(1, i + 1), Dem5a(1, i + 1, values[i].first).Xml());
  std::string zip = Input("FG-GML-5339-45-DEM5A.zip", ZipBytes(entries));
  for (const char* mode : {"--keep-datum", "--nearest"}) {
    SCOPED_TRACE(mode);
    fs::remove_all(cd_);
    ImportRun run = RunImporter({"--keep-datum", mode, cd_, zip});
    ASSERT_EQ(0, run.status) << run.messages;
    std::string sheet = ReadFileBytes(SheetFile(cd_, "533945"));
    for (int i = 0; i < 4; ++i)
      for (int k : {161, 170, 180})
        for (int m : {21 + 20 * i, 30 + 20 * i, 40 + 20 * i}) EXPECT_EQ(values[i].second, Cell(sheet, k, m)) << k << "," << m;
  }
}

// An entry that fails its CRC, and damaged nested archives: each named
// once as damaged, none of their cells written, the archive itself read on.
TEST_F(ImportInputTest, DamagedEntriesContributeNothingAndAreNamedOnce) {
  std::string good = Dem5a(1, 1, "100.00").Xml(), other = Dem5a(1, 1, "900.00").Xml();
  std::string inner = ZipBytes({{"FG-GML-5339-45-11-DEM5A-20161001.xml", other}});
  std::string zip = ZipBytes({{"a/" + Dem5aName(1, 1), good},
                              {"b/" + Dem5aName(1, 1), other},
                              {"c.zip", inner},
                              {"d.zip", inner.substr(0, inner.size() - 30)}});
  // A byte in the middle of b's compressed data, and of c's.
  for (const std::string& name : {"b/" + Dem5aName(1, 1), std::string("c.zip")}) {
    size_t header = zip.find(name);
    ASSERT_NE(std::string::npos, header);
    zip[header + name.size() + 200] ^= 0x55;
  }
  std::string pack = Input("pack.zip", zip);
  ImportRun run = RunImporter({"--keep-datum", cd_, pack});
  ASSERT_EQ(0, run.status) << run.messages;
  std::string withDamage = ReadFileBytes(SheetFile(cd_, "533945"));
  EXPECT_EQ(1u, Count(run.messages, "  skipped " + pack + "/b/" + Dem5aName(1, 1) + ": damaged archive entry: "))
      << run.messages;
  EXPECT_EQ(1u, Count(run.messages, "  skipped " + pack + "/c.zip: damaged archive entry: ")) << run.messages;
  EXPECT_EQ(1u, Count(run.messages, "  skipped " + pack + "/d.zip: not a ZIP archive, or a damaged one")) << run.messages;
  EXPECT_EQ(std::string::npos, run.messages.find("malformed XML")) << run.messages;
  EXPECT_EQ(std::string::npos, run.messages.find("skipped " + pack + ":")) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("; 3 skipped")) << run.messages;

  fs::remove_all(cd_);
  ImportRun alone = RunImporter({"--keep-datum", cd_, Input(Dem5aName(1, 1), good)});
  ASSERT_EQ(0, alone.status) << alone.messages;
  EXPECT_EQ(ReadFileBytes(SheetFile(cd_, "533945")), withDamage);
}

// A bad XML entry of an archive is reported as that entry, once; the
// archive around it is not reported as skipped as well.
TEST_F(ImportInputTest, ABadXmlEntryIsNotAlsoASkippedArchive) {
  std::string junk = Dem5a(1, 1, "5.00").Xml() + "<junk/>";
  std::string pack = Input("pack.zip", ZipBytes({{"x.xml", junk}}));
  ImportRun run = RunImporter({cd_, pack, Input("good.xml", Dem5a(1, 2, "5.00").Xml())});
  ASSERT_EQ(0, run.status) << run.messages;
  EXPECT_EQ(1u, Count(run.messages, "  skipped ")) << run.messages;
  EXPECT_EQ(1u, Count(run.messages, "  skipped " + pack + "/x.xml:")) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("junk after document element")) << run.messages;
}

// A ZIP source of `prefix`, `blanks` blanks and `suffix`, made as libzip
// reads it, so that a gigabyte of text never has to be in memory.
struct BlankRun {
  std::string prefix, suffix;
  zip_uint64_t blanks = 0, at = 0;
  zip_uint64_t Size() const { return prefix.size() + blanks + suffix.size(); }
};

zip_int64_t BlankRunSource(void* data, void* out, zip_uint64_t length, zip_source_cmd_t command) {
  auto* run = static_cast<BlankRun*>(data);
  switch (command) {
    case ZIP_SOURCE_OPEN: run->at = 0; return 0;
    case ZIP_SOURCE_READ: {
      char* bytes = static_cast<char*>(out);
      zip_uint64_t n = 0;
      for (; n < length && run->at < run->Size(); ++n, ++run->at) {
        zip_uint64_t i = run->at;
        bytes[n] = i < run->prefix.size()                 ? run->prefix[i]
                   : i < run->prefix.size() + run->blanks ? ' '
                                                          : run->suffix[i - run->prefix.size() - run->blanks];
      }
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(out);
      zip_stat_init(stat);
      stat->size = run->Size();
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

void WriteBlankRunZip(const std::string& path, const std::string& entry, BlankRun& run) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(nullptr, archive);
  zip_source_t* source = zip_source_function(archive, &BlankRunSource, &run);
  zip_int64_t index = zip_file_add(archive, entry.c_str(), source, 0);
  ASSERT_GE(index, 0);
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  ASSERT_EQ(0, zip_close(archive));
}

// Each hostile file is one skipped file with its name and reason; the good
// file given after them is imported; the run stays far below the memory the
// files declare.
TEST_F(ImportInputTest, HostileFilesAreSkippedOneByOneInBoundedMemory) {
  DemFixture small = Dem5a(1, 2, "1.00");
  small.tuples.resize(10);
  auto declared = [&](const std::string& from, const std::string& to) {
    std::string xml = small.Xml();
    xml.replace(xml.find(from), from.size(), to);
    return xml;
  };
  std::vector<std::string> args = {"--keep-datum", cd_};
  args.push_back(Input("high99999.xml", declared("<gml:high>224 149</gml:high>", "<gml:high>99998 99998</gml:high>")));
  args.push_back(Input("high30000.xml", declared("<gml:high>224 149</gml:high>", "<gml:high>29999 29999</gml:high>")));
  args.push_back(Input("intmax.xml", declared("<gml:low>0 0</gml:low>", "<gml:low>-2147483648 -2147483648</gml:low>")));
  args.push_back(Input("corner.xml", declared("<gml:lowerCorner>35.675", "<gml:lowerCorner>2147483647")));

  // 1 GiB of blanks inside <mesh>, deflated to about a megabyte: beyond the
  // limit for an XML entry. 96 MiB of blanks inside <mesh> and the tuple
  // list: within it, read in bounded memory and imported.
  std::string xml = small.Xml();
  size_t mesh = xml.find("<mesh>") + 6;
  BlankRun bomb{xml.substr(0, mesh), xml.substr(mesh), zip_uint64_t{1} << 30};
  std::string bombZip = scratch_ / "bomb.zip";
  WriteBlankRunZip(bombZip, Dem5aName(1, 2), bomb);
  EXPECT_LT(fs::file_size(bombZip), 2u << 20);
  args.push_back(bombZip);
  DemFixture spaced = Dem5a(1, 3, "7.00");
  std::string spacedXml = spaced.Xml();
  size_t tuples = spacedXml.find("<gml:tupleList>") + 15;
  BlankRun wide{spacedXml.substr(0, tuples), spacedXml.substr(tuples), zip_uint64_t{96} << 20};
  std::string wideZip = scratch_ / "wide.zip";
  WriteBlankRunZip(wideZip, Dem5aName(1, 3), wide);
  args.push_back(wideZip);

  // Values beyond any elevation in a good file: those cells have no data.
  DemFixture good = Dem5a(1, 1, "123.40");
  good.tuples[0] = "地表面,inf";
  good.tuples[1] = "地表面,300000000.00";
  good.tuples[2] = "地表面,-99999999999999999999.99";
  args.push_back(Input(Dem5aName(1, 1), good.Xml()));

  ImportRun run = RunImporter(args);
  ASSERT_EQ(0, run.status) << run.messages;
  const std::pair<std::string, std::string> skipped[] = {
      {"high99999.xml", "grid envelope of 99999 x 99999 cells"},
      {"high30000.xml", "grid envelope of 30000 x 30000 cells"},
      {"intmax.xml", "grid envelope of"},
      {"corner.xml", "outside the earth's latitudes and longitudes"},
      {"bomb.zip/" + Dem5aName(1, 2), "entry of 1073743" /* bytes */},
  };
  for (const auto& [file, why] : skipped) {
    size_t at = run.messages.find("  skipped " + scratch_ / file);
    ASSERT_NE(std::string::npos, at) << file << "\n" << run.messages;
    EXPECT_NE(std::string::npos, run.messages.substr(at, run.messages.find('\n', at) - at).find(why))
        << file << "\n" << run.messages;
  }
  EXPECT_NE(std::string::npos, run.messages.find("; 5 skipped")) << run.messages;
  std::string sheet = ReadFileBytes(SheetFile(cd_, "533945"));
  EXPECT_EQ(1234, Cell(sheet, 170, 30));
  EXPECT_EQ(70, Cell(sheet, 170, 70));
  long peak = PeakChildMebibytes();
  EXPECT_LT(peak, 200) << "MiB at the peak";
  std::printf("peak resident size of the import: %ld MiB\n", peak);
}

// ---- the output folder -------------------------------------------------------

// A symbolic link at the index or a sheet file is replaced, not followed;
// a folder below the output that is a link is refused.
TEST_F(ImportInputTest, SymbolicLinksInTheOutputFolderAreNotFollowed) {
  std::string input = Input(Dem5aName(1, 1), Dem5a(1, 1, "10.00").Xml());
  std::string victim = Input("victim.txt", "keep me"), victimSheet = Input("victim.mem", "keep me too");
  fs::create_directories(cd_ + "/data/5339");
  fs::create_symlink(victim, cd_ + "/zumei.csv");
  fs::create_symlink(victimSheet, SheetFile(cd_, "533945"));
  ImportRun run = RunImporter({"--keep-datum", cd_, input});
  ASSERT_EQ(0, run.status) << run.messages;
  EXPECT_EQ("keep me", ReadFileBytes(victim));
  EXPECT_EQ("keep me too", ReadFileBytes(victimSheet));
  EXPECT_FALSE(fs::is_symlink(cd_ + "/zumei.csv"));
  EXPECT_EQ("533945,DEM5A 53394511\r\n", ReadFileBytes(cd_ + "/zumei.csv"));
  EXPECT_EQ(static_cast<uintmax_t>((mesh_cd::kRecordLength + 2) * (kSide + 1)), fs::file_size(SheetFile(cd_, "533945")));

  std::string elsewhere = scratch_ / "elsewhere", linked = scratch_ / "linked";
  fs::create_directories(elsewhere);
  fs::create_directories(linked);
  fs::create_symlink(elsewhere, linked + "/data");
  ImportRun refused = RunImporter({"--keep-datum", linked, input});
  EXPECT_EQ(1, refused.status) << refused.messages;
  EXPECT_NE(std::string::npos, refused.messages.find(linked + "/data is a symbolic link")) << refused.messages;
  EXPECT_EQ(std::string::npos, refused.messages.find("[1/1]")) << "found only after the input was read";
  // One level down it is found when the sheet is written.
  std::string deeper = scratch_ / "deeper";
  fs::create_directories(deeper + "/data");
  fs::create_symlink(elsewhere, deeper + "/data/5339");
  ImportRun refusedDeeper = RunImporter({"--keep-datum", deeper, input});
  EXPECT_EQ(1, refusedDeeper.status) << refusedDeeper.messages;
  EXPECT_NE(std::string::npos, refusedDeeper.messages.find(deeper + "/data/5339 is a symbolic link"))
      << refusedDeeper.messages;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// An output folder that cannot be written is found before any input is read.
TEST_F(ImportInputTest, AnUnwritableOutputFolderIsFoundFirst) {
  std::string input = Input(Dem5aName(1, 1), Dem5a(1, 1, "10.00").Xml());
  std::string file = Input("plain-file", "x");
  std::vector<std::string> outputs = {file, file + "/cd"};
  if (geteuid() != 0) {  // the superuser writes in any folder
    std::string locked = scratch_ / "locked";
    fs::create_directories(locked);
    chmod(locked.c_str(), 0555);
    outputs.push_back(locked);
  }
  for (const std::string& output : outputs) {
    ImportRun run = RunImporter({output, input});
    EXPECT_EQ(1, run.status) << run.messages;
    EXPECT_NE(std::string::npos, run.messages.find("dovrelt-import: cannot ")) << run.messages;
    EXPECT_EQ(std::string::npos, run.messages.find("[1/1]")) << "an input was read first\n" << run.messages;
  }
}

// The header years come from the sources' dates, else SOURCE_DATE_EPOCH,
// never from the clock.
TEST_F(ImportInputTest, HeaderYearsComeFromTheSourcesNotTheClock) {
  std::string dated = Dem5a(1, 1, "10.00").Xml();
  dated.insert(dated.find("<type>"),
               "<lfSpanFr gml:id=\"DEM001-1\"><gml:timePosition>2014-10-01</gml:timePosition></lfSpanFr>\n"
               "<devDate gml:id=\"DEM001-2\"><gml:timePosition>2016-10-01</gml:timePosition></devDate>\n");
  fs::create_directories(scratch_ / "dated");
  fs::create_directories(scratch_ / "plain");
  std::string datedPath = Input("dated/" + Dem5aName(1, 1), dated);
  std::string plainPath = Input("plain/" + Dem5aName(1, 1), Dem5a(1, 1, "10.00").Xml());
  struct Case {
    std::string input;
    std::optional<std::string> epoch;
    std::string years;
  };
  const Case cases[] = {
      {datedPath, std::nullopt, "201620162016"},
      {datedPath, "4102444800", "201620162016"},  // 2100: the source's date wins
      {plainPath, "1700000000", "202320232023"},
      {plainPath, std::nullopt, "190019001900"},
  };
  std::string first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.years);
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", c.epoch);
    fs::remove_all(cd_);
    ImportRun run = RunImporter({"--keep-datum", cd_, c.input});
    ASSERT_EQ(0, run.status) << run.messages;
    std::string sheet = ReadFileBytes(SheetFile(cd_, "533945"));
    EXPECT_EQ(c.years, sheet.substr(11, 12));
    // Apart from the years, the same bytes.
    sheet.replace(11, 12, "YYYYYYYYYYYY");
    if (first.empty()) first = sheet;
    EXPECT_EQ(first, sheet);
  }
  // Entries of one archive are read on separate threads: the latest year
  // of them all, whichever entry comes first or finishes first.
  std::string zip = Input("dated.zip", ZipBytes({{Dem5aName(1, 2), Dem5a(1, 2, "10.00").Xml()},
                                                 {Dem5aName(1, 1), dated},
                                                 {Dem5aName(1, 3), Dem5a(1, 3, "10.00").Xml()}}));
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(cd_);
    ImportRun run = RunImporter({"--keep-datum", "--jobs", jobs, cd_, zip});
    ASSERT_EQ(0, run.status) << run.messages;
    EXPECT_EQ("201620162016", ReadFileBytes(SheetFile(cd_, "533945")).substr(11, 12));
  }
}

// ---- labels and version -------------------------------------------------------

TEST_F(ImportInputTest, VersionIsTheProjectsVersion) {
  ImportRun run = RunImporter({"--version"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(std::string("dovrelt-import ") + kProgramVersion + "\n", run.messages);
}

TEST_F(ImportInputTest, ALowerCaseFileNameGivesTheSameLabelAsInItsArchive) {
  std::string name = "fg-gml-5339-45-11-dem5a-20161001.xml", xml = Dem5a(1, 1, "10.00").Xml();
  ImportRun bare = RunImporter({"--keep-datum", cd_, Input(name, xml)});
  ASSERT_EQ(0, bare.status) << bare.messages;
  std::string bareIndex = ReadFileBytes(cd_ + "/zumei.csv");
  fs::remove_all(cd_);
  ImportRun zipped = RunImporter({"--keep-datum", cd_, Input("FG-GML-5339-45-DEM5A.zip", ZipBytes({{name, xml}}))});
  ASSERT_EQ(0, zipped.status) << zipped.messages;
  EXPECT_EQ("533945,DEM5A 53394511\r\n", bareIndex);
  EXPECT_EQ(bareIndex, ReadFileBytes(cd_ + "/zumei.csv"));
}

// A raster whose name holds a comma and a colon: the index record keeps
// neither (Dovrelt would stop with error 54 on it), and Dovrelt runs on the
// folder.
TEST_F(ImportInputTest, ACommaOrColonInAFileNameNeverReachesTheIndex) {
  GDALAllRegister();
  std::string raster = scratch_ / "terrain,v2:final.tif";
  GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), raster.c_str(), 40, 40, 1, GDT_Float32, nullptr);
  ASSERT_NE(nullptr, dataset);
  double transform[6] = {139.68, 0.0005, 0, 35.72, 0, -0.0005};
  GDALSetGeoTransform(dataset, transform);
  OGRSpatialReferenceH tokyo = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(tokyo, 4301);
  GDALSetSpatialRef(dataset, tokyo);
  OSRDestroySpatialReference(tokyo);
  std::vector<float> cells(40 * 40, 100.0f);
  ASSERT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, 40, 40, cells.data(), 40, 40,
                                  GDT_Float32, 0, 0));
  GDALClose(dataset);

  ImportRun run = RunImporter({cd_, raster});
  ASSERT_EQ(0, run.status) << run.messages;
  EXPECT_EQ("533945,GTiff terrain_v2_final.tif\r\n", ReadFileBytes(cd_ + "/zumei.csv"));

  std::string work = scratch_ / "work", config = scratch_ / "config";
  fs::create_directories(work);
  fs::create_directories(config);
  std::string transcript =
      import_testing::RunDovrelt(cd_, work, config, "r:\n35.715\n35.705\n139.695\n139.685\nslope\n\n");
  EXPECT_NE(std::string::npos, transcript.find("533945.mem  GTiff terrain_v2_final.tif")) << transcript;
  EXPECT_NE(std::string::npos, transcript.find("処理終了?")) << transcript;
}

}  // namespace
}  // namespace dovrelt
