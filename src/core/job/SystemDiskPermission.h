#pragma once

#include <string>

#include "core/job/TargetDisk.h"

namespace pv {

// "AllowSystemDisk.txt" in the install folder: the one target that the user
// allowed to be on the system disk (`pressvault-cli job write
// --allow-system-disk`), as its path on one line. Any other job, and every
// job saved without that option, is refused there.
inline constexpr const char* kSystemDiskFileName = "AllowSystemDisk.txt";

std::string SystemDiskFilePath(const std::string& installFolder);

// Records or withdraws the permission; false when the file could not be
// written or removed.
[[nodiscard]] bool AllowSystemDiskFor(const std::string& installFolder, const std::string& target);
[[nodiscard]] bool WithdrawSystemDisk(const std::string& installFolder);

// Whether the install folder allows exactly this target on the system disk.
[[nodiscard]] SystemDisk SystemDiskFor(const std::string& installFolder, const std::string& target);

}  // namespace pv
