// GSI DEM XML reader. The parts of a DEM element it uses:
//
//   <DEM><type>5mメッシュ（標高）</type><mesh>53394511</mesh>
//     <coverage><gml:boundedBy><gml:Envelope srsName="fguuid:jgd2011.bl">
//         <gml:lowerCorner>LAT LON</gml:lowerCorner>
//         <gml:upperCorner>LAT LON</gml:upperCorner></gml:Envelope></gml:boundedBy>
//       <gml:gridDomain>...<gml:GridEnvelope><gml:low>0 0</gml:low>
//         <gml:high>COLS-1 ROWS-1</gml:high></gml:GridEnvelope>...</gml:gridDomain>
//       <gml:rangeSet><gml:DataBlock>...<gml:tupleList>
//         TYPE,VALUE (one per line; any blanks separate them)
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
// A tuple has no data when its value is -9999 or less, inf or nan, beyond
// ±10,000 km, or its type is データなし, 海水面 or 海水底面 (the CD marks sea as
// no data as well). Values are read exactly, in hundredths of a metre.
//
// In a file declared UTF-8 the plain runs of the tuple text are read here
// without expat, which sees the rest (GsiDemXmlReader::Feed); what comes
// out is what reading all of it through expat gives.
//
// A file is all or nothing: its grids are handed over only after the parser
// has seen the end of the file without a fault. Every size the file declares
// is checked against import_limits.hpp before anything is allocated for it,
// element text is kept only up to a limit, and a DTD is refused (GSI files
// have none), so no entity can expand.
#include "tools/import/gsi_dem_xml.hpp"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <type_traits>
#include <vector>

#include "tools/import/decimal_hundredths.hpp"
#include "tools/import/import_limits.hpp"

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

// Two blank-separated numbers of type T, or nothing: integers (a number
// beyond int64_t is not one), or finite decimals (a latitude and a
// longitude).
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
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
  }
  return std::pair<T, T>{a, b};
}

std::optional<std::pair<int64_t, int64_t>> IntegerPair(std::string_view text) { return NumberPair<int64_t>(text); }
std::optional<std::pair<double, double>> CornerPair(std::string_view text) { return NumberPair<double>(text); }

// The year of a gml:timePosition ("2016-10-01"), or 0.
int YearOf(std::string_view date) {
  date = Trim(date);
  if (date.size() < 4) return 0;
  int year = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (date[i] < '0' || date[i] > '9') return 0;
    year = year * 10 + (date[i] - '0');
  }
  if (date.size() > 4 && date[4] != '-') return 0;
  return year >= 1900 ? year : 0;
}

// XML text holds no control character but tab, line feed and carriage
// return, so one comparison tells a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The first blank in [p, end), or end: eight bytes at a time. A byte below
// 0x21 sets its high bit in (word - 0x21 in each byte) & ~word; a borrow
// runs only upwards from such a byte, so the lowest set bit is the first.
const char* NextBlank(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t blanks = (word - kOnes * 0x21) & ~word & kHighs;
      if (blanks != 0) return p + std::countr_zero(blanks) / 8;
    } else {
      for (int i = 0; i < 8; ++i)
        if (IsBlank(p[i])) return p + i;
    }
    p += 8;
  }
  while (p != end && !IsBlank(*p)) ++p;
  return p;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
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
  std::string upper = Upper(name);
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

// How a byte may start plain text (GsiDemXmlReader::Feed): not at all, as
// itself, as a carriage return (only before a line feed, which expat would
// make of the two), or as the lead of a UTF-8 sequence of two or three.
enum PlainClass : unsigned char { kNotPlain, kPlainByte, kLineFeed, kReturn, kLead2, kLead3 };

