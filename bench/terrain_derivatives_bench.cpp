// Cost of the per-cell derivatives over the largest grid a run may have
// (2200 x 2200 cells), in the order the cell index visits them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/terrain_derivatives.hpp"

namespace {

using namespace dovrelt;

constexpr int16_t kSide = 2200;

ElevationGrid& Terrain() {
  static ElevationGrid* grid = [] {
    auto* g = new ElevationGrid;
    CreateElevationGrid(*g);
    FillWithGridMissing(*g, kSide, kSide);
    for (int32_t i = 1; i <= kSide; ++i)
      for (int32_t j = 1; j <= kSide; ++j)
        GridElement(*g, i, j) = static_cast<float>(100 + 50 * std::sin(i * 0.01) * std::cos(j * 0.013) + (i + j) % 7);
    return g;
  }();
  return *grid;
}

void BM_ComputeCellValues(benchmark::State& state) {
  ElevationGrid& grid = Terrain();
  const CellSpacing spacing = ComputeCellSpacing(35.5, 36.4);
  ResetFloatUnit();
  int16_t i = 1, j = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeCellValues(grid, kSide, kSide, spacing, i, j));
    if (++j > kSide) {
      j = 1;
      if (++i > kSide) i = 1;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeCellValues);

// The run's road: the steps' floating checks taken together, one look at the
// flags a cell, and the squares of the slope terms kept.
void BM_ComputeCellValuesChecksTogether(benchmark::State& state) {
  ElevationGrid& grid = Terrain();
  const CellSpacing spacing = ComputeCellSpacing(35.5, 36.4);
  auto memo = std::make_unique<SquareMemo>();
  ResetFloatUnit();
  int16_t i = 1, j = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeCellValuesChecksTogether<UnmarkedStatements>(*memo, grid, kSide, kSide, spacing, i, j));
    if (++j > kSide) {
      j = 1;
      if (++i > kSide) i = 1;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeCellValuesChecksTogether);

}  // namespace

BENCHMARK_MAIN();
