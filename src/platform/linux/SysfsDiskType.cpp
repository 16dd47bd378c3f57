#include "platform/linux/SysfsDiskType.h"

#include <filesystem>
#include <fstream>

#include "platform/linux/SysfsBlock.h"

namespace pv::linux_platform {

namespace fs = std::filesystem;

DriveType BlockDriveType(const std::string& sysfsRoot, unsigned major, unsigned minor) {
    std::error_code error;
    const fs::path link =
        fs::path(sysfsRoot) / "dev/block" / (std::to_string(major) + ":" + std::to_string(minor));
    fs::path device = fs::canonical(link, error);
    if (error) return DriveType::Fixed;
    // A LUKS or LVM volume is of the kind of the disk it is mapped onto.
    if (const auto below = UnmappedDeviceFolder(device.string())) device = *below;
    // A partition's folder lies inside the folder of its disk.
    if (fs::exists(device / "partition", error)) device = device.parent_path();
    if (device.filename().string().starts_with("sr")) return DriveType::CdRom;
    std::ifstream removable(device / "removable");
    char flag = '0';
    if (removable >> flag && flag == '1') return DriveType::Removable;
    return DriveType::Fixed;
}

}  // namespace pv::linux_platform
