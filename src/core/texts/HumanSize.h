#pragma once

#include <cstdint>
#include <string>

namespace pv {

// A size as people read it on a disk's label, in powers of 1000 with three
// figures: "512 bytes", "1 byte", "4.1 kB", "12.4 MB", "318 GB", "2.0 TB".
[[nodiscard]] std::string HumanSize(uint64_t bytes);

}  // namespace pv
