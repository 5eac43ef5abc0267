// Fixtures for the importer's tests: GSI DEM XML files in the published
// layout, ZIP archives of them (nested as GSI packs them), and a run of the
// built importer with its standard error.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt::import_testing {

// One DEM element in a Dataset. The envelope is (south, west) to (north,
// east) in degrees; the grid has `cols` × `rows` cells; the tuples are the
// "type,value" lines, starting at cell (startX, startY).
struct DemFixture {
  std::string type = "10mメッシュ（標高）";
  std::string mesh = "533945";
  std::string srsName = "fguuid:jgd2011.bl";
  double south = 35.666666667, west = 139.625, north = 35.75, east = 139.75;
  int cols = 1125, rows = 750;
  int startX = 0, startY = 0;
  std::vector<std::string> tuples;

  std::string Xml() const {
    char corner[128];
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        // The reader goes by local names, so the document's own default
        // namespace is left out here; the gml prefix is kept.
        "<Dataset xmlns:gml=\"http://www.opengis.net/gml/3.2\" gml:id=\"Dataset1\">\n"
        "<description></description>\n"
        "<DEM gml:id=\"DEM001\">\n"
        "<fid>fgoid:10-00100-15-6471-" + mesh + "</fid>\n"
        "<type>" + type + "</type>\n"
        "<mesh>" + mesh + "</mesh>\n"
        "<coverage gml:id=\"DEM001-3\">\n"
        "<gml:boundedBy>\n"
        "<gml:Envelope srsName=\"" + srsName + "\">\n";
    std::snprintf(corner, sizeof corner, "<gml:lowerCorner>%.9f %.9f</gml:lowerCorner>\n", south, west);
    xml += corner;
    std::snprintf(corner, sizeof corner, "<gml:upperCorner>%.9f %.9f</gml:upperCorner>\n", north, east);
    xml += corner;
    xml += "</gml:Envelope>\n</gml:boundedBy>\n<gml:gridDomain>\n<gml:Grid dimension=\"2\" gml:id=\"DEM001-4\">\n"
           "<gml:limits>\n<gml:GridEnvelope>\n<gml:low>0 0</gml:low>\n<gml:high>" +
           std::to_string(cols - 1) + " " + std::to_string(rows - 1) +
           "</gml:high>\n</gml:GridEnvelope>\n</gml:limits>\n<gml:axisLabels>x y</gml:axisLabels>\n"
           "</gml:Grid>\n</gml:gridDomain>\n<gml:rangeSet>\n<gml:DataBlock>\n"
           "<gml:rangeParameters><gml:QuantityList uom=\"DEM構成点\"></gml:QuantityList></gml:rangeParameters>\n"
           "<gml:tupleList>\n";
    for (const std::string& t : tuples) xml += t + "\n";
    xml += "</gml:tupleList>\n</gml:DataBlock>\n</gml:rangeSet>\n<gml:coverageFunction>\n<gml:GridFunction>\n"
           "<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule>\n<gml:startPoint>" +
           std::to_string(startX) + " " + std::to_string(startY) +
           "</gml:startPoint>\n</gml:GridFunction>\n</gml:coverageFunction>\n</coverage>\n</DEM>\n</Dataset>\n";
    return xml;
  }
};

// `count` tuples of one type and value.
inline std::vector<std::string> Tuples(int count, const std::string& type, const std::string& value) {
  return std::vector<std::string>(static_cast<size_t>(count), type + "," + value);
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A ZIP archive in memory of (name, bytes) entries.
inline std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(sink);
  zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* entry = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  std::string out;
  zip_stat_t stat;
  if (zip_source_stat(sink, &stat) == 0 && zip_source_open(sink) == 0) {
    out.resize(static_cast<size_t>(stat.size));
    zip_source_read(sink, out.data(), stat.size);
    zip_source_close(sink);
  }
  zip_source_free(sink);
  zip_error_fini(&error);
  return out;
}

