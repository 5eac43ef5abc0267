// GSI DEM XML reader. The parts of a DEM element it uses:
//
//   <DEM><type>5mメッシュ（標高）</type><mesh>53394511</mesh>
//     <coverage><gml:boundedBy><gml:Envelope srsName="fguuid:jgd2011.bl">
//         <gml:lowerCorner>LAT LON</gml:lowerCorner>
//         <gml:upperCorner>LAT LON</gml:upperCorner></gml:Envelope></gml:boundedBy>
//       <gml:gridDomain>...<gml:GridEnvelope><gml:low>0 0</gml:low>
//         <gml:high>COLS-1 ROWS-1</gml:high></gml:GridEnvelope>...</gml:gridDomain>
//       <gml:rangeSet><gml:DataBlock>...<gml:tupleList>
//         TYPE,VALUE (one per line)
//       </gml:tupleList></gml:DataBlock></gml:rangeSet>
//       <gml:coverageFunction><gml:GridFunction>
//         <gml:sequenceRule order="+x-y">Linear</gml:sequenceRule>
//         <gml:startPoint>X Y</gml:startPoint></gml:GridFunction></gml:coverageFunction>
//     </coverage></DEM>
//
// The tuples run west to east, rows north to south ("+x-y"), starting at the
// cell startPoint (column X, row Y); the cells before it and after the last
// tuple have no data. Because the start point comes after the tuples, the
// values are kept in reading order and placed when the DEM element ends.
// A tuple has no data when its value is -9999 or its type is データなし,
// 海水面 or 海水底面 (the CD marks sea as no data as well).
#include "tools/import/gsi_dem_xml.hpp"

#include <iconv.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace dovrelt::import {

namespace {

std::string_view LocalName(const XML_Char* name) {
  std::string_view full(name);
  size_t cut = full.find_last_of(" :");
  return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

std::string_view Trim(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

// Two blank-separated numbers, or nothing.
template <typename T>
std::optional<std::pair<T, T>> NumberPair(std::string_view text) {
  text = Trim(text);
  size_t gap = text.find_first_of(" \t\r\n");
  if (gap == std::string_view::npos) return std::nullopt;
  std::string_view first = text.substr(0, gap), second = Trim(text.substr(gap));
  T a{}, b{};
  auto r1 = std::from_chars(first.data(), first.data() + first.size(), a);
  auto r2 = std::from_chars(second.data(), second.data() + second.size(), b);
  if (r1.ec != std::errc() || r1.ptr != first.data() + first.size()) return std::nullopt;
  if (r2.ec != std::errc() || r2.ptr != second.data() + second.size()) return std::nullopt;
  return std::pair<T, T>{a, b};
}

// The GSI names of the geodetic systems, as PROJ knows them.
std::optional<std::string> CrsOfSrsName(std::string_view name) {
  if (name.find("jgd2011") != std::string_view::npos) return "EPSG:6668";
  if (name.find("jgd2000") != std::string_view::npos) return "EPSG:4612";
  if (name.find("tokyo") != std::string_view::npos) return "EPSG:4301";
  return std::nullopt;
}

// ---- Shift_JIS -------------------------------------------------------------

// Files made before GSI moved to UTF-8 (autumn 2016) are Shift_JIS, which
// expat does not know; it is described to expat here. Single bytes are
// ASCII and half-width katakana; a lead byte starts a JIS X 0208 pair, whose
// code the table built once through iconv gives (-1: no such character).
struct ShiftJisTable {
  std::vector<int32_t> pairs = std::vector<int32_t>(65536, -1);

  ShiftJisTable() {
    iconv_t cd = iconv_open("UTF-32LE", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8];
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        size_t srcLeft = 2, dstLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || dstLeft != 4) continue;
        pairs[static_cast<size_t>(lead << 8 | trail)] = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
      }
    }
    iconv_close(cd);
  }
};

const ShiftJisTable& ShiftJis() {
  static const ShiftJisTable table;
  return table;
}

int XMLCALL ConvertShiftJisPair(void*, const char* bytes) {
  return ShiftJis().pairs[static_cast<size_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                              static_cast<unsigned char>(bytes[1]))];
}

bool IsShiftJisName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "SJIS" || upper == "X-SJIS" ||
         upper == "WINDOWS-31J" || upper == "CP932" || upper == "MS_KANJI";
}

int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  if (!IsShiftJisName(name)) return XML_STATUS_ERROR;
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) info->map[b] = b;
    else if (b >= 0xA1 && b <= 0xDF) info->map[b] = 0xFF61 + (b - 0xA1);
    else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) info->map[b] = -2;
    else info->map[b] = -1;
  }
  info->data = nullptr;
  info->convert = &ConvertShiftJisPair;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

