#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pv {

// Drive indexes 0..26: index n stands for drive letter 'A' + n. Index 26
// matches no drive and only completes the per-drive tables.
inline constexpr int kDriveSlots = 27;
inline constexpr int kSystemDriveIndex = 2;

// The values match the other desktop's drive types, which the tables compare.
enum class DriveType : int {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Network = 4,
    CdRom = 5,
};

struct DriveInfo {
    int index = -1;
    std::string root;  // always ends in '/'
    DriveType type = DriveType::Unknown;
    std::string label;
    std::string fsType;
    std::string blockDevice;  // "/dev/sdb1"; empty for network and simulated drives
};

using DriveList = std::vector<DriveInfo>;

inline char DriveLetter(int index) { return static_cast<char>('A' + index); }

}  // namespace pv
