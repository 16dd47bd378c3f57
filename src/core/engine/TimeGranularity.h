#pragma once

#include <cstdint>
#include <optional>

#include "platform/DiskTraits.h"
#include "platform/FileTime.h"

namespace pv {

// How finely a disk keeps last-write times. FAT keeps even seconds, exFAT
// 10 ms, ext4 with small inodes whole seconds; a copy's time on such a disk is
// cut to that step, so two times that agree to the step are one time.
class TimeGranularity {
  public:
    static constexpr int64_t kExactNs = 1;
    // No disk in use is coarser than FAT; a wider tolerance would hide edits.
    static constexpr int64_t kCoarsestNs = 2'000'000'000;

    // Exact: times must be equal to the nanosecond.
    TimeGranularity() = default;
    // Clamped to 1 ns .. 2 s.
    explicit TimeGranularity(int64_t stepNs);

    // The step a disk kept when asked to store `written` and it gave back
    // `kept`; nothing when the two do not fit any step (the time was not
    // stored at all, or the disk moved it by more than 2 s).
    [[nodiscard]] static std::optional<TimeGranularity> FromProbe(FileTime written, FileTime kept);

    // A time with a digit in every decimal place below the second and an odd
    // second, so that cutting or rounding it to any step leaves a trace of
    // that step alone.
    static constexpr FileTime kProbeTime{1'700'000'001, 123'456'789};

    [[nodiscard]] int64_t StepNs() const { return m_stepNs; }

    // The times the disk can hold. A time outside them is stored as the
    // nearest end, so a source's time and its backup's are compared as the
    // disk holds them: a file of 1970 and its backup of 1980 are one time,
    // and neither is copied over the other for it.
    void SetRange(const TimeRange& range) { m_range = range; }
    [[nodiscard]] const TimeRange& Range() const { return m_range; }

    // True when the two times, as the disk holds them, differ by less than
    // one step.
    [[nodiscard]] bool SameTime(FileTime a, FileTime b) const;

    // -1 when a is earlier than b, 0 when they are the same time, 1 when later.
    [[nodiscard]] int Compare(FileTime a, FileTime b) const;

  private:
    int64_t m_stepNs = kExactNs;
    TimeRange m_range;
};

}  // namespace pv
