// dovrelt-import: lays out today's elevation data (GSI DEM XML files, the ZIP
// archives GSI hands them out in, and any raster GDAL reads) as a data CD
// folder that Dovrelt reads.
//
//   dovrelt-import [--nearest | --centre-mean] [--keep-datum] [--jobs N]
//                  [--tky2jgd GRID] OUTPUT_FOLDER INPUT...
//
// Exit status: 0 at least one sheet written, 1 nothing written (or the
// output could not be written), 2 bad arguments.
#include <cpl_conv.h>
#include <gdal.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_info.hpp"
#include "tools/import/header_years.hpp"
#include "tools/import/import_tasks.hpp"
#include "tools/import/output_folder.hpp"
#include "tools/import/raster_source.hpp"
#include "tools/import/sheet_resampler.hpp"
#include "tools/import/worker_pool.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace {

using namespace dovrelt::import;
namespace mesh_cd = dovrelt::mesh_cd;
namespace fs = std::filesystem;

// Goes to standard output for --help, and to standard error after a bad argument, below the line
// that says what was wrong.
constexpr const char* kUsage =
    "usage: dovrelt-import [options] OUTPUT_FOLDER INPUT...\n"
    "Writes the sheets that the inputs cover as a data CD folder for Dovrelt:\n"
    "OUTPUT_FOLDER/zumei.csv and OUTPUT_FOLDER/data/NNNN/NNNNNN.mem.\n"
    "INPUT: GSI DEM XML files (DEM5A/5B/5C, DEM10A/10B), ZIP archives of them\n"
    "(nested archives too), or rasters that GDAL reads (projected ones are\n"
    "warped to geographic coordinates first).\n"
    "  --nearest       take the source cell at each 50 m cell's centre instead of\n"
    "                  the area-weighted mean of the source cells it overlaps\n"
    "  --centre-mean   the plain mean of the source cells whose centres fall in\n"
    "                  the 50 m cell (the importer's earlier rule)\n"
    "  --keep-datum    keep the source datum (default: carry to the Tokyo datum\n"
    "                  of the CD, EPSG:4301)\n"
    "  --tky2jgd GRID  carry Tokyo <-> JGD2000 by GSI's TKY2JGD grid (TKY2JGD.par,\n"
    "                  or an NTv2 or GeoTIFF grid PROJ reads; also DOVRELT_TKY2JGD)\n"
    "  --jobs N        read N inputs at once (default: the number of cores)\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// Progress, memory: a task's order occupies the high bits, its meshes (or
// a raster's strips) the low ones.
constexpr int kOrderBits = 24;
// GDAL's block cache: a raster is read in strips, so a small cache does.
constexpr int64_t kGdalCacheBytes = int64_t{16} << 20;

// Filled by ParseArguments. PrepareTky2jgdGrid may still change `datum`, so the values are settled
// only once that has run.
struct Options {
  ResampleMode mode = ResampleMode::kAreaMean;
  DatumOptions datum;
  // 0 means not given; ParseArguments then puts in the number of cores, so RunInOrder gets at
  // least 1.
  int jobs = 0;
  std::string output;
  std::vector<std::string> inputs;
};

// The index's name field: printable ASCII without the characters that end
// a field (comma, colon) or open a quoted one, at most 60 characters.
std::string SheetName(const SheetSources& sources) {
  // With the kinds DEM10B and DEM5A and three ids, the first of them 53394511, the name is
  // "DEM10B+DEM5A 53394511 +2".
  std::string name;
  for (const std::string& kind : sources.kinds) name += (name.empty() ? "" : "+") + kind;
  if (!sources.ids.empty()) name += " " + *sources.ids.begin();
  if (sources.ids.size() > 1) name += " +" + std::to_string(sources.ids.size() - 1);
  // Works byte by byte, so one character of three UTF-8 bytes turns into three underscores. As
  // this comes before the cut to 60, the cut cannot split a character.
  for (char& c : name)
    if (c < 0x20 || c > 0x7e || c == ',' || c == ':' || c == '"') c = '_';
  if (name.size() > 60) name.resize(60);
  return name;
}

