#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace pv {

// A last-write time as filesystems keep it: whole seconds since the epoch
// (negative before 1970) and the nanoseconds within that second. The two are
// kept apart because a count of nanoseconds in 64 bits ends in April 2262,
// while ext4, XFS and btrfs keep times far beyond that.
struct FileTime {
    static constexpr int64_t kNsPerSecond = 1'000'000'000;

    int64_t seconds = 0;
    int32_t nanoseconds = 0;  // 0 .. 999 999 999

    friend constexpr auto operator<=>(const FileTime&, const FileTime&) = default;

    // The time that many nanoseconds from the epoch (the whole range of
    // int64_t, before 1970 too).
    [[nodiscard]] static constexpr FileTime FromNanoseconds(int64_t ns) {
        int64_t seconds = ns / kNsPerSecond;
        int64_t rest = ns % kNsPerSecond;
        if (rest < 0) {
            seconds -= 1;
            rest += kNsPerSecond;
        }
        return FileTime{seconds, static_cast<int32_t>(rest)};
    }
};

// How far apart two times are, in nanoseconds; times further apart than
// 2^64 - 1 ns (585 years) give that largest value.
[[nodiscard]] constexpr uint64_t NanosecondsApart(FileTime a, FileTime b) {
    if (a < b) {
        const FileTime earlier = a;
        a = b;
        b = earlier;
    }
    // a is the later time: the difference of the seconds fits unsigned.
    uint64_t seconds = static_cast<uint64_t>(a.seconds) - static_cast<uint64_t>(b.seconds);
    int64_t nanoseconds = int64_t{a.nanoseconds} - b.nanoseconds;
    if (nanoseconds < 0) {
        seconds -= 1;
        nanoseconds += FileTime::kNsPerSecond;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    constexpr uint64_t kPerSecond = FileTime::kNsPerSecond;
    if (seconds > (kMax - static_cast<uint64_t>(nanoseconds)) / kPerSecond) return kMax;
    return seconds * kPerSecond + static_cast<uint64_t>(nanoseconds);
}

}  // namespace pv
