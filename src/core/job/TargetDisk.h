#pragma once

#include <optional>
#include <string>

#include "platform/IDriveSource.h"

namespace pv {

// Whether a job may back up onto the system disk: only when its user asked
// for exactly that (`pressvault-cli job write --allow-system-disk`).
enum class SystemDisk { Refused, Allowed };

// The caption of a run refused because its backup disk is not there.
inline constexpr const char* kDiskNotMountedCaption = "Disk Not Mounted";

// Why a backup into target would not land on a disk of its own, as the end
// of a sentence about the target ("is on no mounted disk"); nothing when it
// would. A target below a mount point with nothing mounted, on no drive, or
// on the system drive (the filesystem of "/"; the simulated machine's
// drive C) is one whose disk is not mounted: its path falls through to the
// disk beneath. The machine's drives count as mounted disks.
[[nodiscard]] std::optional<std::string> TargetDiskProblem(const std::string& target,
                                                           IDriveSource& drives,
                                                           SystemDisk systemDisk);

// The run's message when TargetDiskProblem found one.
[[nodiscard]] std::string DiskNotMountedText(const std::string& target, const std::string& problem);

}  // namespace pv
