// Runtime service speed, each measured beside the C library routine that does
// the nearest job. The conversion loops run over millions of cells, so the
// goal for every pair is ours no slower than the C library's.
// One section per service; a new section adds its samples and its pairs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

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

}  // namespace
}  // namespace dovrelt

BENCHMARK_MAIN();
