// Costs of the per-cell numeric services: grid element access against plain
// indexing, the integer conversions, the flag check and the power.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "values/float_status.hpp"
#include "values/integer_conversion.hpp"
#include "values/numeric_array.hpp"
#include "values/power_value.hpp"

namespace dovrelt {
namespace {

// Times the numeric services in loops of their own, two of them beside a plain equivalent: raw
// pointer indexing for the grid and std::pow for the power. Both grid benches share one array,
// built on first use, and the conversion benches draw on one input list. Inputs are prepared ahead
// of the timed loop, and results pass through DoNotOptimize so that the work is not dropped.
constexpr int32_t kRows = 1000;  // a window of the grid: the access, not the memory, is measured
constexpr int32_t kColumns = 1000;

// Built once, by whichever grid bench runs first; both call it ahead of their timed loop, so the
// fill is not measured.
NumericArray& Grid() {
  static NumericArray grid = [] {
    NumericArray g;
    CreateArray(g, NumericKind::Single, {3000, 3000});
    // The fill runs from 0 to 1001 because the benches visit cells 1 to 1000 and read one
    // neighbour beyond on each side.
    for (int32_t j = 0; j <= kColumns + 1; ++j)
      for (int32_t i = 0; i <= kRows + 1; ++i) ArrayElement<float>(g, i, j) = static_cast<float>(i + j);
    return g;
  }();
  return grid;
}

// The neighbourhood sum of the derivative pass: four neighbours per cell.
void BM_GridNeighboursArrayElement(benchmark::State& state) {
  NumericArray& grid = Grid();
  for (auto _ : state) {
    float sum = 0;
    for (int32_t j = 1; j <= kColumns; ++j)
      for (int32_t i = 1; i <= kRows; ++i)
        sum += ArrayElement<float>(grid, i - 1, j) + ArrayElement<float>(grid, i + 1, j) +
               ArrayElement<float>(grid, i, j - 1) + ArrayElement<float>(grid, i, j + 1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_GridNeighboursArrayElement);

void BM_GridNeighboursRawPointer(benchmark::State& state) {
  const float* g = static_cast<const float*>(Grid().data());
  // Upper bound 3000 with subscripts from 0 gives 3001 elements per column, the step from j to j +
  // 1: cell (2, 1) lies at 2 + 3001 = 3003.
  constexpr size_t c = 3001;
  for (auto _ : state) {
    float sum = 0;
    for (size_t j = 1; j <= kColumns; ++j)
      for (size_t i = 1; i <= kRows; ++i)
        sum += g[i - 1 + c * j] + g[i + 1 + c * j] + g[i + c * (j - 1)] + g[i + c * (j + 1)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_GridNeighboursRawPointer);

std::vector<Extended> ConversionInputs() {
  std::vector<Extended> v;
  // Runs from -1725.19 at k = 0 to 1722.32 at k = 1023, so each value also fits the 16-bit target.
  for (int k = 0; k < 1024; ++k) v.push_back((k - 512) * 3.37L + 0.25L);
  return v;
}

void BM_ToIntegerArgument(benchmark::State& state) {
  const std::vector<Extended> in = ConversionInputs();
  for (auto _ : state) {
    int32_t sum = 0;
    for (Extended x : in) sum += ToIntegerArgument(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * in.size());
}
BENCHMARK(BM_ToIntegerArgument);

void BM_AssignToInt16(benchmark::State& state) {
  const std::vector<Extended> in = ConversionInputs();
  for (auto _ : state) {
    int32_t sum = 0;
    for (Extended x : in) sum += AssignToInt16(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * in.size());
}
BENCHMARK(BM_AssignToInt16);

void BM_CheckedStoreToDouble(benchmark::State& state) {
  const std::vector<Extended> in = ConversionInputs();
  for (auto _ : state) {
    double sum = 0;
    for (Extended x : in) sum += CheckedResult(static_cast<double>(x * 1.000001L));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * in.size());
}
BENCHMARK(BM_CheckedStoreToDouble);

void BM_PowerValueOneAndAHalf(benchmark::State& state) {
  Extended x = 0.9933L;
  for (auto _ : state) {
    // Marks x as possibly changed, so the compiler cannot work out the power once and reuse it.
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(PowerValue(x, 1.5L));
  }
}
BENCHMARK(BM_PowerValueOneAndAHalf);

void BM_LibraryPowlOneAndAHalf(benchmark::State& state) {
  Extended x = 0.9933L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(std::pow(x, 1.5L));
  }
}
BENCHMARK(BM_LibraryPowlOneAndAHalf);

}  // namespace
}  // namespace dovrelt

BENCHMARK_MAIN();
