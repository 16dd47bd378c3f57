#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/DriveInfo.h"

namespace pv::linux_platform {

// Drive indexes for the mounts other than '/': each gets the lowest free
// index from 3 up and keeps it while it stays mounted. Index 26 stays free.
class DriveSlots {
  public:
    static constexpr int kFirstIndex = kSystemDriveIndex + 1;
    static constexpr int kLastIndex = kDriveSlots - 2;

    // The index of each key, in the order given; -1 when all are taken.
    // Keys not given any more free their index.
    std::vector<int> Assign(const std::vector<std::string>& keys);

  private:
    std::array<std::string, kDriveSlots> m_keys;  // "" = free
};

}  // namespace pv::linux_platform