struct PlainClasses {
  PlainClass of[256] = {};
  PlainClasses() {
    // Markup, references and the "]]>" that text may not hold stop it, as
    // does every control character but tab and line feed.
    for (int b = 0x20; b < 0x7F; ++b) of[b] = b == '<' || b == '&' || b == ']' ? kNotPlain : kPlainByte;
    of[static_cast<unsigned char>('\t')] = kPlainByte;
    of[static_cast<unsigned char>('\n')] = kLineFeed;
    of[static_cast<unsigned char>('\r')] = kReturn;
    for (int b = 0xC2; b <= 0xDF; ++b) of[b] = kLead2;
    for (int b = 0xE0; b <= 0xEF; ++b) of[b] = kLead3;
  }
};

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The bytes from `text` that are plain text expat would take as they are:
// the characters above, whole UTF-8 sequences of characters XML allows (no
// surrogate, no U+FFFE or U+FFFF; a sequence of four is left to expat);
// `lines` counts the line ends among them.
size_t PlainTextLength(const char* text, size_t size, long& lines) {
  static const PlainClasses classes;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  const PlainClass* const of = classes.of;
  long count = 0;  // not counted through `lines`, which a byte might alias
  // The usual classes first: ASCII, then three-byte characters (the types
  // of the tuples), then line ends.
  while (p != end) {
    PlainClass kind = of[*p];
    if (kind == kPlainByte) {
      ++p;
    } else if (kind == kLead3) {
      if (end - p < 3) break;
      unsigned lead = p[0], second = p[1], third = p[2];
      // Both continuation bytes (0x80 to 0xBF) in one comparison.
      if (((second ^ 0x80u) | (third ^ 0x80u)) >= 0x40u) break;
      // Only three leads can start what is not a character here: an
      // overlong form (E0), a surrogate (ED), U+FFFE and U+FFFF (EF).
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
          (lead == 0xEF && second == 0xBF && third >= 0xBE))
        break;
      p += 3;
    } else if (kind == kLineFeed) {
      ++p;
      ++count;
    } else if (kind == kReturn) {
      if (end - p < 2 || p[1] != '\n') break;
      p += 2;
      ++count;
    } else if (kind == kLead2) {
      if (end - p < 2 || !IsContinuation(p[1])) break;
      p += 2;
    } else {
      break;
    }
  }
  lines += count;
  return static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(text));
}

}  // namespace

// A tuple without data, among the tuples kept as whole hundredths.
constexpr int32_t kNoDataTuple = INT32_MIN;

// The tuple store each thread keeps between files, so that the next file
// does not grow one again from nothing; one of more than kKeptTuples is
// let go (memory stays with the data of the files in flight).
constexpr size_t kKeptTuples = size_t{1} << 22;
thread_local std::vector<int32_t> keptTuples;

std::string DemKindOf(std::string_view label, std::string_view type) {
  // The resolution the element states.
  std::string_view stated = type.find("10m") != std::string_view::npos ? "DEM10"
                            : type.find("5m") != std::string_view::npos ? "DEM5"
                            : type.find("1m") != std::string_view::npos ? "DEM1"
                                                                        : "";
  // Product names by length, so that DEM10A is not taken for DEM1A.
  static const char* const kKinds[] = {"DEM10A", "DEM10B", "DEM5A", "DEM5B", "DEM5C", "DEM1A"};
  // From the file's own name outwards through the archives around it.
  size_t end = label.size();
  while (end > 0) {
    size_t cut = label.find_last_of("/\\", end - 1);
    size_t begin = cut == std::string_view::npos ? 0 : cut + 1;
    std::string part = Upper(label.substr(begin, end - begin));
    for (const char* kind : kKinds) {
      std::string_view k(kind);
      if (part.find(k) == std::string::npos) continue;
      if (stated.empty() || k.substr(0, k.size() - 1) == stated) return std::string(k);
    }
    if (cut == std::string_view::npos) break;
    end = cut;
  }
  return stated.empty() ? "DEM" : std::string(stated);
}

