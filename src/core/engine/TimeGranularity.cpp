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

// Whether the time is a whole multiple of the step; steps of a second or
// more are whole seconds, finer ones divide a second.
bool MultipleOf(FileTime time, int64_t stepNs) {
    if (stepNs < FileTime::kNsPerSecond) return time.nanoseconds % stepNs == 0;
    return time.nanoseconds == 0 && time.seconds % (stepNs / FileTime::kNsPerSecond) == 0;
}

}  // namespace

TimeGranularity::TimeGranularity(int64_t stepNs)
    : m_stepNs(std::clamp(stepNs, kExactNs, kCoarsestNs)) {}

std::optional<TimeGranularity> TimeGranularity::FromProbe(FileTime written, FileTime kept) {
    // The coarsest step the kept time is a whole multiple of, provided the
    // disk moved the time by less than that step; with a probe time that has
    // a digit in every place, a finer disk never lands on a coarser multiple.
    for (const int64_t step : kSteps)
        if (MultipleOf(kept, step) && NanosecondsApart(written, kept) < static_cast<uint64_t>(step))
            return TimeGranularity(step);
    return std::nullopt;
}

bool TimeGranularity::SameTime(FileTime a, FileTime b) const {
    return NanosecondsApart(m_range.Clamp(a), m_range.Clamp(b)) < static_cast<uint64_t>(m_stepNs);
}

int TimeGranularity::Compare(FileTime a, FileTime b) const {
    if (SameTime(a, b)) return 0;
    return a < b ? -1 : 1;
}

}  // namespace pv
