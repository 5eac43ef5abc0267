// ZIP walk. Each XML entry is streamed in 64 KiB pieces; a nested archive is
// copied once to a temporary file (libzip needs random access) and walked
// from there.
#include "tools/import/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

namespace {

bool EndsWith(const std::string& name, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  return true;
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Nesting deeper than this is taken for a damaged or hostile archive.
constexpr int kDeepestNesting = 8;

void Walk(zip_t* archive, const std::string& label, const ZipVisitor& visitor, int depth) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* rawName = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (rawName == nullptr) continue;
    std::string name = rawName;
    std::string entryLabel = label + "/" + name;
    if (!name.empty() && name.back() == '/') continue;  // a folder
    bool xml = EndsWith(name, ".xml"), nested = EndsWith(name, ".zip");
    if (!xml && !nested) continue;
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0));
    if (!entry) {
      visitor.problem(entryLabel, zip_strerror(archive));
      continue;
    }
    if (xml) {
      visitor.xml(entryLabel, [&](const ZipVisitor::Feed& feed) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
          zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
          if (got < 0) throw ImportError(entryLabel + ": damaged entry: " + zip_file_strerror(entry.get()));
          bool last = got == 0;
          feed(buffer.data(), static_cast<size_t>(got), last);
          if (last) break;
        }
      });
      continue;
    }
    if (depth >= kDeepestNesting) {
      visitor.problem(entryLabel, "archives nested too deep");
      continue;
    }
    // The nested archive goes to an unnamed temporary file, not to memory:
    // a GSI pack can hold hundreds of megabytes.
    std::unique_ptr<std::FILE, FileCloser> copy(std::tmpfile());
    if (!copy) {
      visitor.problem(entryLabel, "no temporary file for the nested archive");
      continue;
    }
    std::vector<char> buffer(1 << 16);
    bool damaged = false;
    for (;;) {
      zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (got < 0) damaged = true;
      if (got <= 0) break;
      if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), copy.get()) != static_cast<size_t>(got)) {
        damaged = true;
        break;
      }
    }
    if (damaged || std::fflush(copy.get()) != 0) {
      visitor.problem(entryLabel, "damaged entry, or no room for its copy");
      continue;
    }
    zip_error_t error;
    zip_error_init(&error);
    // libzip closes the file with the source; the holder lets go of it.
    zip_source_t* source = zip_source_filep_create(copy.get(), 0, -1, &error);
    if (source) copy.release();
    Archive inner(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    if (!inner) {
      if (source) zip_source_free(source);
      visitor.problem(entryLabel, std::string("not a ZIP archive: ") + zip_error_strerror(&error));
      zip_error_fini(&error);
      continue;
    }
    zip_error_fini(&error);
    Walk(inner.get(), entryLabel, visitor, depth + 1);
  }
}

}  // namespace

void WalkZipArchive(const std::string& path, const std::string& label, const ZipVisitor& visitor) {
  int code = 0;
  Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ImportError(label + ": not a readable ZIP archive: " + why);
  }
  Walk(archive.get(), label, visitor, 0);
}

}  // namespace dovrelt::import