// What the reader knows about the file and the DEM element it is in.
struct GsiDemXmlReader::State {
  std::string label;
  std::function<void(SourceGrid&&)> onMesh;
  std::string error;     // set by a callback, thrown after the parser stops
  long errorLine = 0;    // its line; 0: the parser's position
  size_t sinceCallback = 0;  // bytes fed since the parser last called back
  // The tuple text read directly (see Feed): the document is UTF-8 as
  // declared, bytes given to expat, where its last character data ended
  // (and on which of its lines), and the line ends expat never saw.
  bool direct = true;
  bool utf8 = false;
  bool started = false;
  uint64_t fed = 0, charsEnd = 0;
  long charsEndLine = 0;
  long linesAround = 0;
  uint64_t directBytes = 0;
  std::string text;      // the text of the element being collected
  bool collecting = false;
  bool inTuples = false;
  bool inDem = false;
  // A tuple that reached the end of a piece of text: expat ends every piece
  // at a line end, so nearly every tuple waits here for the next piece.
  char pending[kMaxTupleText];
  size_t pendingSize = 0;
  std::string_view Pending() const { return {pending, pendingSize}; }
  std::vector<int32_t> tuples;

  State() {
    tuples.swap(keptTuples);
    tuples.clear();
  }
  ~State() {
    LetGoOfTuples();
    if (keptTuples.capacity() < tuples.capacity()) keptTuples.swap(tuples);
  }
  void LetGoOfTuples() {
    tuples.clear();
    if (tuples.capacity() > kKeptTuples) tuples.shrink_to_fit();
  }
  int64_t tupleLimit = kMaxCellsPerFile;  // tuples the declared grid can hold

  std::string type, mesh, srsName, lower, upper, low, high, startPoint, order, rule;
  bool sawStartPoint = false, sawSequenceRule = false;
  int year = 0;            // of this DEM element's dates
  int64_t fileCells = 0;   // cells of the grids made so far
  int dataYear = 0;        // of the grids handed over
  std::vector<SourceGrid> grids;  // made, waiting for the end of the file
  std::vector<int> gridYears;

  void ResetDem() {
    tuples.clear();
    type.clear(); mesh.clear(); srsName.clear(); lower.clear(); upper.clear();
    low.clear(); high.clear(); startPoint.clear(); order.clear(); rule.clear();
    sawStartPoint = sawSequenceRule = false;
    pendingSize = 0;
    year = 0;
    tupleLimit = kMaxCellsPerFile - fileCells;
  }
};

GsiDemXmlReader::GsiDemXmlReader(std::string label, std::function<void(SourceGrid&&)> onMesh, TupleText tupleText)
    : parser_(XML_ParserCreateNS(nullptr, ' ')), state_(new State) {
  if (parser_ == nullptr) {
    delete state_;
    throw ImportError(label + ": cannot start the XML parser");
  }
  state_->label = std::move(label);
  state_->onMesh = std::move(onMesh);
  state_->direct = tupleText == TupleText::kDirect;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &GsiDemXmlReader::StartElement, &GsiDemXmlReader::EndElement);
  XML_SetCharacterDataHandler(parser_, &GsiDemXmlReader::Characters);
  XML_SetStartDoctypeDeclHandler(parser_, &GsiDemXmlReader::StartDoctype);
  XML_SetXmlDeclHandler(parser_, &GsiDemXmlReader::XmlDecl);
  XML_SetUnknownEncodingHandler(parser_, &UnknownEncoding, nullptr);
}

GsiDemXmlReader::~GsiDemXmlReader() {
  XML_ParserFree(parser_);
  delete state_;
}

void GsiDemXmlReader::Fail(const std::string& why) const {
  throw ImportError(state_->label + ":" + std::to_string(XML_GetCurrentLineNumber(parser_) + state_->linesAround) +
                    ": " + why);
}

void GsiDemXmlReader::Stop(const std::string& why) {
  if (state_->error.empty()) state_->error = why;
  XML_StopParser(parser_, XML_FALSE);
}

