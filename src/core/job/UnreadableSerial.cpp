/*
 * Looks up the drive that holds the target and builds a warning when its volume serial cannot be
 * read.
 */
#include "core/job/UnreadableSerial.h"

#include "platform/Paths.h"

namespace pv {

std::optional<std::string> UnreadableSerialNotice(IDriveSource& drives, const std::string& target) {
    const auto drive = paths::DriveOf(target, drives.Drives());
    // A target on no drive gives no notice either, since there is no disk to name.
    if (!drive || drives.VolumeSerial(drive->index)) return std::nullopt;
    // With the label Backup the text names "Backup" (root); without a label, the bare root.
    const std::string disk =
        drive->label.empty() ? drive->root : "\"" + drive->label + "\" (" + drive->root + ")";
    return "The volume serial number of the disk " + disk +
           " cannot be read, so later backups cannot make sure that they go to this same disk. "
           "The job is saved and the next backup runs; every one after it will stop at "
           "\"Different Volume\" until the job is saved again.";
}

}  // namespace pv
