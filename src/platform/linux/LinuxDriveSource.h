#pragma once

#include <memory>
#include <string>

#include "platform/IDriveSource.h"
#include "platform/linux/VolumeIdentity.h"

namespace pv::linux_platform {

// Where the drive source reads the system; tests point it at fixture files.
struct DriveSourceFiles {
    std::string mountInfo = "/proc/self/mountinfo";
    std::string sysfs = "/sys";
    std::string diskDir = "/dev/disk";
    std::string deviceRoot;  // put before device paths; empty on the real system
    std::string fstab = "/etc/fstab";
    std::string udevData = "/run/udev/data";
    AskUdisks udisks = AskUdisks::Yes;
};

std::unique_ptr<IDriveSource> CreateLinuxDriveSource(const DriveSourceFiles& files);

}  // namespace pv::linux_platform
