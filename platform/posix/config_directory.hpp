// Where Dovrelt keeps its per-user files: $XDG_CONFIG_HOME/dovrelt when that
// variable names an absolute directory, else ~/.config/dovrelt.
#pragma once

#include <string>

namespace dovrelt {

// The folder, without a trailing separator; empty when neither variable gives
// one (no XDG_CONFIG_HOME and no HOME). The folder need not exist yet.
std::string UserConfigDirectory();

}  // namespace dovrelt
