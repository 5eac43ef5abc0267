// Text-to-number speed on the mesh files' five-character elevation fields:
// `NumericValueOfText` against the C library's `strtod` on the same texts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#include "io/text_to_number.hpp"
#include "values/extended.hpp"

namespace {

// Fields as a sheet row holds them: right-aligned metres, "-9999" for no data.
constexpr const char* kFields[] = {
    "  123", "-9999", " 1234", "   45", " 3776", "    0", "  -12", "  987",
    " 2150", "-9999", "   78", " 1001", "  560", "    7", " 3190", "  444",
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];
constexpr size_t kFieldLength = 5;

void BM_NumericValueOfText(benchmark::State& state) {
  dovrelt::ResetFloatUnit();
  size_t i = 0;
  for (auto _ : state) {
    const dovrelt::TypedValue v = dovrelt::NumericValueOfText(std::string_view(kFields[i], kFieldLength));
    benchmark::DoNotOptimize(v);
    i = (i + 1) % kFieldCount;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumericValueOfText);

void BM_Strtod(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    char* end;
    const double v = std::strtod(kFields[i], &end);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(end);
    i = (i + 1) % kFieldCount;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Strtod);

// Work-file values with a fraction, for comparison.
constexpr const char* kDecimals[] = {"135.12345", "-0.000416666", "35.6789012", "1234.5"};

void BM_NumericValueOfTextDecimal(benchmark::State& state) {
  dovrelt::ResetFloatUnit();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dovrelt::NumericValueOfText(kDecimals[i]));
    i = (i + 1) % 4;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumericValueOfTextDecimal);

void BM_StrtodDecimal(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(kDecimals[i], nullptr));
    i = (i + 1) % 4;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrtodDecimal);

}  // namespace

BENCHMARK_MAIN();
