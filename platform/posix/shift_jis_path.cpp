// Shift-JIS file names on a UTF-8 file system: the iconv conversions (code
// page 932 both ways).
#include "platform/shift_jis_path.hpp"

#include <iconv.h>

#include <cerrno>
#include <new>

#include "platform/posix/posix_platform_state.hpp"

namespace dovrelt {

IconvConverter::~IconvConverter() {
  if (opened_) iconv_close(cd_);
}

int IconvConverter::Convert(std::string_view in, std::string& out, size_t growth) {
  if (!opened_) {
    iconv_t cd = iconv_open(to_, from_);
    if (cd == reinterpret_cast<iconv_t>(-1)) return errno == ENOMEM ? ENOMEM : EILSEQ;
    cd_ = cd;
    opened_ = true;
  }
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  try {
    out.resize(in.size() * growth + 4);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  char* source = const_cast<char*>(in.data());
  size_t sourceLeft = in.size();
  char* target = out.data();
  size_t targetLeft = out.size();
  size_t done = iconv(cd_, &source, &sourceLeft, &target, &targetLeft);
  // A final incomplete character is an error for a file name, not a
  // character to come.
  if (done == static_cast<size_t>(-1) || sourceLeft != 0) {
    out.clear();
    return EILSEQ;
  }
  if (iconv(cd_, nullptr, nullptr, &target, &targetLeft) == static_cast<size_t>(-1)) {
    out.clear();
    return EILSEQ;
  }
  out.resize(out.size() - targetLeft);
  return 0;
}


int ShiftJisToUtf8(std::string_view shiftJis, std::string& out) {
  return CurrentPosixPlatformState().toUtf8.Convert(shiftJis, out, 3);
}

int Utf8ToShiftJis(std::string_view utf8, std::string& out) {
  return CurrentPosixPlatformState().toShiftJis.Convert(utf8, out, 1);
}

}  // namespace dovrelt
