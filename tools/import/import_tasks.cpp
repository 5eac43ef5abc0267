// Import tasks: the inputs sorted into XML files, rasters and archive
// entries, and the reading of the XML ones.
#include "tools/import/import_tasks.hpp"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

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

// The sizes an entry of an archive may declare, as the archive walk takes
// them: a DEM10 file is about 15 MB, a GSI pack some hundreds of MB.
constexpr uint64_t kLargestXmlEntry = uint64_t{256} << 20;
constexpr uint64_t kLargestNestedArchive = uint64_t{4} << 30;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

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
    tasks.push_back({ImportTask::What::kProblem, path, path, input, -1, false, "not a readable ZIP archive: " + why});
    return;
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (name == nullptr) continue;
    std::string entry = name;
    if (entry.empty() || entry.back() == '/') continue;  // a folder
    bool xml = EndsWithNoCase(entry, ".xml"), nested = EndsWithNoCase(entry, ".zip");
    if (!xml && !nested) continue;
    tasks.push_back({ImportTask::What::kZipEntry, path, path + "/" + entry, input, i, nested, ""});
  }
}

// A temporary copy of a nested archive (libzip wants random access), gone
// with its holder.
class TemporaryFile {
 public:
  TemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/dovrelt-import-XXXXXX";
    fd_ = mkstemp(path_.data());
  }
  ~TemporaryFile() {
    if (fd_ >= 0) {
      close(fd_);
      unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  bool Ok() const { return fd_ >= 0; }
  bool Write(const char* bytes, size_t size) {
    while (size > 0) {
      ssize_t put = write(fd_, bytes, size);
      if (put <= 0) return false;
      bytes += put, size -= static_cast<size_t>(put);
    }
    return true;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Reads one XML file with `read` (which hands each mesh to its argument);
// the meshes reach the sink only when the whole file was sound.
void ReadOneXml(const std::string& label, const TaskSink& sink,
                const std::function<void(const std::function<void(SourceGrid&&)>&)>& read) {
  sink.file();
  std::vector<SourceGrid> meshes;
  try {
    read([&](SourceGrid&& grid) { meshes.push_back(std::move(grid)); });
  } catch (const ImportError& e) {
    sink.skip(e.what());
    return;
  }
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
      tasks.push_back({ImportTask::What::kProblem, path, path, input, -1, false, "not a readable file"});
    } else if (EndsWithNoCase(path, ".zip") || StartsWithZipMagic(path)) {
      PlanArchive(path, input, tasks);
    } else if (EndsWithNoCase(path, ".xml")) {
      tasks.push_back({ImportTask::What::kXml, path, path, input, -1, false, ""});
    } else if (IsRaster(path)) {
      tasks.push_back({ImportTask::What::kRaster, path, path, input, -1, false, ""});
    } else {
      tasks.push_back({ImportTask::What::kProblem, path, path, input, -1, false,
                       "not a GSI DEM XML file, a ZIP archive or a raster GDAL reads"});
    }
  }
  return tasks;
}

void ReadXmlTask(const ImportTask& task, const TaskSink& sink) {
  if (task.what == ImportTask::What::kXml) {
    ReadOneXml(task.label, sink, [&](const std::function<void(SourceGrid&&)>& onMesh) {
      GsiDemXmlReader::ReadFile(task.path, task.label, onMesh);
    });
    return;
  }
  std::string why;
  Archive archive = OpenArchive(task.path, why);
  if (!archive) return sink.skip(task.label + ": the archive cannot be opened again: " + why);
  // The declared size against the limit, before anything is read.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(task.entry), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE))
    return sink.skip(task.label + ": damaged archive entry: " + zip_strerror(archive.get()));
  uint64_t limit = task.nested ? kLargestNestedArchive : kLargestXmlEntry;
  if (stat.size > limit)
    return sink.skip(task.label + ": entry of " + std::to_string(stat.size) + " bytes, more than the limit of " +
                     std::to_string(limit >> 20) + " MiB for " + (task.nested ? "a nested archive" : "an XML file"));
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(task.entry), 0));
  if (!entry) return sink.skip(task.label + ": damaged archive entry: " + zip_strerror(archive.get()));
  std::vector<char> buffer(1 << 16);
  if (!task.nested) {
    // As the archive walk does: the last feed only after the whole entry
    // read sound (libzip checks the CRC at the end), and when the reader
    // gives up, the entry read on to its end, so that damage is reported
    // as damage and not as what the reader made of it.
    ReadXmlEntry(task.label, sink, [&](const ZipVisitor::Feed& feed) {
      std::optional<ImportError> refused;
      for (;;) {
        zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) throw ImportError(task.label + ": damaged archive entry: " + zip_file_strerror(entry.get()));
        if (!refused) {
          try {
            feed(buffer.data(), static_cast<size_t>(got), got == 0);
          } catch (const ImportError& e) {
            refused = e;
          }
        }
        if (got == 0) break;
      }
      if (refused) throw *refused;
    });
    return;
  }
  TemporaryFile copy;
  if (!copy.Ok()) return sink.skip(task.label + ": no temporary file for the nested archive");
  for (;;) {
    zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (got < 0) return sink.skip(task.label + ": damaged archive entry: " + zip_file_strerror(entry.get()));
    if (got == 0) break;
    if (!copy.Write(buffer.data(), static_cast<size_t>(got)))
      return sink.skip(task.label + ": no room for a copy of the nested archive");
  }
  entry.reset();
  archive.reset();
  if (!OpenArchive(copy.Path(), why)) return sink.skip(task.label + ": not a ZIP archive, or a damaged one: " + why);
  ZipVisitor visitor;
  visitor.problem = [&](const std::string& label, const std::string& why) { sink.skip(label + ": " + why); };
  visitor.xml = [&](const std::string& label, const std::function<void(const ZipVisitor::Feed&)>& read) {
    ReadXmlEntry(label, sink, read);
  };
  try {
    WalkZipArchive(copy.Path(), task.label, visitor);
  } catch (const ImportError& e) {
    sink.skip(e.what());
  }
}

}  // namespace dovrelt::import
