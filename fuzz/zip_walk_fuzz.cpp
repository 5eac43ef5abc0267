// The ZIP walk on any bytes taken as an archive, with every XML entry read
// through the GSI DEM XML reader as the importer does. Nothing but an
// ImportError may come out of the walk, every label handed over lies inside
// the archive's own, an entry is reported at most once, and an entry that
// was reported as a problem handed no grid over. Walking the archive one
// top-level entry at a time (as the importer's threads do) gives the same
// reports, in the same order, as walking it whole, and so does walking it
// with the inflating of entries handed to other threads part way through
// (as at the end of an import), readers' faults included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_environment.hpp"
#include "tools/import/gsi_dem_xml.hpp"
#include "tools/import/zip_archive.hpp"

using namespace dovrelt::import;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = dovrelt::testing_support::MakeTemporaryFolder().string();
  static const std::string path = folder + "/archive.zip";
  static const bool cleanUp = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }) == 0;
  (void)cleanUp;
  ZipVisitor visitor;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  // The XML entry read last: whether it handed a grid over, and whether it
  // was reported (by its reader's error or by the walk right after it).
  struct Entry {
    std::string label;
    bool delivered = false, reported = false;
  } last;
  // What the walk said, in order: "problem label: what" (up to libzip's
  // own text, which may differ with the state of the archive handle),
  // "xml label".
  std::vector<std::string> events;
  visitor.problem = [&](const std::string& label, const std::string& why) {
    events.push_back("problem " + label + ": " + why.substr(0, why.find(':')));
    if (label.rfind("a.zip/", 0) != 0) std::abort();
    if (label == last.label) {
      if (last.reported || last.delivered) std::abort();
      last.reported = true;
    }
  };
  visitor.xml = [&](const std::string& label, const std::function<void(const ZipVisitor::Feed&)>& read) {
    events.push_back("xml " + label);
    if (label.rfind("a.zip/", 0) != 0) std::abort();
    last = Entry{label};
    try {
      GsiDemXmlReader reader(label, [&](SourceGrid&&) { last.delivered = true; });
      read([&](const char* bytes, size_t n, bool end) { reader.Feed(bytes, n, end); });
    } catch (const ImportError& e) {
      if (last.delivered) std::abort();
      last.reported = true;
      events.push_back(std::string("fault ") + e.what());
    }
  };
  try {
    WalkZipArchive(path, "a.zip", visitor);
  } catch (const ImportError&) {
    return 0;
  }
  std::vector<std::string> whole;
  whole.swap(events);
  for (int64_t i = 0;; ++i) {
    last = Entry{};
    try {
      WalkZipArchiveEntry(path, "a.zip", i, visitor);
    } catch (const ImportError&) {
      break;  // past the last entry
    }
  }
  if (events != whole) std::abort();

  // Every third piece read offers the rest of its entry to a thread.
  events.clear();
  std::vector<std::thread> lent;
  int offers = 0;
  visitor.lend = [&](std::function<void()> job) {
    if (++offers % 3 != 0) return false;
    lent.emplace_back(std::move(job));
    return true;
  };
  last = Entry{};
  try {
    WalkZipArchive(path, "a.zip", visitor);
  } catch (const ImportError&) {
    std::abort();  // it opened the first time
  }
  for (std::thread& t : lent) t.join();
  if (events != whole) std::abort();
  return 0;
}
