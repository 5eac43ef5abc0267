// The per-user configuration folder.
#include "platform/posix/config_directory.hpp"

#include <cstdlib>

namespace dovrelt {

// Passes over a relative XDG_CONFIG_HOME and tries HOME, which need only be non-empty; with
// neither, the result is empty.
std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/dovrelt";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.config/dovrelt";
  return {};
}

}  // namespace dovrelt
