#pragma once

#include <optional>
#include <string>

#include "core/engine/TimeGranularity.h"
#include "platform/IFileSystem.h"

namespace pv {

// How finely the disk of folder keeps last-write times: a time with a fine
// fraction is set on the folder and read back. The folder's time is changed,
// so it must be one the run has just created and removes again. Nothing when
// the time cannot be set or read back.
[[nodiscard]] std::optional<TimeGranularity> ProbeTimeGranularity(IFileSystem& files,
                                                                  const std::string& folder);

// The times FAT and exFAT can hold (their dates count years from 1980 in 7
// bits), a day inside their ends so that a disk keeping local time holds
// them in every time zone.
inline constexpr TimeRange kDosDateRange{FileTime{315'619'200, 0},     // 1980-01-02
                                         FileTime{4'354'732'798, 0}};  // 2107-12-30 23:59:58

// The times the disk of folder can hold, asked on the folder (changing its
// time as above): a time before 1980 and one after 2107, each asked twice.
// A disk that holds them has no limit there; one that gives the same other
// time back twice clamps to that time (ext4 with small inodes ends in 2038);
// one that gives two other times back wraps round, as the dates of FAT do,
// and holds what FAT holds. A disk that shows the time it was given but
// holds no links and keeps no modes (exFAT through FUSE, which wraps only on
// the disk) is taken to keep the dates of FAT too: dosLike says so.
[[nodiscard]] TimeRange ProbeTimeRange(IFileSystem& files, const std::string& folder, bool dosLike);

// What a run learns of its backup disk on the probe folder: what it holds
// (asked of the copy layer) and how it keeps times, the step and the range.
// A disk of the FAT family (no links, no modes) whose step cannot be found
// keeps the 2 s of FAT.
struct BackupDisk {
    DiskTraits traits;
    TimeGranularity times;
};
[[nodiscard]] BackupDisk ProbeBackupDisk(IFileSystem& files, const std::string& folder);

}  // namespace pv
