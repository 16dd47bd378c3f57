/*
 * Learns how a disk keeps times by setting times on a scratch folder and reading them back through
 * KeptOf. ProbeBackupDisk asks for the disk's traits first, as they choose the fallbacks for step
 * and range. Each probe overwrites the folder's time and none puts it back.
 */
#include "core/engine/TimeGranularityProbe.h"

#include <array>

namespace pv {
namespace {

// Before 1980 (1975 and 1960) and after 2107 (2200 and 2300).
constexpr std::array<FileTime, 2> kEarlyProbes{FileTime{170'000'000, 0}, FileTime{-300'000'000, 0}};
constexpr std::array<FileTime, 2> kLateProbes{FileTime{7'258'118'400, 0},
                                              FileTime{10'413'792'000, 0}};

std::optional<FileTime> KeptOf(IFileSystem& files, const std::string& folder, FileTime written) {
    if (!files.SetLastWriteTime(folder, written)) return std::nullopt;
    const auto kept = files.Lookup(folder);
    if (!kept || kept->kind != EntryKind::Folder) return std::nullopt;
    return kept->mtime;
}

// One end of the range: nothing when the disk holds the probe times (or
// cannot be asked), else the time it clamps to or FAT's end.
std::optional<FileTime> EndOf(IFileSystem& files, const std::string& folder,
                              const std::array<FileTime, 2>& probes, FileTime dosEnd) {
    const auto first = KeptOf(files, folder, probes[0]);
    // A shift under 2 s is mere rounding: 169'999'999 read back for 170'000'000 still counts as
    // held.
    if (!first ||
        NanosecondsApart(*first, probes[0]) < static_cast<uint64_t>(TimeGranularity::kCoarsestNs))
        return std::nullopt;
    const auto second = KeptOf(files, folder, probes[1]);
    // Clamping gives 2200 and 2300 the same end, while wrapping gives two different times. A
    // second probe that fails is treated like wrapping.
    if (second && *second == *first) return first;
    return dosEnd;
}

}  // namespace

std::optional<TimeGranularity> ProbeTimeGranularity(IFileSystem& files, const std::string& folder) {
    const FileTime written = TimeGranularity::kProbeTime;
    const auto kept = KeptOf(files, folder, written);
    if (!kept) return std::nullopt;
    return TimeGranularity::FromProbe(written, *kept);
}

BackupDisk ProbeBackupDisk(IFileSystem& files, const std::string& folder) {
    constexpr int64_t kFatStepNs = 2'000'000'000;
    BackupDisk disk;
    disk.traits = files.ProbeDisk(folder);
    const bool dosLike = !disk.traits.holdsLinks && !disk.traits.keepsModes;
    // Both a failed probe and a kept time that fits no step end in this fallback.
    disk.times = ProbeTimeGranularity(files, folder)
                     .value_or(dosLike ? TimeGranularity(kFatStepNs) : TimeGranularity());
    // The range must be set after the step, because assigning times replaces the whole object, its
    // range included.
    disk.times.SetRange(ProbeTimeRange(files, folder, dosLike));
    return disk;
}

TimeRange ProbeTimeRange(IFileSystem& files, const std::string& folder, bool dosLike) {
    TimeRange range;
    range.earliest = EndOf(files, folder, kEarlyProbes, *kDosDateRange.earliest);
    range.latest = EndOf(files, folder, kLateProbes, *kDosDateRange.latest);
    // An end found by probing is kept; the FAT range steps in only when the probes found no limit.
    if (!range.Limited() && dosLike) range = kDosDateRange;
    return range;
}

}  // namespace pv
