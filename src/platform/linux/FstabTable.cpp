#include "platform/linux/FstabTable.h"

#include <algorithm>
#include <sstream>

namespace pv::linux_platform {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Blanks, tabs and backslashes in a field are written as "\040", "\011", "\134".
std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// path is folder itself or lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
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
        std::string folder = WithoutTrailingSlash(Unescape(mountPoint));
        if (!folder.starts_with('/') || folder == "/") continue;
        if (std::find(table.m_mountPoints.begin(), table.m_mountPoints.end(), folder) ==
            table.m_mountPoints.end())
            table.m_mountPoints.push_back(std::move(folder));
    }
    return table;
}

std::optional<std::string> FstabTable::UnmountedPointOver(
    std::string_view path, const std::vector<MountEntry>& mounted) const {
    const std::string clean = WithoutTrailingSlash(std::string(path));
    for (const std::string& point : m_mountPoints) {
        if (!AtOrBelow(clean, point)) continue;
        const bool isMounted = std::any_of(
            mounted.begin(), mounted.end(),
            [&](const MountEntry& m) { return WithoutTrailingSlash(m.mountPoint) == point; });
        if (!isMounted) return point;
    }
    return std::nullopt;
}

}  // namespace pv::linux_platform
