// GSI DEM XML: the JPGIS GML files of the 基盤地図情報 数値標高モデル (DEM5A,
// DEM5B, DEM5C, DEM10A, DEM10B), read with expat as the bytes arrive, so a
// file never has to be in memory as a whole.
#pragma once

#include <expat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

class GsiDemXmlReader {
 public:
  // `label` names the file in messages; `onMesh` receives each DEM element
  // of the file when its end tag has been read.
  GsiDemXmlReader(std::string label, std::function<void(SourceGrid&&)> onMesh);
  ~GsiDemXmlReader();
  GsiDemXmlReader(const GsiDemXmlReader&) = delete;
  GsiDemXmlReader& operator=(const GsiDemXmlReader&) = delete;

  // Feeds the next bytes of the file; `last` marks its end. Throws an
  // ImportError naming the file and the line on malformed or truncated XML
  // and on a DEM element this reader cannot place.
  void Feed(const char* bytes, size_t size, bool last);

  // Reads a whole file from disk through Feed.
  static void ReadFile(const std::string& path, const std::string& label,
                       const std::function<void(SourceGrid&&)>& onMesh);

 private:
  struct State;
  static void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL EndElement(void* data, const XML_Char* name);
  static void XMLCALL Characters(void* data, const XML_Char* text, int length);
  [[noreturn]] void Fail(const std::string& why) const;
  void FinishDem();
  void TupleLine(std::string_view line);

  XML_Parser parser_;
  State* state_;
};

}  // namespace dovrelt::import
