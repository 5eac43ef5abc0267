// GSI DEM XML: the JPGIS GML files of the 基盤地図情報 数値標高モデル (DEM5A,
// DEM5B, DEM5C, DEM10A, DEM10B), read with expat as the bytes arrive, so a
// file never has to be in memory as a whole.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

class GsiDemXmlReader {
 public:
  // How the text of gml:tupleList is read. Directly: in a file declared
  // UTF-8, the runs of plain text in it (no markup, no reference, nothing
  // expat would refuse or rewrite) are read here without expat, which sees
  // only the rest, and it is read with expat where it is not plain; the
  // grids, the faults and their lines are those of reading it all through
  // expat, the other way, which is kept to check the first against.
  enum class TupleText { kDirect, kThroughExpat };

  // `label` names the file in messages; `onMesh` receives each DEM element
  // of the file, in file order, once the whole file has been read and found
  // sound: a file that fails anywhere delivers nothing.
  GsiDemXmlReader(std::string label, std::function<void(SourceGrid&&)> onMesh,
                  TupleText tupleText = TupleText::kDirect);
  ~GsiDemXmlReader();
  GsiDemXmlReader(const GsiDemXmlReader&) = delete;
  GsiDemXmlReader& operator=(const GsiDemXmlReader&) = delete;

  // Feeds the next bytes of the file; `last` marks its end, and that call
  // hands over the meshes. Throws an ImportError naming the file and the
  // line on malformed or truncated XML, on a DEM element this reader cannot
  // place and on a size beyond the limits of import_limits.hpp.
  void Feed(const char* bytes, size_t size, bool last);

  // The latest year among the dates of the DEM elements handed over
  // (gml:timePosition of lfSpanFr, devDate); 0 when they carry none.
  int DataYear() const;

  // The bytes of tuple text read without expat so far.
  uint64_t DirectBytes() const;

  // Reads a whole file from disk through Feed; returns its DataYear.
  static int ReadFile(const std::string& path, const std::string& label,
                      const std::function<void(SourceGrid&&)>& onMesh);

 private:
  struct State;
  static void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL EndElement(void* data, const XML_Char* name);
  static void XMLCALL Characters(void* data, const XML_Char* text, int length);
  static void XMLCALL XmlDecl(void* data, const XML_Char* version, const XML_Char* encoding, int standalone);
  static void XMLCALL StartDoctype(void* data, const XML_Char* name, const XML_Char* sysid,
                                   const XML_Char* pubid, int hasInternalSubset);
  [[noreturn]] void Fail(const std::string& why) const;
  void Stop(const std::string& why);
  void FinishGrid();
  void FinishDem();
  void Tuple(std::string_view tuple);
  // Reads tuple text; returns the offset of a fault in it (error set), or
  // npos.
  size_t ReadTupleText(std::string_view text);

  XML_Parser parser_;
  State* state_;
};

// The product name of a file ("DEM10B"): from the file's own name in
// `label` ("a.zip/FG-GML-5339-45-dem10b-20161001.xml"), any case, else from
// the nearest archive around it that names one, as long as it agrees with
// the resolution of the DEM element's type (`type`: "10mメッシュ（標高）");
// else "DEM10" or "DEM5" from the type alone, or "DEM".
std::string DemKindOf(std::string_view label, std::string_view type);

}  // namespace dovrelt::import
