// The state of one conversion run: every variable the main routine and its
// four passes use, in one place, living from the start of the run to its end.
// The passes read and write these members directly, as the statements of one
// program share their variables; nothing else keeps run state.
#pragma once

#include <cstdint>

#include "app/elevation_grid.hpp"
#include "app/kept_cell_list.hpp"
#include "app/terrain_derivatives.hpp"
#include "values/string_value.hpp"

namespace dovrelt {

// The mesh steps in degrees. 1/2400 rounded to single precision, and for the
// longitude the single one unit above the single nearest to 1/1600: these
// are the values the cells are placed with, not the exact fractions.
inline constexpr double kLatStep = static_cast<double>(1.0f / 2400.0f);
inline constexpr double kLonStep = 0.0006250000442378223;
static_assert(kLatStep == 0.00041666667675599456);
static_assert(static_cast<double>(static_cast<float>(kLonStep)) == kLonStep);

// The row and column count of the grid is taken with this small addition,
// 1.00001 in single precision, so that a count that should be whole is not
// rounded down by the steps' representation error.
inline constexpr double kGridCountAddend = static_cast<double>(1.00001f);
static_assert(kGridCountAddend == 1.0000100135803223);

// The largest window the run takes, in rows and in columns.
inline constexpr int16_t kMaxGridCount = 2200;

// The four limits typed by the user, decimal degrees.
struct ExtractWindow {
  double ymax = 0;  // north edge
  double ymin = 0;  // south edge
  double xmax = 0;  // east edge
  double xmin = 0;  // west edge
};

// One record of the sheet index and the rectangle its mesh code stands for.
struct MapSheet {
  StringVariable code;
  StringVariable name;
  double lat0 = 0;
  double lon0 = 0;
  int16_t q = 0;
  int16_t v = 0;
  double south = 0;
  double north = 0;
  double west = 0;
  double east = 0;
};

struct ConversionState {
  // ---- the dialogue ----------------------------------------------------------
  StringVariable driveText;      // as typed, e.g. r:
  StringVariable dataDirectory;  // drive text + "\data\"
  ExtractWindow window;
  StringVariable baseName;       // every file the run makes is this plus an extension
  StringVariable replyText;      // the answer to a closing prompt; never used
  int32_t cellCount = 0;         // cells written by the sheet scan
  double latStep = 0;
  double lonStep = 0;

  // ---- the sheet scan ----------------------------------------------------------
  MapSheet sheet;
  StringVariable sheetDirectory;  // data directory + first four code characters + "\"
  StringVariable headerRecord;
  StringVariable rowRecord;
  StringVariable columnField;     // five characters of the row record
  double k = 0;                   // sheet row, 1..200
  double m = 0;                   // sheet column, 1..200

  // ---- one cell: x west edge, y north edge, h elevation in metres ----------------
  double x = 0;
  double y = 0;
  double h = 0;

  // ---- the data range check --------------------------------------------------------
  DataExtent extent;
  double meanLongitude = 0;
  double meanLatitude = 0;
  CellSpacing spacing;
  int16_t nrows = 0;
  int16_t ncols = 0;

  // ---- grid assembly and calculation -------------------------------------------------
  ElevationGrid grid;
  StringVariable cellListLine;
  // The cell list's lines as the extent scan read them, for the assembly.
  KeptCellList keptCells;
  bool keepCellList = true;  // off: the assembly reads the list again
  int16_t row = 0;
  int16_t column = 0;
  int16_t i = 0;
  int16_t j = 0;
  int16_t previousRow = 0;
  CellValues cell;
};

}  // namespace dovrelt
