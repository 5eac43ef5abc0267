// The built programs and the edge-window fixture that the whole-run tests
// share: a CD of four sheets made by the sample generator, and a window whose
// limits lie exactly on sheet, row and column edges (see
// tests/app/golden/README.md), with the golden pair it gives.
#pragma once

#include <string>
#include <vector>

namespace dovrelt::testing_support {

inline const std::string kProgram = std::string(DOVRELT_BINARY_DIR) + "/dovrelt";
inline const std::string kMakeSampleCd = std::string(DOVRELT_BINARY_DIR) + "/make_sample_cd";
inline const std::string kGolden = std::string(DOVRELT_SOURCE_DIR) + "/tests/app/golden/";

// make_sample_cd options for the fixture CD.
inline const std::vector<std::string> kEdgeWindowCd = {"--sheets",     "533944,533945,533946,533955",
                                                       "--duplicate",  "533945",
                                                       "--nodata-row", "533946:3",
                                                       "--short-row",  "533946:2:17"};

// ymax is the north edge of 533945 and 533946 and the south edge of 533955,
// xmax the west edge of column 4 of 533946 and xmin that of column 199 of
// 533945, as the program computes them: closed row and xmin tests, open
// xmax test. One answer a line.
inline const std::string kEdgeWindow = "35.750000012417637\n35.7486\n139.7518750001327\n139.7487500087591\n";

}  // namespace dovrelt::testing_support