int GsiDemXmlReader::DataYear() const { return state_->dataYear; }

uint64_t GsiDemXmlReader::DirectBytes() const { return state_->directBytes; }

void GsiDemXmlReader::Feed(const char* bytes, size_t size, bool last) {
  State& s = *state_;
  if (!s.started && size > 0) {
    // The declaration is believed only where the bytes are ASCII's: "<" or
    // UTF-8's byte order mark first, not UTF-16's.
    s.started = true;
    s.direct = s.direct && (bytes[0] == '<' || static_cast<unsigned char>(bytes[0]) == 0xEF);
  }
  // Pieces of at most 64 KiB, so that a run of markup without a callback is
  // noticed before expat has gathered much more than the limit of it.
  constexpr size_t kSlice = 1 << 16;
  bool finalGiven = false;
  bool missed = false;  // the direct reading found nothing at the last try
  while (size > 0 || (last && !finalGiven)) {
    // The tuple text, where expat stands right after character data of
    // it: the plain text that follows is read here, never shown to expat.
    // Without markup, references or anything expat would refuse or
    // change in it, expat would hand over those very bytes as character
    // data, and leaving them out changes nothing of the document's
    // structure; only its line count, which is kept here.
    bool inText = s.direct && s.utf8 && s.inTuples && !s.collecting && s.error.empty();
    if (inText && !missed && s.charsEnd == s.fed && size > 0) {
      long lines = 0;
      size_t n = PlainTextLength(bytes, size, lines);
      if (n < size) {
        // What stops the plain text may be part of a run of text that
        // expat refuses whole ("]]>" after four-byte characters, say):
        // the run from its line end goes to expat, so a fault comes first.
        size_t cut = std::string_view(bytes, n).rfind('\n');
        n = cut == std::string_view::npos ? 0 : cut + 1;  // the lines stay: none was after it
      }
      missed = n == 0;
      if (n > 0) {
        s.sinceCallback = 0;
        long line = s.charsEndLine + s.linesAround;
        size_t fault = ReadTupleText({bytes, n});
        if (fault != std::string_view::npos)
          throw ImportError(s.label + ":" + std::to_string(line + std::count(bytes, bytes + fault, '\n')) + ": " +
                            s.error);
        s.linesAround += lines;
        s.directBytes += n;
        bytes += n;
        size -= n;
        continue;
      }
    }
    size_t n = size < kSlice ? size : kSlice;
    if (inText && !missed) {
      // Up to the next line end: expat then ends on character data again.
      if (const void* end = std::memchr(bytes, '\n', n)) n = static_cast<size_t>(static_cast<const char*>(end) - bytes) + 1;
    }
    missed = false;
    bool final = last && n == size;
    finalGiven = final;
    s.sinceCallback += n;
    if (s.sinceCallback > kMaxMarkupBytes + kSlice)
      Fail("markup longer than " + std::to_string(kMaxMarkupBytes >> 20) + " MiB");
    if (XML_Parse(parser_, bytes, static_cast<int>(n), final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (!s.error.empty()) {
        if (s.errorLine > 0)
          throw ImportError(s.label + ":" + std::to_string(s.errorLine) + ": " + s.error);
        Fail(s.error);
      }
      Fail(std::string("malformed XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    s.fed += n;
    bytes += n;
    size -= n;
  }
  if (!last) return;
  // The whole file is sound: its grids go out now.
  std::vector<SourceGrid> grids = std::move(s.grids);
  s.grids.clear();
  for (size_t i = 0; i < grids.size(); ++i) {
    s.dataYear = std::max(s.dataYear, s.gridYears[i]);
    try {
      s.onMesh(std::move(grids[i]));
    } catch (const std::exception& e) {
      throw ImportError(s.label + ": " + e.what());
    }
  }
}

int GsiDemXmlReader::ReadFile(const std::string& path, const std::string& label,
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
  return reader.DataYear();
}

void XMLCALL GsiDemXmlReader::XmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
  State& s = *static_cast<GsiDemXmlReader*>(data)->state_;
  s.utf8 = encoding != nullptr && Upper(encoding) == "UTF-8";
}

void XMLCALL GsiDemXmlReader::StartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<GsiDemXmlReader*>(data)->Stop("a document type declaration is not accepted");
}

void XMLCALL GsiDemXmlReader::StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* self = static_cast<GsiDemXmlReader*>(data);
  State& s = *self->state_;
  s.sinceCallback = 0;
  std::string_view local = LocalName(name);
  if (local == "DEM") {
    if (s.grids.size() >= kMaxDemElementsPerFile)
      return self->Stop("more than " + std::to_string(kMaxDemElementsPerFile) + " DEM elements in one file");
    s.ResetDem();
    s.inDem = true;
    return;
  }
  if (!s.inDem) return;
  if (local == "Envelope" || local == "sequenceRule") {
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      std::string_view attr = LocalName(a[0]);
      if (local == "Envelope" && attr == "srsName") s.srsName = std::string(a[1]).substr(0, kMaxElementText);
      if (local == "sequenceRule" && attr == "order") s.order = std::string(a[1]).substr(0, kMaxElementText);
    }
  }
  if (local == "tupleList") {
    s.inTuples = true;
    s.pendingSize = 0;
    return;
  }
  if (local == "type" || local == "mesh" || local == "lowerCorner" || local == "upperCorner" ||
      local == "low" || local == "high" || local == "startPoint" || local == "timePosition" ||
      local == "sequenceRule") {
    s.collecting = true;
    s.text.clear();
  }
}