// The sheet file of mesh `code` in the CD folder `cd`, spelt out here rather
// than taken from the writer so that the tests check where it puts them.
inline std::string SheetFile(const std::string& cd, const std::string& code) {
  return cd + "/data/" + code.substr(0, 4) + "/" + code + ".mem";
}

struct ImportRun {
  int status = -1;
  std::string messages;  // standard output and standard error
};

inline ImportRun RunImporter(const std::vector<std::string>& args) {
  std::string command = testing_support::ShellQuote({std::string(DOVRELT_BINARY_DIR) + "/dovrelt-import"});
  for (const std::string& a : args) command += " " + testing_support::ShellQuote({a});
  testing_support::CommandResult result = testing_support::RunCommand({"sh", "-c", command + " 2>&1"}, 120000);
  return {result.status, result.output};
}

// Dovrelt run on `cd` as drive r: in the folder `work`, with `answers` on
// standard input (the console as a plain stream); returns the transcript.
inline std::string RunDovrelt(const std::string& cd, const std::string& work, const std::string& config,
                              const std::string& answers) {
  testing_support::ScopedEnvironment drives("DOVRELT_DRIVES", "r:" + cd);
  testing_support::ScopedEnvironment home("XDG_CONFIG_HOME", config);
  testing_support::ScopedEnvironment record("DOVRELT_ERROR_RECORD", std::nullopt);
  testing_support::ChildProcess child(
      {"sh", "-c",
       "cd " + testing_support::ShellQuote({work}) +
           " && exec " + testing_support::ShellQuote({std::string(DOVRELT_BINARY_DIR) + "/dovrelt"})});
  if (!child.Started()) return "";
  child.WriteInput(answers);
  child.CloseInput();
  EXPECT_EQ(0, child.Finish(120000));
  return child.output;
}

// A DEM5A mesh (third-order square, 225 × 150 cells of 0.2") of sheet
// 533945 by its two digits: row `lat` and column `lon` from the south-west;
// its tuples are the test's to give.
inline DemFixture Dem5a(int lat, int lon) {
  DemFixture f;
  f.type = "5mメッシュ（標高）";
  f.mesh = "533945" + std::to_string(lat) + std::to_string(lon);
  f.south = 35.0 + 2.0 / 3.0 + lat * 30.0 / 3600.0;
  f.north = f.south + 30.0 / 3600.0;
  f.west = 139.625 + lon * 45.0 / 3600.0;
  f.east = f.west + 45.0 / 3600.0;
  f.cols = 225, f.rows = 150;
  return f;
}

// The name GSI gives that mesh's file.
inline std::string Dem5aName(int lat, int lon) {
  return "FG-GML-5339-45-" + std::to_string(lat) + std::to_string(lon) + "-DEM5A-20161001.xml";
}

// The records of a CD file, split at CR LF.
inline std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> records;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    records.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

// The 200 × 200 tenths of a sheet file, row 1 first; empty when the file is
// missing or not 201 records of the CD's lengths.
inline std::vector<int> SheetTenths(const std::string& cd, const std::string& code) {
  std::vector<std::string> records = Records(testing_support::ReadFileBytes(SheetFile(cd, code)));
  std::vector<int> tenths;
  constexpr int kSide = 200;
  if (records.size() != kSide + 1) return tenths;
  for (int k = 1; k <= kSide; ++k) {
    const std::string& r = records[static_cast<size_t>(k)];
    if (r.size() != 1009) return {};
    for (int m = 0; m < kSide; ++m) tenths.push_back(std::stoi(r.substr(9 + 5 * static_cast<size_t>(m), 5)));
  }
  return tenths;
}

// A test with a scratch folder for its inputs and a CD folder `cd_` in it.
class ImportTestBase : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_;
  std::string cd_ = scratch_ / "cd";
  // Writes `bytes` as the input file `name` of the scratch folder.
  std::string Input(const std::string& name, const std::string& bytes) {
    std::string path = scratch_ / name;
    testing_support::WriteFileBytes(path, bytes);
    return path;
  }
};

}  // namespace dovrelt::import_testing
