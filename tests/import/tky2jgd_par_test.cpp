// GSI's TKY2JGD.par turned into an NTv2 grid: PROJ's hgridshift on it gives
// the file's shift at each mesh corner, their bilinear mean inside a mesh,
// and the fallback's shift where the file has no line; a damaged line is
// named.
#include "tools/import/tky2jgd_par.hpp"

#include <gdal.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/scratch_folder.hpp"
#include "tools/import/source_grid.hpp"

namespace dovrelt::import {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// Made-up shifts of mesh 5339-45-rs: dB rises by 0.01" a row, dL falls by
// 0.02" a column.
double ShiftB(int r, int) { return 11.5 + 0.01 * r; }
double ShiftL(int, int s) { return -11.4 - 0.02 * s; }

std::string Par(int rows, int cols) {
  std::string text = "JGD2000-TokyoDatum Ver.2.1.2\r\nMeshCode   dB(sec)   dL(sec)\r\n";
  char line[64];
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < cols; ++s) {
      std::snprintf(line, sizeof line, "533945%d%d %9.5f %9.5f\r\n", r, s, ShiftB(r, s), ShiftL(r, s));
      text += line;
    }
  return text;
}

// JGD2000 − Tokyo in seconds at (lon, lat) through the grid.
void Shift(const std::string& gsb, double lon, double lat, double& dB, double& dL) {
  PJ_CONTEXT* context = proj_context_create();
  std::string pipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift +grids=" +
                         gsb + " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
  PJ* op = proj_create(context, pipeline.c_str());
  ASSERT_NE(nullptr, op);
  PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
  dB = (c.xy.y - lat) * 3600, dL = (c.xy.x - lon) * 3600;
  proj_destroy(op);
  proj_context_destroy(context);
}

TEST(Tky2jgdPar, CornersMeansAndHolesThroughProj) {
  GDALAllRegister();
  ScratchFolder scratch;
  std::string par = scratch / "TKY2JGD.par", gsb = scratch / "grid.gsb";
  WriteFileBytes(par, Par(4, 4));
  ASSERT_TRUE(IsTky2jgdPar(par));
  // The fallback: a constant 12" and -12".
  WriteTky2jgdAsNtv2(par, gsb, [](double, double, double& b, double& l) {
    b = 12.0, l = -12.0;
    return true;
  });
  const double south = 35.0 + 2 / 3.0, west = 139.625;  // mesh 53394500's corner
  double dB, dL;
  for (int r : {0, 2, 3})
    for (int s : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(s));
      Shift(gsb, west + s / 80.0, south + r / 120.0, dB, dL);
      EXPECT_NEAR(ShiftB(r, s), dB, 1e-5);
      EXPECT_NEAR(ShiftL(r, s), dL, 1e-5);
    }
  // Inside mesh (1, 1): the mean of its corners.
  Shift(gsb, west + 1.5 / 80.0, south + 1.5 / 120.0, dB, dL);
  EXPECT_NEAR((ShiftB(1, 1) + ShiftB(2, 1)) / 2, dB, 1e-5);
  EXPECT_NEAR((ShiftL(1, 1) + ShiftL(1, 2)) / 2, dL, 1e-5);
  // A corner the file has no line for: the fallback.
  Shift(gsb, west + 5 / 80.0, south + 5 / 120.0, dB, dL);
  EXPECT_NEAR(12.0, dB, 1e-5);
  EXPECT_NEAR(-12.0, dL, 1e-5);
}

TEST(Tky2jgdPar, DamagedLineIsNamed) {
  ScratchFolder scratch;
  std::string par = scratch / "TKY2JGD.par";
  WriteFileBytes(par, Par(1, 2) + "5339x500  11.5 -11.4\r\n");
  try {
    WriteTky2jgdAsNtv2(par, scratch / "grid.gsb", [](double, double, double&, double&) { return false; });
    FAIL() << "no error";
  } catch (const ImportError& e) {
    EXPECT_EQ("TKY2JGD file " + par + ":5: not a mesh code and two shifts", std::string(e.what()));
  }
  WriteFileBytes(par, "not a parameter file\n");
  EXPECT_FALSE(IsTky2jgdPar(par));
}

}  // namespace
}  // namespace dovrelt::import
