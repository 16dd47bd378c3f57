#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/DriveInfo.h"

namespace pv {

inline constexpr uint64_t kKeyDriveOffset = 32256;  // a first partition at sector 63
inline constexpr int kMaxKeyDrives = 5;

// What discovery finds, per drive index; plain data the window, the trees,
// the polls and the run read.
struct DriveTable {
    std::array<int, kDriveSlots> chipFamily{};
    std::array<int, kDriveSlots> isBackupDrive{};
    std::array<uint32_t, kDriveSlots> diskSignature{};
    std::array<uint64_t, kDriveSlots> partitionOffset{};
    std::array<int, kDriveSlots> physicalDrive = MinusOnes();
    std::array<int, 10> familyDriveCount{};  // index = family 1..9
    int keyDriveCount = 0;
    std::array<int, kMaxKeyDrives> keyDrives{};
    std::string defaultDestination;

    // Per tree: 1 means the drive may appear in that tree.
    std::array<int, kDriveSlots> destFilter{};    // destination tree (1001)
    std::array<int, kDriveSlots> sourceFilter{};  // source tree (1000)

    // The destination path's drive is one of the first keyDriveCount key
    // drives; its index in keyDrives order, else -1.
    int KeyDriveOf(int driveIndex) const {
        for (int k = 0; k < keyDriveCount && k < kMaxKeyDrives; ++k)
            if (keyDrives[k] == driveIndex) return keyDrives[k];
        return -1;
    }

  private:
    static std::array<int, kDriveSlots> MinusOnes() {
        std::array<int, kDriveSlots> a{};
        a.fill(-1);
        return a;
    }
};

}  // namespace pv
