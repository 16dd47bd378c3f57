#pragma once

#include <string>

namespace pv {

// One of the desktop's folders for the user's own files: the folder that the
// variable names when it holds a full path (relative values are to be
// ignored, as the desktop's rules say), else belowHome in $HOME
// ("XDG_CONFIG_HOME", ".config" gives "/home/u/.config").
[[nodiscard]] std::string XdgFolder(const char* variable, const char* belowHome);

}  // namespace pv
