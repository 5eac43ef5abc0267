// The resampler's own cost: one DEM10B mesh (1125 × 750 cells of 0.4")
// added to the 50 m sheets, by each method, the datum kept or carried to
// Tokyo. Run under callgrind for instruction counts per source cell.
#include <benchmark/benchmark.h>

#include <cmath>

#include "tools/import/sheet_resampler.hpp"

namespace {

using namespace dovrelt::import;

SourceGrid Mesh() {
  SourceGrid g;
  g.label = g.id = "533945";
  g.kind = "DEM10B";
  g.crs = "EPSG:6668";
  g.rows = 750, g.cols = 1125;
  g.originLat = 35.75, g.originLon = 139.625;
  g.latStep = -(1 / 12.0) / 750, g.lonStep = (1 / 8.0) / 1125;
  g.values.resize(static_cast<size_t>(g.rows) * g.cols);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c)
      g.values[static_cast<size_t>(r) * g.cols + c] = std::round(100000 + 50000 * std::sin(r * 0.01) * std::cos(c * 0.013));
  return g;
}

void AddMesh(benchmark::State& state) {
  const SourceGrid grid = Mesh();
  DatumOptions datum;
  datum.keepDatum = state.range(1) != 0;
  ShiftCache shifts(datum);
  ResampleMode mode = static_cast<ResampleMode>(state.range(0));
  for (auto _ : state) {
    SheetResampler resampler(mode);
    benchmark::DoNotOptimize(resampler.Add(grid, 0, shifts));
  }
  state.SetItemsProcessed(state.iterations() * grid.rows * grid.cols);
}
BENCHMARK(AddMesh)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"mode", "keep"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
