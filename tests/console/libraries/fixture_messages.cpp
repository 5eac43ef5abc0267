// A message library for the tests of the error report: knows code 63, and
// answers two probe codes with what it was given, so that a test can see the
// buffer size and which copy of the library was loaded.
#include <dlfcn.h>

#include <cstdio>

extern "C" int LookUpErrorText(void* library, int code, char* buffer, int size) {
  // The routine must be called with this library's own handle.
  if (dlsym(library, "LookUpErrorText") != reinterpret_cast<void*>(&LookUpErrorText)) return 0;
  switch (code) {
    case 63:  // ファイルが見つかりません（試験用）
      std::snprintf(buffer, static_cast<size_t>(size), "%s",
                    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9"
                    "\x82\xF1\x81\x69\x8E\x8E\x8C\xB1\x97\x70\x81\x6A");
      return 1;
    case 900:
      std::snprintf(buffer, static_cast<size_t>(size), "size=%d", size);
      return 1;
    case 901: {
      Dl_info info;
      if (!dladdr(reinterpret_cast<void*>(&LookUpErrorText), &info) || !info.dli_fname) return 0;
      std::snprintf(buffer, static_cast<size_t>(size), "%s", info.dli_fname);
      return 1;
    }
    case 902:  // fills the whole buffer and leaves no terminating NUL
      for (int i = 0; i < size; ++i) buffer[i] = 'x';
      return 1;
    default:
      return 0;
  }
}
