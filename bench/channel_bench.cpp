// Channel speed: output items written to a file (each item one write(2), as
// the system promises), and fields read back through the read-ahead buffer.
// Each pair measures our path beside the floor of the same work: one plain
// write(2) per item, and stdio's buffered reading with strtod.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/output_target.hpp"
#include "io/print_items.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

std::string BenchFolder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dovrelt-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return pattern;
  }();
  return folder;
}

size_t g_systemCalls = 0;
ssize_t CountedWrite(int fd, const void* bytes, size_t count) {
  ++g_systemCalls;
  return ::write(fd, bytes, count);
}
ssize_t CountedRead(int fd, void* buffer, size_t count) {
  ++g_systemCalls;
  return ::read(fd, buffer, count);
}

// One ".mid"-like row: a Single, then five Doubles, joined by "," items.
void BM_WriteAttributeRows(benchmark::State& state) {
  std::string path = BenchFolder() + "/rows.mid";
  std::filesystem::remove(path);
  OpenChannel(path, OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  SystemCalls saved = PosixSystemCalls();
  PosixSystemCalls().write = &CountedWrite;
  g_systemCalls = 0;
  size_t items = 0;
  double e = 0.012345678901;
  for (auto _ : state) {
    SelectFileOutput(2, 0x5301, 0x5302);
    EmitNumberItem(NumericKind::Single, 123.4f, ItemSeparator::Adjacent);
    for (int k = 0; k < 5; ++k) {
      PushStringConstant(",");
      EmitStringItem(ItemSeparator::Adjacent);
      EmitNumberItem(NumericKind::Double, e * k, k == 4 ? ItemSeparator::EndOfStatement : ItemSeparator::Adjacent);
    }
    items += 11;
  }
  PosixSystemCalls() = saved;
  CloseChannels({2});
  state.SetItemsProcessed(static_cast<int64_t>(items));
  state.counters["syscalls/item"] = static_cast<double>(g_systemCalls) / static_cast<double>(items);
}
BENCHMARK(BM_WriteAttributeRows);

// The floor: the same bytes, one write(2) per item, nothing else.
void BM_WriteAttributeRowsPlainWrite(benchmark::State& state) {
  std::string path = BenchFolder() + "/plain.mid";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const char* items[] = {" 123.4 ", ",", " 0 ", ",", " .012345678901 ", ",", " .024691357802 ",
                         ",", " .037037036703 ", ",", " .049382715604 \r\n"};
  size_t count = 0;
  for (auto _ : state) {
    for (const char* item : items) benchmark::DoNotOptimize(::write(fd, item, std::strlen(item)));
    count += 11;
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<int64_t>(count));
}
BENCHMARK(BM_WriteAttributeRowsPlainWrite);

std::string CellListFile() {
  static std::string path = [] {
    std::string p = BenchFolder() + "/cells.txt";
    FILE* f = std::fopen(p.c_str(), "wb");
    for (int i = 0; i < 200000; ++i) std::fprintf(f, " 139.%09d , 35.%09d , %d.5 \r\n", i, 2 * i, i % 3000);
    std::fputc(0x1A, f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// The cell list pass: three Double fields per line until the end of data.
void BM_ReadCellListFields(benchmark::State& state) {
  std::string path = CellListFile();
  SystemCalls saved = PosixSystemCalls();
  PosixSystemCalls().read = &CountedRead;
  g_systemCalls = 0;
  size_t lines = 0;
  double x = 0, y = 0, h = 0;
  for (auto _ : state) {
    OpenChannel(path, OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
    while (!AtEndOfData(1)) {
      SelectFileInput(InputStatement::FieldList, 1);
      ReadFieldList({x, y, h});
      ++lines;
    }
    CloseChannels({1});
  }
  PosixSystemCalls() = saved;
  benchmark::DoNotOptimize(x + y + h);
  state.SetItemsProcessed(static_cast<int64_t>(lines));
  state.counters["reads/line"] = static_cast<double>(g_systemCalls) / static_cast<double>(lines);
}
BENCHMARK(BM_ReadCellListFields)->Unit(benchmark::kMillisecond);

// The same lines with stdio and strtod.
void BM_ReadCellListStdio(benchmark::State& state) {
  std::string path = CellListFile();
  size_t lines = 0;
  double sum = 0;
  char buffer[256];
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fgets(buffer, sizeof buffer, f)) {
      if (buffer[0] == 0x1A) break;
      char* p = buffer;
      for (int k = 0; k < 3; ++k) {
        sum += std::strtod(p, &p);
        while (*p == ' ' || *p == ',') ++p;
      }
      ++lines;
    }
    std::fclose(f);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(lines));
}
BENCHMARK(BM_ReadCellListStdio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovrelt

BENCHMARK_MAIN();
