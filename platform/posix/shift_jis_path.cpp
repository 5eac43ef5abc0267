// Shift-JIS file names on a UTF-8 file system: the iconv conversions (code
// page 932 both ways).
#include "platform/shift_jis_path.hpp"

#include <iconv.h>

#include <cerrno>
#include <new>

namespace dovrelt {
namespace {

// One descriptor per direction, opened on first use and kept for the run.
class Converter {
 public:
  Converter(const char* to, const char* from) : to_(to), from_(from) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Every character of the input grows to at most `growth` bytes.
  int Convert(std::string_view in, std::string& out, size_t growth) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      cd_ = iconv_open(to_, from_);
      if (cd_ == reinterpret_cast<iconv_t>(-1)) return errno == ENOMEM ? ENOMEM : EILSEQ;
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

 private:
  const char* to_;
  const char* from_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

Converter& ToUtf8() {
  static Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& ToShiftJis() {
  static Converter converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

int ShiftJisToUtf8(std::string_view shiftJis, std::string& out) {
  return ToUtf8().Convert(shiftJis, out, 3);
}

int Utf8ToShiftJis(std::string_view utf8, std::string& out) {
  return ToShiftJis().Convert(utf8, out, 1);
}

}  // namespace dovrelt
