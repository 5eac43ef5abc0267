// TKY2JGD.par to NTv2: the lines read into a grid of mesh corners, the holes
// filled from a coarse lattice of the fallback operation, written through
// GDAL's NTv2 driver (whose longitude band counts west, as the format does).
#include "tools/import/tky2jgd_par.hpp"

#include <gdal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

namespace {

struct Node {
  int row, col;  // 30" rows from the equator, 45" columns from 100 E
  float dB, dL;
};

// Every this many nodes the fallback is computed, and interpolated between.
constexpr int kFallbackStep = 8;
// A file wider or taller than this many nodes is not a TKY2JGD file.
constexpr int kMostNodesPerSide = 20000;

bool ParseLine(const std::string& line, Node& node) {
  const char* p = line.data();
  const char* end = p + line.size();
  auto skip = [&] {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
  };
  skip();
  if (end - p < 8) return false;
  int d[8];
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    d[i] = p[i] - '0';
  }
  p += 8;
  node.row = (d[0] * 10 + d[1]) * 80 + d[4] * 10 + d[6];
  node.col = (d[2] * 10 + d[3]) * 80 + d[5] * 10 + d[7];
  if (d[4] > 7 || d[5] > 7) return false;
  double values[2];
  for (double& v : values) {
    skip();
    auto [next, error] = std::from_chars(p, end, v);
    if (error != std::errc() || !(v > -100 && v < 100)) return false;
    p = next;
  }
  skip();
  node.dB = static_cast<float>(values[0]);
  node.dL = static_cast<float>(values[1]);
  return p == end;
}

}  // namespace

bool IsTky2jgdPar(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string first;
  std::getline(in, first);
  return first.rfind("JGD2000-TokyoDatum", 0) == 0;
}

void WriteTky2jgdAsNtv2(const std::string& par, const std::string& gsb, const ShiftFallback& fallback) {
  std::ifstream in(par, std::ios::binary);
  if (!in) throw ImportError("TKY2JGD file " + par + ": cannot be read");
  std::vector<Node> nodes;
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    if (number <= 2) continue;  // the header
    if (line.empty() || line == "\r") continue;
    Node node;
    if (!ParseLine(line, node))
      throw ImportError("TKY2JGD file " + par + ":" + std::to_string(number) + ": not a mesh code and two shifts");
    nodes.push_back(node);
  }
  if (nodes.empty()) throw ImportError("TKY2JGD file " + par + ": no parameters");
  int row0 = nodes[0].row, row1 = row0, col0 = nodes[0].col, col1 = col0;
  for (const Node& n : nodes) {
    row0 = std::min(row0, n.row), row1 = std::max(row1, n.row);
    col0 = std::min(col0, n.col), col1 = std::max(col1, n.col);
  }
  // One node more on every side, so that every mesh has its four corners.
  row0 = std::max(0, row0 - 1), col0 = std::max(0, col0 - 1);
  row1 += 2, col1 += 2;
  const int rows = row1 - row0 + 1, cols = col1 - col0 + 1;
  if (rows > kMostNodesPerSide || cols > kMostNodesPerSide)
    throw ImportError("TKY2JGD file " + par + ": too large an extent");
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  std::vector<float> dB(count), dL(count);
  std::vector<char> known(count, 0);
  // Rows north first, as NTv2 through GDAL wants them.
  auto at = [&](int row, int col) { return static_cast<size_t>(row1 - row) * cols + static_cast<size_t>(col - col0); };
  for (const Node& n : nodes) {
    size_t i = at(n.row, n.col);
    dB[i] = n.dB, dL[i] = n.dL, known[i] = 1;
  }
  // The holes: the fallback on a lattice of every kFallbackStep nodes,
  // bilinear in between.
  const int latticeRows = (rows - 1) / kFallbackStep + 2, latticeCols = (cols - 1) / kFallbackStep + 2;
  std::vector<double> fb(static_cast<size_t>(latticeRows) * latticeCols * 2, 0.0);
  for (int i = 0; i < latticeRows; ++i)
    for (int j = 0; j < latticeCols; ++j) {
      double lat = (row0 + i * kFallbackStep) * 30.0 / 3600.0, lon = 100.0 + (col0 + j * kFallbackStep) * 45.0 / 3600.0;
      double b = 0, l = 0;
      if (!fallback(lon, lat, b, l)) b = l = 0;
      size_t k = (static_cast<size_t>(i) * latticeCols + j) * 2;
      fb[k] = b, fb[k + 1] = l;
    }
  for (int row = row0; row <= row1; ++row)
    for (int col = col0; col <= col1; ++col) {
      size_t i = at(row, col);
      if (known[i]) continue;
      int li = (row - row0) / kFallbackStep, lj = (col - col0) / kFallbackStep;
      double fi = static_cast<double>((row - row0) % kFallbackStep) / kFallbackStep;
      double fj = static_cast<double>((col - col0) % kFallbackStep) / kFallbackStep;
      auto value = [&](int which) {
        auto v = [&](int a, int b) { return fb[(static_cast<size_t>(a) * latticeCols + b) * 2 + which]; };
        return (v(li, lj) * (1 - fj) + v(li, lj + 1) * fj) * (1 - fi) +
               (v(li + 1, lj) * (1 - fj) + v(li + 1, lj + 1) * fj) * fi;
      };
      dB[i] = static_cast<float>(value(0));
      dL[i] = static_cast<float>(value(1));
    }
  for (float& l : dL) l = -l;  // NTv2 counts longitude west

  GDALDriverH driver = GDALGetDriverByName("NTv2");
  if (driver == nullptr) throw ImportError("GDAL has no NTv2 driver for the TKY2JGD grid");
  GDALDatasetH grid = GDALCreate(driver, gsb.c_str(), cols, rows, 4, GDT_Float32, nullptr);
  if (grid == nullptr) throw ImportError("cannot write the TKY2JGD grid " + gsb);
  // Each node the centre of a pixel, as GDAL's NTv2 driver counts them.
  double gt[6] = {100.0 + (col0 - 0.5) * 45.0 / 3600.0, 45.0 / 3600.0, 0,
                  (row1 + 0.5) * 30.0 / 3600.0,        0,             -30.0 / 3600.0};
  GDALSetGeoTransform(grid, gt);
  // Bands: latitude shift, longitude shift, and their (unknown) errors.
  std::vector<float> zero(count, 0.0f);
  const float* bands[] = {dB.data(), dL.data(), zero.data(), zero.data()};
  bool ok = true;
  for (int b = 0; b < 4 && ok; ++b)
    ok = GDALRasterIO(GDALGetRasterBand(grid, b + 1), GF_Write, 0, 0, cols, rows, const_cast<float*>(bands[b]), cols,
                      rows, GDT_Float32, 0, 0) == CE_None;
  GDALClose(grid);
  if (!ok) throw ImportError("cannot write the TKY2JGD grid " + gsb);
}

}  // namespace dovrelt::import
