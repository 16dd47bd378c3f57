#pragma once

#include <string>

#include "platform/DriveInfo.h"

namespace pv::linux_platform {

// The type of the drive on block device major:minor, from sysfs: the disk's
// "removable" flag gives Removable, "sr" disks are CdRom, all else Fixed.
DriveType BlockDriveType(const std::string& sysfsRoot, unsigned major, unsigned minor);

}  // namespace pv::linux_platform
