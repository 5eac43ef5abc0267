// Resampling to the 50 m cell: source grids in, CD sheets of 200 × 200
// cells of 1/2400 degree of latitude by 1/1600 degree of longitude out, on
// the Tokyo datum (EPSG:4301) unless the source datum is kept.
//
// Mean (the default): a cell's value is the mean of the valid source cells
// whose centres, carried to the target datum, fall inside it (west and
// south edges inside, east and north edges outside); no such cell, no data.
// Nearest: a cell takes the source cell that contains its centre, carried
// back to the source datum, when that cell is valid. Where sources overlap,
// the mean takes them all and the nearest takes the first one read.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/import/source_grid.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace dovrelt::import {

class DatumShift;

struct SheetCells {
  std::vector<double> sum;  // 200 × 200, row 1 (north) first
  std::vector<int> count;
  std::set<std::string> kinds;    // "DEM5A", "GTiff", ...
  std::vector<std::string> ids;   // mesh codes or file names, in reading order
  int valid = 0;                  // cells with data
};

class SheetResampler {
 public:
  SheetResampler(bool nearest, bool keepDatum);
  ~SheetResampler();

  // Adds one source grid; returns the number of target cells it gave data
  // to. Throws an ImportError when its datum cannot be transformed.
  long Add(const SourceGrid& grid);

  const std::map<mesh_cd::Sheet, SheetCells>& Sheets() const { return sheets_; }

  // The sheet's cells in tenths of a metre (rounded half up), kNoData where
  // there is none; 200 × 200 values, row 1 first.
  static void Tenths(const SheetCells& cells, int* out);

 private:
  DatumShift& ShiftFor(const std::string& crs);
  SheetCells& Cells(const mesh_cd::Sheet& sheet, const SourceGrid& grid);
  long AddMean(const SourceGrid& grid, DatumShift& shift);
  long AddNearest(const SourceGrid& grid, DatumShift& shift);

  bool nearest_;
  bool keepDatum_;
  std::map<std::string, std::unique_ptr<DatumShift>> shifts_;
  std::map<mesh_cd::Sheet, SheetCells> sheets_;
};

}  // namespace dovrelt::import
