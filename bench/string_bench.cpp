// Costs of the string services on the hot paths: the sheet scan's field cut
// and compare, a header line put together, a record handed to a variable.
#include <benchmark/benchmark.h>

#include <string>

#include "values/string_operations.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

std::string RecordText() {
  std::string text = "5339461100";
  while (text.size() < 1009) text += (text.size() % 35 == 0) ? "-9999" : "  123";
  text.resize(1009);
  return text;
}

// One sheet row: 200 five-byte fields cut out and compared with "-9999".
void BM_SheetRowFieldScan(benchmark::State& state) {
  StringVariable record;
  PushStringConstant(RecordText());
  AssignString(record);
  for (auto _ : state) {
    int missing = 0;
    for (int32_t k = 0; k < 200; ++k) {
      PushStringVariable(record);
      MiddleSubstring(10 + 5 * k, 5);
      PushStringConstant("-9999");
      missing += CompareStrings() == 0;
    }
    benchmark::DoNotOptimize(missing);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SheetRowFieldScan);

// A header line with its double quotes, taken by a consumer.
void BM_QuotedHeaderLine(benchmark::State& state) {
  for (auto _ : state) {
    PushStringConstant("Charset ");
    CharCodesToString({34});
    ConcatStrings();
    PushStringConstant("WindowsJapanese");
    ConcatStrings();
    CharCodesToString({34});
    ConcatStrings();
    TakenString line = TakeString();
    benchmark::DoNotOptimize(line.bytes().data());
  }
}
BENCHMARK(BM_QuotedHeaderLine);

// A 1009-byte record copied in and assigned, as the line input does.
void BM_RecordIntoVariable(benchmark::State& state) {
  const std::string text = RecordText();
  StringVariable record;
  for (auto _ : state) {
    PushStringConstant(text);
    AssignString(record);
    benchmark::DoNotOptimize(record.bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_RecordIntoVariable);

}  // namespace
}  // namespace dovrelt

BENCHMARK_MAIN();
