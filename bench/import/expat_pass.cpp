// The benchmark's floor: a plain expat pass over one XML document on
// standard input, with handlers that only count, so the cost measured is
// reading and parsing.
#include <expat.h>

#include <cstdio>
#include <vector>

struct Counts {
  long elements = 0, characters = 0;
};

int main() {
  XML_Parser parser = XML_ParserCreate(nullptr);
  Counts counts;
  XML_SetUserData(parser, &counts);
  XML_SetElementHandler(
      parser, [](void* data, const XML_Char*, const XML_Char**) { ++static_cast<Counts*>(data)->elements; },
      [](void*, const XML_Char*) {});
  XML_SetCharacterDataHandler(
      parser, [](void* data, const XML_Char*, int length) { static_cast<Counts*>(data)->characters += length; });
  std::vector<char> buffer(1 << 16);
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
    if (XML_Parse(parser, buffer.data(), static_cast<int>(got), got == 0) != XML_STATUS_OK) {
      std::fprintf(stderr, "expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
      return 1;
    }
    if (got == 0) break;
  }
  std::printf("%ld elements, %ld characters\n", counts.elements, counts.characters);
  XML_ParserFree(parser);
  return 0;
}
