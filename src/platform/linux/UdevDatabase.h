#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv::linux_platform {

// The major and minor number of a block device.
struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;
};

// What udev recorded about a block device when it appeared: the "E:KEY=VALUE"
// lines of dataDir/bMAJOR:MINOR, which every user may read, even where the
// device itself is closed to them.
class UdevDatabase {
  public:
    explicit UdevDatabase(std::string dataDir = "/run/udev/data") : m_dataDir(std::move(dataDir)) {}

    // The value of the property (ID_FS_UUID, ID_FS_LABEL_ENC); nothing when
    // udev has no record of the device or the record has no such property.
    [[nodiscard]] std::optional<std::string> Property(DeviceNumber device,
                                                      std::string_view key) const;

  private:
    std::string m_dataDir;
};

}  // namespace pv::linux_platform
