/*
 * Finds out whether a target lies on a mounted disk that a backup may use, and words the refusal
 * when it does not.
 */
#include "core/job/TargetDisk.h"

#include "platform/Paths.h"

namespace pv {

std::optional<std::string> TargetDiskProblem(const std::string& target, IDriveSource& drives,
                                             SystemDisk systemDisk) {
    if (const auto point = drives.UnmountedMountPointOver(target))
        return "is not on its disk: nothing is mounted at " + *point;
    const auto drive = paths::DriveOf(target, drives.Drives());
    if (!drive) return "is on no mounted disk";
    // SystemDisk::Allowed lifts this one check; a target below an empty mount point or on no drive
    // is refused above even with the permission.
    if (drive->index == kSystemDriveIndex && systemDisk == SystemDisk::Refused)
        return "is on the system disk (" + drive->root + "), so its own disk is not mounted";
    return std::nullopt;
}

std::string DiskNotMountedText(const std::string& target, const std::string& problem) {
    return "The backup folder " + target + " " + problem +
           ". Nothing was copied; mount the backup disk and try again.";
}

}  // namespace pv