// What one task gave, reported in task order.
struct TaskReport {
  // Text is held back here while the task runs, so that the lines of tasks running side by side do
  // not mix.
  std::ostringstream lines;
  std::vector<std::string> skipped;
  int files = 0, grids = 0;
  int year = 0;  // the latest data year of its sound files
};

class Importer {
 public:
  Importer(const Options& options, const OutputFolder& output)
      : options_(options), output_(output), resampler_(options.mode) {}

  void ReadAll() {
    std::vector<ImportTask> tasks = PlanTasks(options_.inputs);
    std::vector<TaskReport> reports(tasks.size());
    const int total = static_cast<int>(options_.inputs.size());
    int lastInput = 0;
    // Each worker's datum shifts, kept from one task to the next: PROJ's
    // objects are not shared between threads, and setting one up (PROJ's
    // database, the lattice of a sheet) costs more than resampling a mesh.
    std::vector<std::unique_ptr<ShiftCache>> shifts;
    for (int w = 0; w < std::max(1, options_.jobs); ++w) shifts.push_back(std::make_unique<ShiftCache>(options_.datum));
    RunInOrder(
        static_cast<int>(tasks.size()), options_.jobs,
        [&](int i, int worker, const LendToIdle& lend) {
          RunTask(tasks[static_cast<size_t>(i)], static_cast<uint64_t>(i), *shifts[static_cast<size_t>(worker)], lend,
                  reports[static_cast<size_t>(i)]);
        },
        [&](int i) {
          const ImportTask& task = tasks[static_cast<size_t>(i)];
          TaskReport& report = reports[static_cast<size_t>(i)];
          if (task.input != lastInput)
            std::cerr << "dovrelt-import: [" << task.input << "/" << total << "] " << task.path << "\n";
          lastInput = task.input;
          std::cerr << report.lines.str();
          for (std::string& why : report.skipped) skipped_.push_back(std::move(why));
          files_ += report.files;
          grids_ += report.grids;
          years_.Note(report.year);
          report = TaskReport();
        });
  }

  // Writes the sheets (on the worker threads, each its own file) and the
  // index; returns the exit status.
  int Finish() {
    std::vector<mesh_cd::Sheet> order = resampler_.SheetOrder();
    struct Written {
      int valid = 0;
      std::string name, error;
      std::map<std::string, long> byKind;
    };
    std::vector<Written> sheets(order.size());
    std::string index, error;
    std::map<std::string, long> byKind;
    const std::string years = years_.Field(std::getenv("SOURCE_DATE_EPOCH"));
    long cells = 0;
    int written = 0;
    RunInOrder(
        static_cast<int>(order.size()), options_.jobs,
        [&](int i, int, const LendToIdle&) {
          Written& out = sheets[static_cast<size_t>(i)];
          const mesh_cd::Sheet& sheet = order[static_cast<size_t>(i)];
          std::vector<int> tenths(mesh_cd::kCellsPerSide * mesh_cd::kCellsPerSide);
          SheetSources sources;
          try {
            out.valid = resampler_.TakeSheet(sheet, tenths.data(), sources, out.byKind);
            if (out.valid == 0) return;
            out.name = SheetName(sources);
            std::string bytes = mesh_cd::SheetFileBytes(sheet, tenths.data(), years);
            if (!output_.Write(mesh_cd::SheetPath("", sheet), bytes, out.error)) out.valid = -1;
          } catch (const std::exception& e) {
            out.valid = -1;
            out.error = "sheet " + sheet.Code() + ": " + e.what();
          }
        },
        [&](int i) {
          Written& out = sheets[static_cast<size_t>(i)];
          if (out.valid < 0 && error.empty()) error = out.error;
          if (out.valid <= 0) return;
          index += mesh_cd::IndexRecord(order[static_cast<size_t>(i)], out.name) + "\r\n";
          cells += out.valid;
          for (const auto& [kind, count] : out.byKind) byKind[kind] += count;
          if (++written % 25 == 0) std::cerr << "dovrelt-import: sheets written " << written << "\n";
        });
    if (!error.empty() ||
        (written > 0 && !output_.Write("zumei.csv", index, error))) {
      std::cerr << "dovrelt-import: " << error << "\n";
      return 1;
    }
    std::cerr << "dovrelt-import: " << written << " sheets written to " << options_.output << ", " << cells
              << " cells with data, from " << grids_ << " grids in " << files_ << " files; " << skipped_.size()
              << " skipped\n";
    std::string kinds;
    for (const auto& [kind, count] : byKind) kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    if (!kinds.empty()) std::cerr << "dovrelt-import: cells by source: " << kinds << "\n";
    const char* method = options_.mode == ResampleMode::kNearest      ? "nearest source cell"
                         : options_.mode == ResampleMode::kCentreMean ? "mean of the source centres in the cell"
                                                                       : "area-weighted mean";
    std::cerr << "dovrelt-import: method: " << method << "; datum: "
              << (options_.datum.keepDatum ? "kept" : "Tokyo (EPSG:4301), JGD2000/JGD2011 by " +
                                                          DescribeJgdOperation(options_.datum))
              << "\n";
    std::cerr << "dovrelt-import: peak memory " << PeakMemoryMiB() << " MiB\n";
    for (const std::string& why : skipped_) std::cerr << "  skipped " << why << "\n";
    if (written == 0) {
      std::cerr << "dovrelt-import: nothing written: no input had a cell with data\n";
      return 1;
    }
    return 0;
  }

