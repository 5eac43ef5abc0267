// The item path in the statements of the run, buffered and in the default
// mode (one write per item): a polygon of the ".MIF" file, a cell list
// line, a cell index line and a ".mid" row, each written as the run writes
// it (statement by statement, the target selected, the picture begun and
// ended), and the cell list read back both ways the run reads it. Every
// benchmark counts the heap allocations made inside its loop (operator new
// is replaced here) and reports them per item: the path allocates nothing
// per item or per statement, so the figure is 0 (the reading benchmarks
// open their file again after its last line, and the open's buffers are
// what their small figure shows: one open per 100,000 lines).
//
//   item_path_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <tuple>

#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/output_buffering.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"
#include "io/print_items.hpp"
#include "io/text_to_number.hpp"
#include "values/string_operations.hpp"
#include "values/string_stack.hpp"
#include "values/string_value.hpp"

namespace {
long g_allocations = 0;
}
void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace dovrelt {
namespace {

// A scratch folder for the benchmark's files, removed when the program ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    path = (std::filesystem::temp_directory_path() / "dovrelt-item-bench-XXXXXX").string();
    if (!::mkdtemp(path.data())) std::abort();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string BenchFolder() {
  static ScratchFolder folder;
  return folder.path;
}

// Opens a new output file on `number`, buffered with `bufferBytes` (0: the
// default mode); the file goes to /dev/null's place: it is removed first.
void OpenOutput(const std::string& name, uint16_t number, size_t bufferBytes) {
  const std::string path = BenchFolder() + "/" + name;
  std::filesystem::remove(path);
  SetOutputBufferSize(bufferBytes);
  OpenChannel(path, OpenMode::NewOutput, ShareRead, number, std::nullopt);
  SetOutputBufferSize(0);
}

// Runs `statements` (which return their item count) and reports items and
// allocations per item.
template <class Statements>
void MeasureItems(benchmark::State& state, Statements statements) {
  long items = 0;
  const long before = g_allocations;
  for (auto _ : state) items += statements();
  const long allocations = g_allocations - before;
  state.SetItemsProcessed(items);
  state.counters["allocs/item"] = static_cast<double>(allocations) / static_cast<double>(items);
}

constexpr double kLonStep = 0.0006250000442378223;
constexpr double kLatStep = 0.00041666667675599456;

void PrintPoint(uint16_t channel, double lon, double lat) {
  BeginPictureOnFile(channel, "####.#########");
  EmitPictureItem(NumericKind::Double, lon, ItemSeparator::Adjacent, PictureItemSite::DoubleVariable);
  EmitPictureItem(NumericKind::Double, lat, ItemSeparator::EndOfStatement, PictureItemSite::DoubleVariable);
  EndPicture();
}

void PrintText(uint16_t channel, const char* text) {
  SelectFileOutput(channel);
  EmitStringItem(text, ItemSeparator::EndOfStatement);
}

// The 14 items of one cell polygon.
void BM_Polygon(benchmark::State& state) {
  OpenOutput("polygons.MIF", 2, static_cast<size_t>(state.range(0)));
  double x = 139.15, y = 36.15;
  MeasureItems(state, [&] {
    PrintText(2, "Region  1");
    PrintText(2, "  5");
    PrintPoint(2, x, y);
    PrintPoint(2, x + kLonStep, y);
    PrintPoint(2, x + kLonStep, y - kLatStep);
    PrintPoint(2, x, y - kLatStep);
    PrintPoint(2, x, y);
    PrintText(2, "    Pen (1,2,0) ");
    PrintText(2, "    Brush (1,0,16777215)");
    x += kLonStep;
    if (x > 139.3) x = 139.15, y -= kLatStep;
    return 14;
  });
  CloseChannels({2});
}
BENCHMARK(BM_Polygon)->Arg(0)->Arg(1 << 20);

// The 5 items of a cell list line and the 3 of a cell index line.
void BM_WorkFileLines(benchmark::State& state) {
  OpenOutput("cells.txt", 3, static_cast<size_t>(state.range(0)));
  OpenOutput("cells.tmp", 4, static_cast<size_t>(state.range(0)));
  double x = 139.15, y = 36.15, h = 104.4;
  int16_t row = 1, column = 1;
  MeasureItems(state, [&] {
    for (auto [picture, value, after] : {std::tuple{"####.#########", x, ItemSeparator::Adjacent},
                                         std::tuple{"####.#########", y, ItemSeparator::Adjacent},
                                         std::tuple{"#####.#", h, ItemSeparator::EndOfStatement}}) {
      BeginPictureOnFile(3, picture);
      EmitPictureItem(NumericKind::Double, value, after, PictureItemSite::DoubleVariable);
      EndPicture();
      if (after != ItemSeparator::EndOfStatement) {
        SelectFileOutput(3);
        EmitStringItem(",", ItemSeparator::Adjacent);
      }
    }
    SelectFileOutput(4);
    EmitIntegerItem(NumericKind::Int16, row, ItemSeparator::Adjacent);
    SelectFileOutput(4);
    EmitStringItem(",", ItemSeparator::Adjacent);
    SelectFileOutput(4);
    EmitIntegerItem(NumericKind::Int16, column, ItemSeparator::EndOfStatement);
    x += kLonStep;
    h += 0.1;
    row = static_cast<int16_t>(row % 2200 + 1);
    column = static_cast<int16_t>(column % 2100 + 1);
    return 8;
  });
  CloseChannels({3, 4});
}
BENCHMARK(BM_WorkFileLines)->Arg(0)->Arg(1 << 20);

// The 11 items of a ".mid" row.
void BM_AttributeRow(benchmark::State& state) {
  OpenOutput("rows.mid", 2, static_cast<size_t>(state.range(0)));
  double e = 0.0123456789, kei = 12.3, hou = 231.4, lap = -0.25;
  const std::tuple<const char*, double*> pictures[] = {
      {"##.##########", &e}, {"##.##########", &e}, {"###.#", &kei}, {"####.#", &hou}, {"######.##", &lap}};
  MeasureItems(state, [&] {
    SelectFileOutput(2);
    EmitNumberItem(NumericKind::Single, 104.4f, ItemSeparator::Adjacent);
    for (size_t k = 0; k < 5; ++k) {
      SelectFileOutput(2);
      EmitStringItem(",", ItemSeparator::Adjacent);
      BeginPictureOnFile(2, std::get<0>(pictures[k]));
      EmitPictureItem(NumericKind::Double, *std::get<1>(pictures[k]),
                      k == 4 ? ItemSeparator::EndOfStatement : ItemSeparator::Adjacent, PictureItemSite::DoubleVariable);
      EndPicture();
    }
    e += 1e-7;
    lap += 0.01;
    return 11;
  });
  CloseChannels({2});
}
BENCHMARK(BM_AttributeRow)->Arg(0)->Arg(1 << 20);

std::string CellListFile() {
  static std::string path = [] {
    std::string p = BenchFolder() + "/list.txt";
    FILE* f = std::fopen(p.c_str(), "wb");
    for (int i = 0; i < 100000; ++i) {
      std::fprintf(f, " 139.%09d,  36.%09d,  %5.1f\r\n", 150000000 + i * 625, 150000000 - i * 417, (i % 30000) / 10.0);
    }
    std::fputc(0x1A, f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// The data range check's reading: three Double fields a line.
void BM_ReadCellListFields(benchmark::State& state) {
  const std::string path = CellListFile();
  double x = 0, y = 0, h = 0;
  OpenChannel(path, OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  MeasureItems(state, [&] {
    if (AtEndOfData(1)) {
      CloseChannels({1});
      OpenChannel(path, OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
    }
    SelectFileInput(InputStatement::FieldList, 1);
    ReadFieldList({x, y, h});
    return 3;
  });
  CloseChannels({1});
  benchmark::DoNotOptimize(x + y + h);
}
BENCHMARK(BM_ReadCellListFields);

// The grid assembly's reading: the line, then its three numbers cut out.
void BM_ReadCellListLines(benchmark::State& state) {
  const std::string path = CellListFile();
  StringVariable line;
  double x = 0, y = 0, h = 0;
  OpenChannel(path, OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  MeasureItems(state, [&] {
    if (AtEndOfData(1)) {
      CloseChannels({1});
      OpenChannel(path, OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
    }
    SelectFileInput(InputStatement::LineInput, 1);
    ReadLineInto(line);
    PushStringVariable(line);
    MiddleSubstring(2, 13);
    x = static_cast<double>(NumericValueOfText(TakeString().bytes()).value);
    PushStringVariable(line);
    MiddleSubstring(18, 12);
    y = static_cast<double>(NumericValueOfText(TakeString().bytes()).value);
    PushStringVariable(line);
    RightSubstring(6);
    h = static_cast<double>(NumericValueOfText(TakeString().bytes()).value);
    return 3;
  });
  CloseChannels({1});
  benchmark::DoNotOptimize(x + y + h);
}
BENCHMARK(BM_ReadCellListLines);

}  // namespace
}  // namespace dovrelt

BENCHMARK_MAIN();