// What the reader knows about the DEM element it is in.
struct GsiDemXmlReader::State {
  std::string label;
  std::function<void(SourceGrid&&)> onMesh;
  std::string error;     // set by a callback, thrown after the parser stops
  long errorLine = 0;    // its line; 0: the parser's position
  long line = 0;         // the line of the tuple being read
  std::string text;      // the text of the element being collected
  bool collecting = false;
  bool inTuples = false;
  bool inDem = false;
  std::string pending;   // an incomplete tuple line
  std::vector<float> tuples;

  std::string type, mesh, srsName, lower, upper, low, high, startPoint, order;
  bool sawStartPoint = false;

  void ResetDem() {
    tuples.clear();
    type.clear(); mesh.clear(); srsName.clear(); lower.clear(); upper.clear();
    low.clear(); high.clear(); startPoint.clear(); order.clear();
    sawStartPoint = false;
    pending.clear();
  }
};

GsiDemXmlReader::GsiDemXmlReader(std::string label, std::function<void(SourceGrid&&)> onMesh)
    : parser_(XML_ParserCreateNS(nullptr, ' ')), state_(new State) {
  if (parser_ == nullptr) {
    delete state_;
    throw ImportError(label + ": cannot start the XML parser");
  }
  state_->label = std::move(label);
  state_->onMesh = std::move(onMesh);
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &GsiDemXmlReader::StartElement, &GsiDemXmlReader::EndElement);
  XML_SetCharacterDataHandler(parser_, &GsiDemXmlReader::Characters);
  XML_SetUnknownEncodingHandler(parser_, &UnknownEncoding, nullptr);
}

GsiDemXmlReader::~GsiDemXmlReader() {
  XML_ParserFree(parser_);
  delete state_;
}

void GsiDemXmlReader::Fail(const std::string& why) const {
  throw ImportError(state_->label + ":" + std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " + why);
}

void GsiDemXmlReader::Feed(const char* bytes, size_t size, bool last) {
  // Large buffers go in slices that fit the parser's int length.
  constexpr size_t kSlice = 1 << 20;
  do {
    size_t n = size < kSlice ? size : kSlice;
    bool final = last && n == size;
    if (XML_Parse(parser_, bytes, static_cast<int>(n), final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (!state_->error.empty()) {
        if (state_->errorLine > 0)
          throw ImportError(state_->label + ":" + std::to_string(state_->errorLine) + ": " + state_->error);
        Fail(state_->error);
      }
      Fail(std::string("malformed XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    bytes += n;
    size -= n;
  } while (size > 0);
}

void GsiDemXmlReader::ReadFile(const std::string& path, const std::string& label,
                               const std::function<void(SourceGrid&&)>& onMesh) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(label + ": cannot open the file");
  GsiDemXmlReader reader(label, onMesh);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    size_t got = static_cast<size_t>(in.gcount());
    if (in.bad()) throw ImportError(label + ": read error");
    bool last = got < buffer.size();
    reader.Feed(buffer.data(), got, last);
    if (last) break;
  }
}

void XMLCALL GsiDemXmlReader::StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* self = static_cast<GsiDemXmlReader*>(data);
  State& s = *self->state_;
  std::string_view local = LocalName(name);
  if (local == "DEM") {
    s.ResetDem();
    s.inDem = true;
    return;
  }
  if (!s.inDem) return;
  if (local == "Envelope" || local == "sequenceRule") {
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      std::string_view attr = LocalName(a[0]);
      if (local == "Envelope" && attr == "srsName") s.srsName = a[1];
      if (local == "sequenceRule" && attr == "order") s.order = a[1];
    }
  }
  if (local == "tupleList") {
    s.inTuples = true;
    s.pending.clear();
    return;
  }
  if (local == "type" || local == "mesh" || local == "lowerCorner" || local == "upperCorner" ||
      local == "low" || local == "high" || local == "startPoint") {
    s.collecting = true;
    s.text.clear();
  }
}

void XMLCALL GsiDemXmlReader::EndElement(void* data, const XML_Char* name) {
  auto* self = static_cast<GsiDemXmlReader*>(data);
  State& s = *self->state_;
  if (!s.error.empty()) return;
  std::string_view local = LocalName(name);
  if (!s.inDem) return;
  if (local == "tupleList") {
    if (!Trim(s.pending).empty()) self->TupleLine(s.pending);
    s.pending.clear();
    s.inTuples = false;
  } else if (local == "DEM") {
    self->FinishDem();
    s.inDem = false;
  } else if (s.collecting) {
    s.collecting = false;
    std::string value(Trim(s.text));
    if (local == "type") s.type = value;
    else if (local == "mesh") s.mesh = value;
    else if (local == "lowerCorner") s.lower = value;
    else if (local == "upperCorner") s.upper = value;
    else if (local == "low") s.low = value;
    else if (local == "high") s.high = value;
    else if (local == "startPoint") s.startPoint = value, s.sawStartPoint = true;
  }
  if (!s.error.empty()) XML_StopParser(self->parser_, XML_FALSE);
}

void XMLCALL GsiDemXmlReader::Characters(void* data, const XML_Char* text, int length) {
  auto* self = static_cast<GsiDemXmlReader*>(data);
  State& s = *self->state_;
  if (!s.error.empty()) return;
  if (s.collecting) {
    s.text.append(text, static_cast<size_t>(length));
    return;
  }
  if (!s.inTuples) return;
  std::string_view chunk(text, static_cast<size_t>(length));
  s.line = static_cast<long>(XML_GetCurrentLineNumber(self->parser_));
  // Whole lines are parsed in place; only a line split between two calls is copied.
  for (;;) {
    size_t end = chunk.find('\n');
    if (end == std::string_view::npos) {
      s.pending.append(chunk);
      break;
    }
    if (s.pending.empty()) {
      self->TupleLine(chunk.substr(0, end));
    } else {
      s.pending.append(chunk.substr(0, end));
      self->TupleLine(s.pending);
      s.pending.clear();
    }
    if (!s.error.empty()) {
      s.errorLine = s.line;
      break;
    }
    chunk.remove_prefix(end + 1);
    ++s.line;
  }
  if (!s.error.empty()) XML_StopParser(self->parser_, XML_FALSE);
}

void GsiDemXmlReader::TupleLine(std::string_view line) {
  State& s = *state_;
  line = Trim(line);
  if (line.empty()) return;
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) {
    s.error = "tuple without a comma: \"" + std::string(line.substr(0, 40)) + "\"";
    return;
  }
  std::string_view type = Trim(line.substr(0, comma));
  std::string_view text = Trim(line.substr(comma + 1));
  double value = 0;
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
    s.error = "tuple value is not a number: \"" + std::string(line.substr(0, 40)) + "\"";
    return;
  }
  bool noData = value <= -9998.5 || type == "データなし" || type == "海水面" || type == "海水底面";
  s.tuples.push_back(noData ? static_cast<float>(SourceGrid::NoData()) : static_cast<float>(std::round(value * 100)));
}

