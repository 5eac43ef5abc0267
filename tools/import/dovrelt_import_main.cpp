// dovrelt-import: lays out today's elevation data (GSI DEM XML files, the ZIP
// archives GSI hands them out in, and any raster GDAL reads in geographic
// coordinates) as a data CD folder that Dovrelt reads.
//
//   dovrelt-import [--nearest] [--keep-datum] OUTPUT_FOLDER INPUT...
//
// Exit status: 0 at least one sheet written, 1 nothing written (or the
// output could not be written), 2 bad arguments.
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "build_info.hpp"
#include "tools/import/gsi_dem_xml.hpp"
#include "tools/import/header_years.hpp"
#include "tools/import/output_folder.hpp"
#include "tools/import/raster_source.hpp"
#include "tools/import/sheet_resampler.hpp"
#include "tools/import/zip_archive.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace {

using namespace dovrelt::import;
namespace mesh_cd = dovrelt::mesh_cd;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: dovrelt-import [options] OUTPUT_FOLDER INPUT...\n"
    "Writes the sheets that the inputs cover as a data CD folder for Dovrelt:\n"
    "OUTPUT_FOLDER/zumei.csv and OUTPUT_FOLDER/data/NNNN/NNNNNN.mem.\n"
    "INPUT: GSI DEM XML files (DEM5A/5B/5C, DEM10A/10B), ZIP archives of them\n"
    "(nested archives too), or rasters that GDAL reads in geographic coordinates.\n"
    "  --nearest     take the source cell at each 50 m cell's centre instead of\n"
    "                the mean of the source cells inside it\n"
    "  --keep-datum  keep the source datum (default: carry to the Tokyo datum\n"
    "                of the CD, EPSG:4301)\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

struct Options {
  bool nearest = false;
  bool keepDatum = false;
  std::string output;
  std::vector<std::string> inputs;
};

