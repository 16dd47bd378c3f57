/*
 * Reduces fstab text to a list of distinct absolute mount points and compares it with the current
 * mounts, to tell whether a path lies at or below a point that has nothing mounted on it.
 */
#include "platform/linux/FstabTable.h"

#include <algorithm>
#include <sstream>

#include "platform/Paths.h"

namespace pv::linux_platform {
namespace {

// path is folder itself or lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    // For folder /mnt/data, /mnt/data2 shares the prefix but has '2' at index 9, not '/', and is
    // refused.
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace

FstabTable FstabTable::Parse(std::string_view text) {
    FstabTable table;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint;
        if (!(fields >> source >> mountPoint) || source.starts_with('#')) continue;
        // Decoded after the split, as an escaped space turned into a real one earlier would cut
        // the mount point in two.
        std::string folder = paths::WithoutTrailingSeparator(Unescape(mountPoint));
        if (!folder.starts_with('/') || folder == "/") continue;
        if (std::find(table.m_mountPoints.begin(), table.m_mountPoints.end(), folder) ==
            table.m_mountPoints.end())
            table.m_mountPoints.push_back(std::move(folder));
    }
    return table;
}

std::optional<std::string> FstabTable::UnmountedPointOver(
    std::string_view path, const std::vector<MountEntry>& mounted) const {
    const std::string clean = paths::WithoutTrailingSeparator(std::string(path));
    // Points are tried in fstab order, not by depth.
    for (const std::string& point : m_mountPoints) {
        if (!AtOrBelow(clean, point)) continue;
        const bool isMounted =
            std::any_of(mounted.begin(), mounted.end(), [&](const MountEntry& m) {
                return paths::WithoutTrailingSeparator(m.mountPoint) == point;
            });
        if (!isMounted) return point;
    }
    return std::nullopt;
}

}  // namespace pv::linux_platform
