#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/MountTable.h"

namespace pv::linux_platform {

// The folders /etc/fstab names as mount points. A filesystem named there but
// not mounted now (a disk unplugged, a "noauto" entry) leaves its mount point
// behind as a bare folder of the filesystem below it.
class FstabTable {
  public:
    // The lines of an fstab text, with their octal escapes ("\040") decoded.
    // Comments, swap and other entries that mount nothing at a folder, and
    // "/" (always mounted) are left out.
    [[nodiscard]] static FstabTable Parse(std::string_view text);

    const std::vector<std::string>& MountPoints() const { return m_mountPoints; }

    // The first of the mount points that is path itself or a folder above it
    // and that none of mounted has as its mount point; nothing when all such
    // mount points are mounted.
    [[nodiscard]] std::optional<std::string> UnmountedPointOver(
        std::string_view path, const std::vector<MountEntry>& mounted) const;

  private:
    std::vector<std::string> m_mountPoints;
};

}  // namespace pv::linux_platform
