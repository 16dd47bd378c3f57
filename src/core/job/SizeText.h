#pragma once

#include <cstdint>
#include <string>

namespace pv {

// A size as people read it, in decimal units as desktops show them:
// "1 byte", "999 bytes", "1.5 kB", "35.2 MB", "412 MB", "1.8 GB".
[[nodiscard]] std::string HumanSize(uint64_t bytes);

}  // namespace pv
