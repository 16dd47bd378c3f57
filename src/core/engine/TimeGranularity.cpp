#include "core/engine/TimeGranularity.h"

#include <algorithm>
#include <array>

namespace pv {
namespace {

// The steps disks keep, coarsest first.
constexpr std::array<int64_t, 11> kSteps = {
    2'000'000'000, 1'000'000'000, 100'000'000, 10'000'000, 1'000'000, 100'000,
    10'000,        1'000,         100,         10,         1,
};

// In unsigned arithmetic, so that two times far apart never overflow.
uint64_t Distance(int64_t a, int64_t b) {
    return a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                 : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
}

}  // namespace

TimeGranularity::TimeGranularity(int64_t stepNs)
    : m_stepNs(std::clamp(stepNs, kExactNs, kCoarsestNs)) {}

std::optional<TimeGranularity> TimeGranularity::FromProbe(int64_t written, int64_t kept) {
    // The coarsest step the kept time is a whole multiple of, provided the
    // disk moved the time by less than that step; with a probe time that has
    // a digit in every place, a finer disk never lands on a coarser multiple.
    for (const int64_t step : kSteps)
        if (kept % step == 0 && Distance(written, kept) < static_cast<uint64_t>(step))
            return TimeGranularity(step);
    return std::nullopt;
}

bool TimeGranularity::SameTime(int64_t a, int64_t b) const {
    return Distance(a, b) < static_cast<uint64_t>(m_stepNs);
}

int TimeGranularity::Compare(int64_t a, int64_t b) const {
    if (SameTime(a, b)) return 0;
    return a < b ? -1 : 1;
}

}  // namespace pv