void XMLCALL GsiDemXmlReader::EndElement(void* data, const XML_Char* name) {
  auto* self = static_cast<GsiDemXmlReader*>(data);
  State& s = *self->state_;
  s.sinceCallback = 0;
  if (!s.error.empty()) return;
  std::string_view local = LocalName(name);
  if (!s.inDem) return;
  if (local == "tupleList") {
    // A last tuple on the line of the end tag.
    if (s.pendingSize > 0) self->Tuple(s.Pending());
    s.pendingSize = 0;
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
    else if (local == "high") s.high = value, self->FinishGrid();
    else if (local == "startPoint") s.startPoint = value, s.sawStartPoint = true;
    else if (local == "sequenceRule") s.rule = value, s.sawSequenceRule = true;
    else if (local == "timePosition") s.year = std::max(s.year, YearOf(value));
  }
  if (!s.error.empty()) XML_StopParser(self->parser_, XML_FALSE);
}

void XMLCALL GsiDemXmlReader::Characters(void* data, const XML_Char* text, int length) {
  auto* self = static_cast<GsiDemXmlReader*>(data);
  State& s = *self->state_;
  s.sinceCallback = 0;
  if (!s.error.empty()) return;
  std::string_view chunk(text, static_cast<size_t>(length));
  if (s.collecting) {
    // Runs of blanks are kept as one, so only the text itself counts.
    for (char c : chunk) {
      if (IsBlank(c)) {
        if (s.text.empty() || s.text.back() == ' ') continue;
        c = ' ';
      }
      if (s.text.size() >= kMaxElementText)
        return self->Stop("element text longer than " + std::to_string(kMaxElementText) + " characters");
      s.text += c;
    }
    return;
  }
  if (!s.inTuples) return;
  // Where this text ends, for the direct reading of what follows (Feed).
  long line = static_cast<long>(XML_GetCurrentLineNumber(self->parser_));
  if (s.direct) {
    s.charsEnd = static_cast<uint64_t>(XML_GetCurrentByteIndex(self->parser_)) +
                 static_cast<uint64_t>(XML_GetCurrentByteCount(self->parser_));
    s.charsEndLine = line + (chunk.size() == 1 ? chunk[0] == '\n' : std::count(chunk.begin(), chunk.end(), '\n'));
  }
  size_t fault = self->ReadTupleText(chunk);
  if (fault != std::string_view::npos) {
    // The line of the fault: the text's first line, and the lines before
    // the fault within it (looked up only here, as it costs a scan).
    s.errorLine = line + s.linesAround +
                  static_cast<long>(std::count(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(fault), '\n'));
    XML_StopParser(self->parser_, XML_FALSE);
  }
}

