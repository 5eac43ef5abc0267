// A message library that answers every code with one text of its own
// ("fixture"), so that a test can tell which of two libraries gave a text.
#include <cstdio>

extern "C" int LookUpErrorText(void*, int, char* buffer, int size) {
  std::snprintf(buffer, static_cast<size_t>(size), "%s", "fixture");
  return 1;
}
