#include "core/job/SizeText.h"

#include <cstdio>

namespace pv {

std::string HumanSize(uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    char text[32];
    for (;;) {
        // One decimal while it says something, none from 100 on; a value that
        // rounds to 1000 is the next unit's 1.0.
        std::snprintf(text, sizeof text, value < 99.95 ? "%.1f" : "%.0f", value);
        if (value < 999.5 || unit + 1 == std::size(kUnits)) break;
        value /= 1000;
        ++unit;
    }
    return std::string(text) + " " + kUnits[unit];
}

}  // namespace pv
