// Runtime service speed, each measured beside the C library routine that does
// the nearest job. The conversion loops run over millions of cells, so the
// goal for every pair is ours no slower than the C library's.
// One section per service; a new section adds its samples and its pairs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "io/text_to_number.hpp"
#include "values/extended.hpp"
#include "values/number_text.hpp"
#include "values/picture_format.hpp"

namespace dovrelt {
namespace {

constexpr size_t kSamples = 4096;  // a power of two: the loops index with a mask

// ---- number to text ---------------------------------------------------------------

// Polygon corner coordinates: degrees of longitude and latitude with nine
// decimals, as the MapInfo file prints them.
const std::vector<double>& CoordinateSamples() {
  static const std::vector<double> samples = [] {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> degrees(100.0, 1000.0);
    std::vector<double> v(kSamples);
    for (double& x : v) x = degrees(random);
    return v;
  }();
  return samples;
}

// Cell elevations in metres with one decimal, held in single precision.
const std::vector<float>& ElevationSamples() {
  static const std::vector<float> samples = [] {
    std::mt19937_64 random(2);
    std::uniform_int_distribution<int> tenths(-9990, 40000);
    std::vector<float> v(kSamples);
    for (float& x : v) x = static_cast<float>(tenths(random) / 10.0);
    return v;
  }();
  return samples;
}

void PictureCoordinate(benchmark::State& state) {
  const std::string_view picture = "####.#########";
  size_t position = 0;
  const PictureField field = ParsePictureField(picture, position);
  const std::vector<double>& values = CoordinateSamples();
  char out[kMaxPictureFieldText];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatWithPicture(values[i++ & (kSamples - 1)], NumericKind::Double, field, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PictureCoordinate);

void SnprintfCoordinate(benchmark::State& state) {
  const std::vector<double>& values = CoordinateSamples();
  char out[64];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%14.9f", values[i++ & (kSamples - 1)]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SnprintfCoordinate);

void NumberTextElevation(benchmark::State& state) {
  const std::vector<float>& values = ElevationSamples();
  char out[kMaxNumberText];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumberToText(values[i++ & (kSamples - 1)], NumericKind::Single, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(NumberTextElevation);

void SnprintfElevation(benchmark::State& state) {
  const std::vector<float>& values = ElevationSamples();
  char out[64];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%g", values[i++ & (kSamples - 1)]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SnprintfElevation);

// ---- text to number ---------------------------------------------------------------
// Text-to-number on the mesh files' five-character elevation fields:
// `NumericValueOfText` against `strtod` on the same texts.
// Fields as a sheet row holds them: right-aligned metres, "-9999" for no data.
constexpr const char* kFields[] = {
    "  123", "-9999", " 1234", "   45", " 3776", "    0", "  -12", "  987",
    " 2150", "-9999", "   78", " 1001", "  560", "    7", " 3190", "  444",
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];
constexpr size_t kFieldLength = 5;

void NumericValueOfTextField(benchmark::State& state) {
  ResetFloatUnit();
  size_t i = 0;
  for (auto _ : state) {
    const TypedValue v = NumericValueOfText(std::string_view(kFields[i], kFieldLength));
    benchmark::DoNotOptimize(v);
    i = (i + 1) % kFieldCount;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NumericValueOfTextField);

void StrtodField(benchmark::State& state) {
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
BENCHMARK(StrtodField);

// Work-file values with a fraction, for comparison.
constexpr const char* kDecimals[] = {"135.12345", "-0.000416666", "35.6789012", "1234.5"};

void NumericValueOfTextDecimal(benchmark::State& state) {
  ResetFloatUnit();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumericValueOfText(kDecimals[i]));
    i = (i + 1) % 4;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NumericValueOfTextDecimal);

void StrtodDecimal(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(kDecimals[i], nullptr));
    i = (i + 1) % 4;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StrtodDecimal);

}  // namespace
}  // namespace dovrelt

BENCHMARK_MAIN();
