#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/DriveInfo.h"

namespace pv {

// The drives of the machine: mounted filesystems on Linux, declared folders
// on the simulated machine.
class IDriveSource {
  public:
    virtual ~IDriveSource() = default;

    // Present drives in ascending index order. Indexes stay stable while a
    // drive stays mounted.
    virtual DriveList Drives() = 0;

    // Bit n set: drive index n is present.
    uint32_t LogicalDrives() {
        uint32_t mask = 0;
        for (const DriveInfo& d : Drives()) mask |= 1u << d.index;
        return mask;
    }

    // The 32-bit volume serial of the drive, or nothing when it cannot be read.
    virtual std::optional<uint32_t> VolumeSerial(int index) = 0;

    // The folder at or above path that the system's table of filesystems
    // names as a mount point while nothing is mounted there: what lies below
    // it now is the bare folder on the disk beneath, not the drive the path
    // was chosen on. Nothing when there is no such folder.
    virtual std::optional<std::string> UnmountedMountPointOver(const std::string& path) {
        (void)path;
        return std::nullopt;
    }
};

}  // namespace pv
