// Import tasks: the inputs sorted into XML files, rasters and archive
// entries, and the reading of the XML ones.
#include "tools/import/import_tasks.hpp"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tools/import/gsi_dem_xml.hpp"
#include "tools/import/raster_source.hpp"
#include "tools/import/zip_archive.hpp"

namespace dovrelt::import {

namespace fs = std::filesystem;

namespace {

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

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

Archive OpenArchive(const std::string& path, std::string& why) {
  int code = 0;
  Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    why = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  return archive;
}

void PlanArchive(const std::string& path, int input, std::vector<ImportTask>& tasks) {
  std::string why;
  Archive archive = OpenArchive(path, why);
  if (!archive) {
    tasks.push_back({ImportTask::What::kProblem, path, path, input, -1, "not a readable ZIP archive: " + why});
    return;
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (name == nullptr) continue;
    std::string entry = name;
    if (entry.empty() || entry.back() == '/') continue;  // a folder
    if (!EndsWithNoCase(entry, ".xml") && !EndsWithNoCase(entry, ".zip")) continue;
    tasks.push_back({ImportTask::What::kZipEntry, path, path + "/" + entry, input, i, ""});
  }
}

// Reads one XML file with `read` (which hands each mesh to its argument
// and returns the file's data year); the meshes reach the sink only when
// the whole file was sound. A damaged archive entry (DamagedEntry) is left
// to the archive walk, which reports it.
void ReadOneXml(const std::string& label, const TaskSink& sink,
                const std::function<int(const std::function<void(SourceGrid&&)>&)>& read) {
  sink.file();
  std::vector<SourceGrid> meshes;
  int year = 0;
  try {
    year = read([&](SourceGrid&& grid) { meshes.push_back(std::move(grid)); });
  } catch (const ImportError& e) {
    sink.skip(e.what());
    return;
  }
  sink.year(year);
  if (meshes.empty()) {
    sink.skip(label + ": no DEM element");
    return;
  }
  for (SourceGrid& grid : meshes) sink.mesh(std::move(grid));
}

// The same for an entry pumped by `pump`.
void ReadXmlEntry(const std::string& label, const TaskSink& sink,
                  const std::function<void(const ZipVisitor::Feed&)>& pump) {
  ReadOneXml(label, sink, [&](const std::function<void(SourceGrid&&)>& onMesh) {
    GsiDemXmlReader reader(label, onMesh);
    pump([&](const char* bytes, size_t size, bool last) { reader.Feed(bytes, size, last); });
    return reader.DataYear();
  });
}

}  // namespace

std::vector<ImportTask> PlanTasks(const std::vector<std::string>& inputs) {
  std::vector<ImportTask> tasks;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& path = inputs[i];
    int input = static_cast<int>(i) + 1;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      tasks.push_back({ImportTask::What::kProblem, path, path, input, -1, "not a readable file"});
    } else if (EndsWithNoCase(path, ".zip") || StartsWithZipMagic(path)) {
      PlanArchive(path, input, tasks);
    } else if (EndsWithNoCase(path, ".xml")) {
      tasks.push_back({ImportTask::What::kXml, path, path, input, -1, ""});
    } else if (IsRaster(path)) {
      tasks.push_back({ImportTask::What::kRaster, path, path, input, -1, ""});
    } else {
      tasks.push_back({ImportTask::What::kProblem, path, path, input, -1,
                       "not a GSI DEM XML file, a ZIP archive or a raster GDAL reads"});
    }
  }
  return tasks;
}

void ReadXmlTask(const ImportTask& task, const TaskSink& sink) {
  if (task.what == ImportTask::What::kXml) {
    ReadOneXml(task.label, sink, [&](const std::function<void(SourceGrid&&)>& onMesh) {
      return GsiDemXmlReader::ReadFile(task.path, task.label, onMesh);
    });
    return;
  }
  // An entry of an archive on the command line: the archive walk's own
  // rules (declared sizes, damage, nesting), on this entry alone.
  ZipVisitor visitor;
  visitor.problem = [&](const std::string& label, const std::string& why) { sink.skip(label + ": " + why); };
  visitor.lend = sink.lend;
  visitor.xml = [&](const std::string& label, const std::function<void(const ZipVisitor::Feed&)>& read) {
    ReadXmlEntry(label, sink, read);
  };
  try {
    WalkZipArchiveEntry(task.path, task.path, task.entry, visitor);
  } catch (const ImportError& e) {
    sink.skip(e.what());
  }
}

}  // namespace dovrelt::import
