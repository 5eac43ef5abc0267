// The answer to the caller on POSIX: standard output and standard error.
#include "platform/caller_output.hpp"

#include <cstdio>

namespace dovrelt {

bool TellCaller(std::string_view text, CallerStream stream) {
  if (text.empty()) return true;
  std::FILE* file = stream == CallerStream::Output ? stdout : stderr;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fflush(file) == 0 && written;
}

}  // namespace dovrelt
