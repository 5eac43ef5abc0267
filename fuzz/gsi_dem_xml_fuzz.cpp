// The GSI DEM XML reader on any bytes. The first byte picks the size of the
// pieces the rest is fed in; the file is also read whole. Both readings must
// agree (the same grids, or both an error), the tuple text read directly
// must give what reading it through expat gives (the same grids, or an
// error, with the same message wherever expat's own does not depend on its
// pieces), a grid handed over must be
// sound (its cells as declared and within the limits, every value a whole
// number of hundredths within range or no data), and nothing but an
// ImportError may come out.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/import/decimal_hundredths.hpp"
#include "tools/import/gsi_dem_xml.hpp"
#include "tools/import/import_limits.hpp"
#include "tools/import/tenths_rounding.hpp"

using namespace dovrelt::import;

namespace {

struct Reading {
  std::vector<SourceGrid> grids;
  bool failed = false;
  std::string message;
};

Reading Read(const char* bytes, size_t size, size_t piece,
             GsiDemXmlReader::TupleText how = GsiDemXmlReader::TupleText::kDirect) {
  Reading reading;
  try {
    GsiDemXmlReader reader("f.xml", [&](SourceGrid&& g) { reading.grids.push_back(std::move(g)); }, how);
    size_t at = 0;
    do {
      size_t n = size - at < piece ? size - at : piece;
      reader.Feed(bytes + at, n, at + n == size);
      at += n;
    } while (at < size);
  } catch (const ImportError& e) {
    if (!reading.grids.empty()) std::abort();  // all or nothing
    reading.failed = true;
    reading.message = e.what();
  }
  return reading;
}

void CheckGrid(const SourceGrid& g) {
  if (g.rows <= 0 || g.cols <= 0) std::abort();
  if (static_cast<int64_t>(g.rows) * g.cols > kMaxCellsPerFile) std::abort();
  if (g.values.size() != static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols)) std::abort();
  if (!(g.latStep < 0) || !(g.lonStep > 0)) std::abort();
  for (double v : g.values) {
    if (std::isnan(v)) continue;
    if (v != std::floor(v) || std::fabs(v) > static_cast<double>(kMaxHundredths)) std::abort();
  }
}

bool SameValues(const SourceGrid& a, const SourceGrid& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.kind != b.kind || a.id != b.id) return false;
  for (size_t i = 0; i < a.values.size(); ++i)
    if (!(a.values[i] == b.values[i] || (std::isnan(a.values[i]) && std::isnan(b.values[i])))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* bytes = reinterpret_cast<const char*>(data) + 1;
  size_t piece = static_cast<size_t>(data[0] % 64) + 1;
  Reading whole = Read(bytes, size - 1, size);
  Reading pieces = Read(bytes, size - 1, piece);
  if (whole.failed != pieces.failed || whole.grids.size() != pieces.grids.size()) std::abort();
  for (size_t i = 0; i < whole.grids.size(); ++i) {
    CheckGrid(whole.grids[i]);
    if (!SameValues(whole.grids[i], pieces.grids[i])) std::abort();
  }
  // Which fault expat meets first can depend on where its pieces end (it
  // refuses "]]>" with the text before it only when both came in one
  // piece); the message is compared where it does not.
  Reading expatWhole = Read(bytes, size - 1, size, GsiDemXmlReader::TupleText::kThroughExpat);
  Reading expatPieces = Read(bytes, size - 1, piece, GsiDemXmlReader::TupleText::kThroughExpat);
  const bool sameFault = expatWhole.message == expatPieces.message;
  for (auto [direct, expat] : {std::pair{&whole, &expatWhole}, std::pair{&pieces, &expatPieces}}) {
    if (expat->failed != direct->failed || expat->grids.size() != direct->grids.size()) std::abort();
    if (sameFault && expat->message != direct->message) std::abort();
    for (size_t i = 0; i < expat->grids.size(); ++i)
      if (!SameValues(expat->grids[i], direct->grids[i])) std::abort();
  }

  // The decimal parse on the same bytes, as a tuple value.
  std::string_view text(bytes, size - 1 < 40 ? size - 1 : 40);
  Hundredths h = ParseHundredths(text);
  if (h.kind == DecimalKind::kValue) {
    if (h.hundredths > kMaxHundredths || h.hundredths < -kMaxHundredths) std::abort();
    int64_t t = TenthsOfHundredths(h.hundredths, 1);
    // The nearest tenth; half way, the one farther from zero.
    int64_t off = t * 10 - h.hundredths;
    if (off > 5 || off < -5) std::abort();
    if ((off == 5 || off == -5) && (t < 0 ? -t : t) * 10 < (h.hundredths < 0 ? -h.hundredths : h.hundredths))
      std::abort();
  } else if (h.hundredths != 0) {
    std::abort();
  }
  return 0;
}
