// The resampler on small grids of any placement, step and values (NaN,
// infinities and out-of-range heights among them), kept or carried to the
// Tokyo datum, in every method. Every written cell must lie between the
// lowest and the highest valid value given, rounded to tenths, and the
// count of written cells must be the count reported.
//
// Input: rows, cols (1..16), method, datum flag, then west and south
// offsets (int16 units of 0.05" from sheet 533945, plus a byte of 1/256
// unit), steps (byte: units, byte: 1/256 unit), then int16 values (in
// hundredths; -32768 no data, 32767 infinity, 32766 1e12, 32765 -1e12).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tools/import/sheet_resampler.hpp"

using namespace dovrelt::import;

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  int16_t Int16() {
    uint16_t lo = Byte(), hi = Byte();
    return static_cast<int16_t>(lo | hi << 8);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  SourceGrid g;
  g.rows = 1 + in.Byte() % 16;
  g.cols = 1 + in.Byte() % 16;
  ResampleMode mode = static_cast<ResampleMode>(in.Byte() % 3);
  DatumOptions datum;
  datum.keepDatum = (in.Byte() & 1) == 0;
  double west = in.Int16() + in.Byte() / 256.0, south = in.Int16() + in.Byte() / 256.0;
  double sx = (in.Byte() % 64) + in.Byte() / 256.0, sy = (in.Byte() % 64) + in.Byte() / 256.0;
  g.kind = "DEM5A";
  g.id = g.label = "fuzz";
  g.crs = "EPSG:6668";
  g.originLon = 100.0 + (2853000 + west) / 72000.0;
  g.originLat = (2568000 + south + g.rows * sy) / 72000.0;
  g.lonStep = sx / 72000.0;
  g.latStep = -sy / 72000.0;
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (int i = 0; i < g.rows * g.cols; ++i) {
    int16_t v = in.Int16();
    double h = v == -32768 ? SourceGrid::NoData()
               : v == 32767 ? std::numeric_limits<double>::infinity()
               : v == 32766 ? 1e12
               : v == 32765 ? -1e12
                            : static_cast<double>(v);
    if (std::isfinite(h) && h > kLowestHundredths && h < kHighestHundredths) {
      lowest = std::min(lowest, h);
      highest = std::max(highest, h);
    }
    g.values.push_back(h);
  }
  ShiftCache shifts(datum);
  SheetResampler resampler(mode);
  try {
    resampler.Add(g, 0, shifts);
  } catch (const ImportError&) {
    return 0;  // a grid without cells: refused, never placed
  }
  // Tenths of the lowest and highest value, rounded down and up.
  const double floorTenths = std::floor(lowest / 10) - 1, ceilTenths = std::ceil(highest / 10) + 1;
  resampler.Finish([&](const dovrelt::mesh_cd::Sheet&, const int* tenths, int valid, const SheetSources&) {
    int seen = 0;
    for (int i = 0; i < dovrelt::mesh_cd::kCellsPerSide * dovrelt::mesh_cd::kCellsPerSide; ++i) {
      if (tenths[i] == dovrelt::mesh_cd::kNoData) continue;
      ++seen;
      if (tenths[i] < floorTenths || tenths[i] > ceilTenths) std::abort();
    }
    if (seen != valid || valid == 0) std::abort();
  });
  return 0;
}
