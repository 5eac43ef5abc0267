// The importer's limits on what an input file may declare. A file that goes
// beyond one is skipped with a message naming the limit; nothing is
// allocated for a size before it has been checked here, so memory stays
// bounded whatever a file claims.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dovrelt::import {

// Cells of all DEM elements of one XML file together: five times the
// largest GSI grid (DEM10, 1125 × 750 = 843,750 cells); 32 MiB of values.
constexpr int64_t kMaxCellsPerFile = int64_t{1} << 22;

// DEM elements of one XML file (GSI writes one).
constexpr size_t kMaxDemElementsPerFile = 256;

// Characters kept of one element's text (mesh code, corners, grid limits,
// dates); runs of blanks count as one.
constexpr size_t kMaxElementText = 256;

// Characters of one "type,value" tuple.
constexpr size_t kMaxTupleText = 128;

// Bytes the XML parser may take in without reaching the end of a piece of
// markup (a tag, a comment): expat keeps such a piece whole in memory.
constexpr size_t kMaxMarkupBytes = size_t{16} << 20;

// Elevations beyond ±10,000 km in hundredths of a metre are no data.
constexpr int64_t kMaxHundredths = 1'000'000'000;

// Uncompressed bytes of one XML entry of a ZIP archive (a DEM10 file is
// about 15 MB) and of one nested archive (a GSI pack is some hundreds of MB).
constexpr uint64_t kMaxXmlEntryBytes = uint64_t{256} << 20;
constexpr uint64_t kMaxNestedArchiveBytes = uint64_t{4} << 30;

// Archives inside archives, counting the outer one as depth 0.
constexpr int kDeepestNesting = 8;

}  // namespace dovrelt::import
