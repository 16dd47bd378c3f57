#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pv::linux_platform {

// One line of /proc/self/mountinfo, with its octal escapes decoded.
struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;  // the folder of the filesystem that is mounted
    std::string mountPoint;
    std::string options;  // per-mount options ("rw,relatime")
    std::string fsType;
    std::string source;  // "/dev/sdb1", "server:/export", "tmpfs"
    std::string superOptions;
};

// A field of a mount table (mountinfo, fstab) with its octal escapes decoded.
std::string Unescape(std::string_view field);

// The lines of a mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

enum class DriveKind { Root, Block, Network };

struct DriveMount {
    MountEntry entry;
    DriveKind kind;
};

// The mounts that are drives: '/', filesystems on block devices and network
// filesystems, without pseudo filesystems, read-only squashfs images, mounts
// hidden under a later one and second mounts of a filesystem already listed.
// '/' comes first, the others in mount order.
std::vector<DriveMount> SelectDriveMounts(const std::vector<MountEntry>& mounts);

bool IsNetworkFilesystem(std::string_view fsType);

}  // namespace pv::linux_platform
