// GSI's TKY2JGD parameter file (TKY2JGD.par) as a grid PROJ reads.
//
//   two header lines ("JGD2000-TokyoDatum Ver.2.1.2", "MeshCode dB(sec)
//   dL(sec)"), then one line per third-order mesh: its eight-digit code,
//   the latitude and longitude differences JGD2000 − Tokyo in seconds at
//   the mesh's south-west corner (Tokyo datum), blank-separated.
//
// The corners are 30" × 45" apart, so the file is a grid with holes (the
// sea); it is written as an NTv2 grid over its extent, each hole filled
// with the shift of the fallback operation (the importer's pinned one),
// for PROJ's hgridshift to interpolate bilinearly, as TKY2JGD does.
#pragma once

#include <functional>
#include <string>

namespace dovrelt::import {

// Whether the file starts like a TKY2JGD parameter file.
bool IsTky2jgdPar(const std::string& path);

// The shift JGD2000 − Tokyo in seconds at a Tokyo position in degrees;
// false where there is none.
using ShiftFallback = std::function<bool(double lon, double lat, double& dB, double& dL)>;

// Writes the parameters of `par` as the NTv2 file `gsb`. Throws an
// ImportError naming the file and line on a line it cannot read.
void WriteTky2jgdAsNtv2(const std::string& par, const std::string& gsb, const ShiftFallback& fallback);

}  // namespace dovrelt::import
