/*
 * Finds a property by scanning the device's record from the top, reading the file afresh on each
 * call.
 */
#include "platform/linux/UdevDatabase.h"

#include <fstream>

namespace pv::linux_platform {

std::optional<std::string> UdevDatabase::Property(DeviceNumber device, std::string_view key) const {
    std::ifstream record(m_dataDir + "/b" + std::to_string(device.major) + ":" +
                         std::to_string(device.minor));
    // With the "=" included, ID_FS_LABEL does not match a line of ID_FS_LABEL_ENC.
    const std::string prefix = "E:" + std::string(key) + "=";
    for (std::string line; std::getline(record, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return std::nullopt;
}

}  // namespace pv::linux_platform
