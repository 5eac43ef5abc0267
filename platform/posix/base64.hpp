// Base64 (RFC 4648, with padding), for the clipboard sequence of the
// terminal.
#pragma once

#include <string>
#include <string_view>

namespace dovrelt {

// Appends `bytes` in base64 to `out`.
void AppendBase64(std::string_view bytes, std::string& out);

}  // namespace dovrelt
