// The inputs of an import as independent pieces of work: one per XML file,
// per raster, and per entry of a ZIP archive given on the command line (an
// entry that is itself an archive is walked whole by its task). Each task
// opens its own files, so tasks run on separate threads. An entry of an
// archive given on the command line is read by the archive walk of
// zip_archive.hpp, one entry at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

struct ImportTask {
  enum class What { kXml, kRaster, kZipEntry, kProblem };
  What what = What::kProblem;
  std::string path;     // the input file
  std::string label;    // what messages call it: "a.zip/b.zip"
  int input = 0;        // which input (from 1), for progress
  int64_t entry = -1;   // kZipEntry: its index in the archive
  std::string problem;  // kProblem: why it is skipped
};

// The tasks of the inputs, in input order (an archive's entries in the
// order of its directory).
std::vector<ImportTask> PlanTasks(const std::vector<std::string>& inputs);

// What reading a task gives: each sound mesh, each file or entry that was
// skipped ("label: why"), each XML file read, and the data year of each
// sound one (0: none; see header_years.hpp).
struct TaskSink {
  std::function<void(SourceGrid&&)> mesh;
  std::function<void(const std::string&)> skip;
  std::function<void()> file;
  std::function<void(int)> year;
  // Optional: a thread to lend a part of the reading to (ZipVisitor::lend).
  std::function<bool(std::function<void()>)> lend;
};

// Reads a kXml or kZipEntry task. A file that fails at any point gives no
// mesh and one skip.
void ReadXmlTask(const ImportTask& task, const TaskSink& sink);

}  // namespace dovrelt::import