void GsiDemXmlReader::FinishDem() {
  State& s = *state_;
  auto lower = NumberPair<double>(s.lower), upper = NumberPair<double>(s.upper);
  auto low = NumberPair<int>(s.low), high = NumberPair<int>(s.high);
  if (!lower || !upper) return void(s.error = "DEM without a gml:Envelope of two corners");
  if (!low || !high) return void(s.error = "DEM without a gml:GridEnvelope");
  std::optional<std::string> crs = CrsOfSrsName(s.srsName);
  if (!crs) return void(s.error = "unknown geodetic system srsName=\"" + s.srsName + "\"");
  if (!s.order.empty() && s.order != "+x-y")
    return void(s.error = "sequence rule order \"" + s.order + "\" is not +x-y");
  int cols = high->first - low->first + 1, rows = high->second - low->second + 1;
  if (cols <= 0 || rows <= 0 || cols > 100000 || rows > 100000)
    return void(s.error = "grid envelope of " + std::to_string(cols) + " x " + std::to_string(rows) + " cells");
  if (!(upper->first > lower->first && upper->second > lower->second))
    return void(s.error = "envelope upper corner is not north-east of the lower corner");
  int startX = 0, startY = 0;
  if (s.sawStartPoint) {
    auto start = NumberPair<int>(s.startPoint);
    if (!start) return void(s.error = "gml:startPoint is not two integers");
    startX = start->first - low->first;
    startY = start->second - low->second;
  }
  if (startX < 0 || startX >= cols || startY < 0 || startY >= rows)
    return void(s.error = "gml:startPoint outside the grid");
  size_t cells = static_cast<size_t>(rows) * cols;
  size_t first = static_cast<size_t>(startY) * cols + startX;
  if (s.tuples.size() > cells - first)
    return void(s.error = std::to_string(s.tuples.size()) + " tuples for " + std::to_string(cells - first) +
                          " cells from the start point");

  SourceGrid grid;
  grid.label = s.label;
  grid.crs = *crs;
  grid.id = s.mesh;
  // The kind letter (A, B, C) is in the file name only; the element says 5 m or 10 m.
  grid.kind = s.type.find("10m") != std::string::npos ? "DEM10" : s.type.find("5m") != std::string::npos ? "DEM5" : "DEM";
  for (const char* kind : {"DEM10A", "DEM10B", "DEM5A", "DEM5B", "DEM5C", "DEM1A"})
    if (s.label.find(kind) != std::string::npos) grid.kind = kind;
  grid.rows = rows;
  grid.cols = cols;
  grid.originLat = upper->first;
  grid.originLon = lower->second;
  grid.latStep = -(upper->first - lower->first) / rows;
  grid.lonStep = (upper->second - lower->second) / cols;
  grid.values.assign(cells, SourceGrid::NoData());
  std::copy(s.tuples.begin(), s.tuples.end(), grid.values.begin() + static_cast<std::ptrdiff_t>(first));
  s.tuples.clear();
  // Nothing may unwind through the parser: a failure becomes this file's error.
  try {
    s.onMesh(std::move(grid));
  } catch (const std::exception& e) {
    s.error = e.what();
  }
}

}  // namespace dovrelt::import