 private:
  void RunTask(const ImportTask& task, uint64_t number, ShiftCache& shifts, const LendToIdle& lend,
               TaskReport& report) {
    uint64_t order = number << kOrderBits;
    auto skip = [&](const std::string& why) {
      report.lines << "dovrelt-import: skipped " << why << "\n";
      report.skipped.push_back(why);
    };
    try {
      switch (task.what) {
        case ImportTask::What::kProblem:
          skip(task.label + ": " + task.problem);
          break;
        case ImportTask::What::kRaster: {
          ++report.files;
          long cells = 0;
          int strips = 0;
          RasterReading reading = ReadRaster(
              task.path, task.label, [&](const std::string& identity) { return resampler_.Claim(identity, order); },
              [&](const SourceGrid& strip) { cells += resampler_.Add(strip, order + static_cast<uint64_t>(strips++), shifts); },
              [&](int percent) {
                // Progress goes out at once: a long read should say so.
                std::string line = "dovrelt-import:   " + task.label + ": " + std::to_string(percent) + "% read\n";
                std::fputs(line.c_str(), stderr);
              });
          ++report.grids;
          report.lines << "dovrelt-import:   raster " << task.label
                       << (reading.warped.empty() ? "" : " (" + reading.warped + ")") << ": " << cells
                       << " 50 m cells given\n";
          break;
        }
        case ImportTask::What::kXml:
        case ImportTask::What::kZipEntry: {
          uint64_t meshes = 0;
          TaskSink sink;
          sink.file = [&] { ++report.files; };
          sink.skip = skip;
          sink.year = [&](int year) { report.year = std::max(report.year, year); };
          sink.mesh = [&](SourceGrid&& grid) { Take(grid, order + meshes++, shifts, report); };
          sink.lend = lend;
          ReadXmlTask(task, sink);
          break;
        }
      }
    } catch (const ImportError& e) {
      skip(e.what());
    } catch (const std::exception& e) {
      // Memory running out for one input must not end the import.
      skip(task.label + ": " + e.what());
    }
  }

  // The claim comes first, so a grid given before adds neither cells nor to the grid count. The
  // size test uses fabs because latStep is negative for rows running south; its limits, 1/2400 and
  // 1/1600 degree, are 1.5 and 2.25 arc seconds.
  void Take(const SourceGrid& grid, uint64_t order, ShiftCache& shifts, TaskReport& report) {
    if (!resampler_.Claim(SheetResampler::IdentityOf(grid), order)) {
      report.lines << "dovrelt-import:   " << grid.kind << " " << grid.id << ": given before; counted once\n";
      return;
    }
    // A source cell larger than the 50 m cell leaves some cells without a
    // source centre inside them; the centre mean leaves those without data.
    if (options_.mode == ResampleMode::kCentreMean &&
        (std::fabs(grid.latStep) > 1.0 / 2400 || std::fabs(grid.lonStep) > 1.0 / 1600))
      report.lines << "dovrelt-import: " << grid.label
                   << ": cells coarser than 50 m; cells with no source centre stay -9999\n";
    long cells = resampler_.Add(grid, order, shifts);
    ++report.grids;
    report.lines << "dovrelt-import:   " << grid.kind << " " << grid.id << ": " << grid.cols << " x " << grid.rows
                 << " source cells, " << cells << " 50 m cells given\n";
  }

