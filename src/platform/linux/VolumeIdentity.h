#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/UdevDatabase.h"

namespace pv::linux_platform {

// The 32-bit serial compared by the marker file, from a filesystem UUID as
// udev and libblkid write it: FAT and exFAT "1A2B-3C4D" give 0x1A2B3C4D, an
// NTFS serial of 16 hex digits gives its low 32 bits, any other UUID its first
// eight hex digits.
std::optional<uint32_t> SerialFromUuid(std::string_view uuid, std::string_view fsType);

// A name in /dev/disk/by-label with udev's "\x20" escapes decoded.
std::string UnescapeUdevName(std::string_view name);

enum class AskUdisks { Yes, No };

// Where the identity of a volume is looked for, in this order.
struct VolumeIdentitySources {
    // 1. The links udev keeps ("by-uuid", "by-label" below diskDir) and its
    //    record of the device (udevData/bMAJOR:MINOR), both open to every user.
    std::string diskDir = "/dev/disk";
    std::string udevData = "/run/udev/data";
    // 2. udisks2 over the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the
    //    usual one), which reads every disk with the rights of the system.
    AskUdisks udisks = AskUdisks::Yes;
    // 3. The filesystem's own superblock, read with libblkid; this needs read
    //    access to the device, which an ordinary user seldom has.
};

// Reads UUIDs and labels of block devices from the first source that knows
// them: udev may be absent (containers) or not yet have made its links for a
// new disk, udisks2 may not run, and the device may be closed to the user.
class VolumeIdentityReader {
  public:
    explicit VolumeIdentityReader(VolumeIdentitySources sources = {});

    // device: the node ("/dev/sdb1", "/dev/mapper/backup"); number: its
    // device number, read from the node when not given. Empty when unknown.
    std::string Uuid(const std::string& device,
                     std::optional<DeviceNumber> number = std::nullopt) const;
    std::string Label(const std::string& device,
                      std::optional<DeviceNumber> number = std::nullopt) const;

  private:
    struct Field;
    std::string Read(const Field& field, const std::string& device,
                     std::optional<DeviceNumber> number) const;
    // The name of the link in diskDir/folder that leads to device.
    std::optional<std::string> LinkName(const std::string& folder, const std::string& device) const;

    VolumeIdentitySources m_sources;
    UdevDatabase m_udev;
};

// A serial for a network filesystem mounted at mountPoint, from the
// filesystem id the server reports; nothing when it reports none.
std::optional<uint32_t> NetworkVolumeSerial(const std::string& mountPoint, std::string_view fsType);

}  // namespace pv::linux_platform