size_t GsiDemXmlReader::ReadTupleText(std::string_view chunk) {
  State& s = *state_;
  // Tuples are separated by blanks (one per line in GSI's files). Whole
  // tuples are read in place; only one split between two calls is copied.
  // expat hands over a line end as a piece of its own, so a piece is most
  // often a single blank that ends the tuple of the piece before.
  const char* const begin = chunk.data();
  const char* const end = begin + chunk.size();
  const char* p = begin;
  size_t at = 0;
  while (p != end) {
    if (IsBlank(*p)) {
      if (s.pendingSize > 0) {
        at = static_cast<size_t>(p - begin);
        Tuple(s.Pending());
        s.pendingSize = 0;
        if (!s.error.empty()) break;
      }
      ++p;
      continue;
    }
    const char* q = NextBlank(p + 1, end);
    size_t size = static_cast<size_t>(q - p);
    at = static_cast<size_t>(p - begin);
    if (q != end && s.pendingSize == 0) {
      Tuple({p, size});
    } else if (s.pendingSize + size > kMaxTupleText) {
      s.error = "tuple longer than " + std::to_string(kMaxTupleText) + " characters";
    } else {
      std::memcpy(s.pending + s.pendingSize, p, size);
      s.pendingSize += size;
    }
    if (!s.error.empty()) break;
    p = q;
  }
  return s.error.empty() ? std::string_view::npos : at;
}

void GsiDemXmlReader::Tuple(std::string_view tuple) {
  State& s = *state_;
  // The same limit whether or not the tuple came in one piece.
  if (tuple.size() > kMaxTupleText) {
    s.error = "tuple longer than " + std::to_string(kMaxTupleText) + " characters";
    return;
  }
  size_t comma = tuple.find(',');
  if (comma == std::string_view::npos) {
    s.error = "tuple without a comma: \"" + std::string(tuple.substr(0, 40)) + "\"";
    return;
  }
  if (static_cast<int64_t>(s.tuples.size()) >= s.tupleLimit) {
    s.error = "more tuples than the " + std::to_string(s.tupleLimit) + " cells the grid can hold";
    return;
  }
  std::string_view type = tuple.substr(0, comma);
  Hundredths value = ParseHundredthsQuick(tuple.substr(comma + 1));
  if (value.kind == DecimalKind::kNotANumber || value.kind == DecimalKind::kTooManyDecimals) {
    s.error = std::string(value.kind == DecimalKind::kNotANumber ? "tuple value is not a number"
                                                                 : "tuple value has more than two decimals") +
              ": \"" + std::string(tuple.substr(0, 40)) + "\"";
    return;
  }
  bool noData = value.kind == DecimalKind::kOutOfRange || value.hundredths <= -999850 || type == "データなし" ||
                type == "海水面" || type == "海水底面";
  s.tuples.push_back(noData ? kNoDataTuple : static_cast<int32_t>(value.hundredths));
}

// At the end of gml:high: the declared grid is checked before a tuple is kept.
void GsiDemXmlReader::FinishGrid() {
  State& s = *state_;
  auto low = IntegerPair(s.low), high = IntegerPair(s.high);
  if (!low || !high) return;  // FinishDem says so
  // Values within ±2^40 cannot overflow on the way.
  constexpr int64_t kBound = int64_t{1} << 40;
  for (int64_t v : {low->first, low->second, high->first, high->second})
    if (v < -kBound || v > kBound) return void(s.error = "grid envelope number out of range");
  int64_t cols = high->first - low->first + 1, rows = high->second - low->second + 1;
  if (cols <= 0 || rows <= 0 || cols > kMaxCellsPerFile || rows > kMaxCellsPerFile ||
      cols * rows > kMaxCellsPerFile - s.fileCells)
    return void(s.error = "grid envelope of " + std::to_string(cols) + " x " + std::to_string(rows) +
                          " cells (at most " + std::to_string(kMaxCellsPerFile) + " cells a file)");
  s.tupleLimit = std::min(s.tupleLimit, cols * rows);
}

