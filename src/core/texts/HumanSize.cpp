#include "core/texts/HumanSize.h"

#include <array>
#include <cstdio>

namespace pv {
namespace {

// a / b rounded half up, without overflow.
uint64_t RoundedQuotient(uint64_t a, uint64_t b) {
    const uint64_t rest = a % b;
    return a / b + (rest >= b - rest ? 1 : 0);
}

}  // namespace

std::string HumanSize(uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::array<const char*, 6> kUnits = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // A size that rounds to 1000 of a unit is the next unit's 1.0.
    std::size_t unit = 0;
    uint64_t scale = 1000;
    while (unit + 1 < kUnits.size() && RoundedQuotient(bytes, scale) >= 1000) {
        scale *= 1000;
        ++unit;
    }
    const auto tenths = static_cast<unsigned long long>(RoundedQuotient(bytes, scale / 10));
    char text[32];
    if (tenths >= 1000)
        std::snprintf(text, sizeof text, "%llu %s",
                      static_cast<unsigned long long>(RoundedQuotient(bytes, scale)), kUnits[unit]);
    else
        std::snprintf(text, sizeof text, "%llu.%llu %s", tenths / 10, tenths % 10, kUnits[unit]);
    return text;
}

}  // namespace pv