struct Tally {
  int files = 0;      // inputs and archive entries read
  int meshes = 0;     // source grids taken
  std::vector<std::string> skipped;  // "what: why"
};

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool StartsWithZipMagic(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char magic[4] = {};
  size_t got = std::fread(magic, 1, 4, file);
  std::fclose(file);
  return got == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

// The index's name field: printable ASCII without the characters that end
// a field (comma, colon) or open a quoted one, at most 60 characters.
std::string SheetName(const SheetCells& cells) {
  std::string name;
  for (const std::string& kind : cells.kinds) name += (name.empty() ? "" : "+") + kind;
  if (!cells.ids.empty()) name += " " + cells.ids.front();
  if (cells.ids.size() > 1) name += " +" + std::to_string(cells.ids.size() - 1);
  for (char& c : name)
    if (c < 0x20 || c > 0x7e || c == ',' || c == ':' || c == '"') c = '_';
  if (name.size() > 60) name.resize(60);
  return name;
}

class Importer {
 public:
  Importer(const Options& options, const OutputFolder& output)
      : options_(options), output_(output), resampler_(options.nearest, options.keepDatum) {}

  void ReadInput(const std::string& path, int number, int total) {
    std::cerr << "dovrelt-import: [" << number << "/" << total << "] " << path << "\n";
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      Skip(path + ": not a readable file");
      return;
    }
    try {
      if (EndsWithNoCase(path, ".zip") || StartsWithZipMagic(path)) {
        ReadZip(path);
      } else if (EndsWithNoCase(path, ".xml")) {
        ++tally_.files;
        int before = tally_.meshes;
        years_.Note(GsiDemXmlReader::ReadFile(path, path, [&](SourceGrid&& grid) { Take(grid); }));
        if (tally_.meshes == before) Skip(path + ": no DEM element");
      } else if (IsRaster(path)) {
        ++tally_.files;
        Take(ReadRaster(path, path));
      } else {
        Skip(path + ": not a GSI DEM XML file, a ZIP archive or a raster GDAL reads");
      }
    } catch (const ImportError& e) {
      Skip(e.what());
    }
  }

  // Writes the sheets and the index; returns the exit status.
  int Finish() {
    std::vector<std::pair<std::string, const std::pair<const mesh_cd::Sheet, SheetCells>*>> order;
    for (const auto& entry : resampler_.Sheets())
      if (entry.second.valid > 0 && mesh_cd::HasCode(entry.first)) order.emplace_back(entry.first.Code(), &entry);
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> tenths(mesh_cd::kCellsPerSide * mesh_cd::kCellsPerSide);
    std::string index, error;
    const std::string years = years_.Field(std::getenv("SOURCE_DATE_EPOCH"));
    long cells = 0;
    int written = 0;
    for (const auto& [code, entry] : order) {
      SheetResampler::Tenths(entry->second, tenths.data());
      std::string bytes = mesh_cd::SheetFileBytes(entry->first, tenths.data(), years);
      if (!output_.Write(mesh_cd::SheetPath("", entry->first), bytes, error)) {
        std::cerr << "dovrelt-import: " << error << "\n";
        return 1;
      }
      index += mesh_cd::IndexRecord(entry->first, SheetName(entry->second)) + "\r\n";
      cells += entry->second.valid;
      ++written;
      if (written % 25 == 0 || written == static_cast<int>(order.size()))
        std::cerr << "dovrelt-import: sheets written " << written << "/" << order.size() << "\n";
    }
    if (written > 0 && !output_.Write("zumei.csv", index, error)) {
      std::cerr << "dovrelt-import: " << error << "\n";
      return 1;
    }
    std::cerr << "dovrelt-import: " << written << " sheets written to " << options_.output << ", " << cells
              << " cells with data, from " << tally_.meshes << " grids in " << tally_.files << " files; "
              << tally_.skipped.size() << " skipped\n";
    for (const std::string& why : tally_.skipped) std::cerr << "  skipped " << why << "\n";
    if (written == 0) {
      std::cerr << "dovrelt-import: nothing written: no input had a cell with data\n";
      return 1;
    }
    return 0;
  }

 private:
  void Skip(const std::string& why) {
    std::cerr << "dovrelt-import: skipped " << why << "\n";
    tally_.skipped.push_back(why);
  }

  void Take(const SourceGrid& grid) {
    // A source cell larger than the 50 m cell leaves some cells without a
    // source centre inside them; the mean leaves those without data.
    if (!options_.nearest && (std::fabs(grid.latStep) > 1.0 / 2400 || std::fabs(grid.lonStep) > 1.0 / 1600))
      std::cerr << "dovrelt-import: " << grid.label
                << ": cells coarser than 50 m; cells with no source centre stay -9999 (--nearest fills them)\n";
    long cells = resampler_.Add(grid);
    ++tally_.meshes;
    std::cerr << "dovrelt-import:   " << grid.kind << " " << grid.id << ": " << grid.cols << " x " << grid.rows
              << " source cells, " << cells << " new 50 m cells\n";
  }

  void ReadZip(const std::string& path) {
    ZipVisitor visitor;
    visitor.problem = [&](const std::string& label, const std::string& why) { Skip(label + ": " + why); };
    visitor.xml = [&](const std::string& label, const std::function<void(const ZipVisitor::Feed&)>& read) {
      ++tally_.files;
      int before = tally_.meshes;
      try {
        GsiDemXmlReader reader(label, [&](SourceGrid&& grid) { Take(grid); });
        read([&](const char* bytes, size_t size, bool last) { reader.Feed(bytes, size, last); });
        years_.Note(reader.DataYear());
        if (tally_.meshes == before) Skip(label + ": no DEM element");
      } catch (const ImportError& e) {
        Skip(e.what());
      }
    };
    WalkZipArchive(path, path, visitor);
  }

  const Options& options_;
  const OutputFolder& output_;
  HeaderYears years_;  // of the sources read
  SheetResampler resampler_;
  Tally tally_;
};

bool ParseArguments(int argc, char** argv, Options& options, bool& help, bool& version) {
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") endOfOptions = true;
      else if (arg == "--nearest") options.nearest = true;
      else if (arg == "--keep-datum") options.keepDatum = true;
      else if (arg == "--help" || arg == "-h") help = true;
      else if (arg == "--version") version = true;
      else {
        std::cerr << "dovrelt-import: unknown option " << arg << "\n";
        return false;
      }
    } else if (options.output.empty()) {
      options.output = arg;
    } else {
      options.inputs.push_back(arg);
    }
  }
  if (help || version) return true;
  if (options.output.empty() || options.inputs.empty()) {
    std::cerr << "dovrelt-import: give an output folder and at least one input\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false, version = false;
  if (!ParseArguments(argc, argv, options, help, version)) {
    std::cerr << kUsage;
    return 2;
  }
  if (help) {
    std::cout << kUsage;
    return 0;
  }
  if (version) {
    std::cout << "dovrelt-import " << dovrelt::kProgramVersion << "\n";
    return 0;
  }
  // A folder that cannot be written is found before any input is read.
  OutputFolder output(options.output);
  std::string error;
  if (!output.Check(error)) {
    std::cerr << "dovrelt-import: " << error << "\n";
    return 1;
  }
  GDALAllRegister();
  int status;
  {
    Importer importer(options, output);
    int total = static_cast<int>(options.inputs.size());
    for (int i = 0; i < total; ++i) importer.ReadInput(options.inputs[static_cast<size_t>(i)], i + 1, total);
    status = importer.Finish();
  }
  GDALDestroy();
  return status;
}