void GsiDemXmlReader::FinishDem() {
  State& s = *state_;
  auto lower = CornerPair(s.lower), upper = CornerPair(s.upper);
  auto low = IntegerPair(s.low), high = IntegerPair(s.high);
  if (!lower || !upper) return void(s.error = "DEM without a gml:Envelope of two corners");
  if (!low || !high) return void(s.error = "DEM without a gml:GridEnvelope");
  FinishGrid();
  if (!s.error.empty()) return;
  std::optional<std::string> crs = CrsOfSrsName(s.srsName);
  if (!crs) return void(s.error = "unknown geodetic system srsName=\"" + s.srsName + "\"");
  // Another order would put the rows or columns mirrored.
  if (!s.sawSequenceRule) return void(s.error = "DEM without a gml:sequenceRule");
  if (s.order != "+x-y" || s.rule != "Linear")
    return void(s.error = "sequence rule \"" + s.rule + "\" order \"" + s.order + "\" is not Linear +x-y");
  int64_t cols = high->first - low->first + 1, rows = high->second - low->second + 1;
  auto onEarth = [](const std::pair<double, double>& corner) {
    return corner.first >= -90 && corner.first <= 90 && corner.second >= -180 && corner.second <= 360;
  };
  if (!onEarth(*lower) || !onEarth(*upper))
    return void(s.error = "envelope outside the earth's latitudes and longitudes");
  if (!(upper->first > lower->first && upper->second > lower->second))
    return void(s.error = "envelope upper corner is not north-east of the lower corner");
  int64_t startX = 0, startY = 0;
  if (s.sawStartPoint) {
    auto start = IntegerPair(s.startPoint);
    if (!start) return void(s.error = "gml:startPoint is not two integers");
    constexpr int64_t kBound = int64_t{1} << 40;
    if (start->first < -kBound || start->first > kBound || start->second < -kBound || start->second > kBound)
      return void(s.error = "gml:startPoint outside the grid");
    startX = start->first - low->first;
    startY = start->second - low->second;
  }
  if (startX < 0 || startX >= cols || startY < 0 || startY >= rows)
    return void(s.error = "gml:startPoint outside the grid");
  int64_t cells = rows * cols;
  int64_t first = startY * cols + startX;
  if (static_cast<int64_t>(s.tuples.size()) > cells - first)
    return void(s.error = std::to_string(s.tuples.size()) + " tuples for " + std::to_string(cells - first) +
                          " cells from the start point");

  SourceGrid grid;
  grid.label = s.label;
  grid.crs = *crs;
  grid.id = s.mesh;
  grid.kind = DemKindOf(s.label, s.type);
  grid.rows = static_cast<int>(rows);
  grid.cols = static_cast<int>(cols);
  grid.originLat = upper->first;
  grid.originLon = lower->second;
  grid.latStep = -(upper->first - lower->first) / static_cast<double>(rows);
  grid.lonStep = (upper->second - lower->second) / static_cast<double>(cols);
  grid.values.assign(static_cast<size_t>(cells), SourceGrid::NoData());
  double* out = grid.values.data() + first;
  for (int32_t t : s.tuples) *out++ = t == kNoDataTuple ? SourceGrid::NoData() : static_cast<double>(t);
  s.LetGoOfTuples();
  s.fileCells += cells;
  s.grids.push_back(std::move(grid));
  s.gridYears.push_back(s.year);
}

}  // namespace dovrelt::import