  // The most memory the process has held so far.
  static long PeakMemoryMiB() {
    // Zeroed first, so a failed call reports 0. A peak of 524288 KiB prints as 512 MiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;  // KiB on Linux
  }

  // Both references must outlive the importer; main declares their objects before it.
  const Options& options_;
  const OutputFolder& output_;
  HeaderYears years_;  // of the sources read, merged in task order
  SheetResampler resampler_;
  std::vector<std::string> skipped_;
  int files_ = 0, grids_ = 0;
};

// False means the reason is already printed; main then adds the usage text and exits with 2. For
// help or version it returns true before the checks on folder and inputs, so the other fields may
// be unset.
bool ParseArguments(int argc, char** argv, Options& options, bool& help, bool& version) {
  bool endOfOptions = false;
  bool nearest = false, centre = false;
  // Read before the arguments, so --tky2jgd overrides it. An empty variable counts as unset.
  if (const char* grid = std::getenv("DOVRELT_TKY2JGD"); grid != nullptr && *grid) options.datum.tky2jgdGrid = grid;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is taken as a path, and after "--" so is anything else, which lets a file name
    // begin with a dash.
    if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") endOfOptions = true;
      else if (arg == "--nearest") nearest = true;
      else if (arg == "--centre-mean" || arg == "--center-mean") centre = true;
      else if (arg == "--keep-datum") options.datum.keepDatum = true;
      else if (arg == "--help" || arg == "-h") help = true;
      else if (arg == "--version") version = true;
      else if ((arg == "--jobs" || arg == "-j" || arg == "--tky2jgd") && i + 1 < argc) {
        std::string value = argv[++i];
        if (arg == "--tky2jgd") {
          options.datum.tky2jgdGrid = value;
          continue;
        }
        char* end = nullptr;
        long jobs = std::strtol(value.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "8x" fails on *end. An empty value
        // would pass that test and has its own; a number too large for a long comes back as the
        // type's limit and fails the range.
        if (value.empty() || *end != '\0' || jobs < 1 || jobs > 1024) {
          std::cerr << "dovrelt-import: --jobs wants a number from 1 to 1024, not " << value << "\n";
          return false;
        }
        options.jobs = static_cast<int>(jobs);
      } else {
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
  // Checked after the loop, so the order of the two options does not matter.
  if (nearest && centre) {
    std::cerr << "dovrelt-import: --nearest and --centre-mean exclude each other\n";
    return false;
  }
  options.mode = nearest ? ResampleMode::kNearest : centre ? ResampleMode::kCentreMean : ResampleMode::kAreaMean;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
  if (std::string error; !output.Check(error)) {
    std::cerr << "dovrelt-import: " << error << "\n";
    return 1;
  }
#ifdef __GLIBC__
  // Every mesh's values (megabytes) come and go on every thread: they are
  // kept in the heap for the next one rather than mapped and unmapped each
  // time, which costs page faults and, at every unmapping, a flush of the
  // address translations of the cores the other threads run on.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  GDALAllRegister();
  GDALSetCacheMax64(kGdalCacheBytes);
  int status = 1;
  // A TKY2JGD.par is turned into a grid PROJ reads, in a folder of its own.
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/dovrelt-import-XXXXXX";
  if (mkdtemp(scratch.data()) == nullptr) scratch.clear();
  try {
    if (!scratch.empty()) PrepareTky2jgdGrid(options.datum, scratch);
    Importer importer(options, output);
    importer.ReadAll();
    status = importer.Finish();
  } catch (const ImportError& e) {
    std::cerr << "dovrelt-import: " << e.what() << "\n";
  }
  if (!scratch.empty()) {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }
  GDALDestroy();
  return status;
}
