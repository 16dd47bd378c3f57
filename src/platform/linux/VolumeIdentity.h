#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pv::linux_platform {

// The 32-bit serial compared by the marker file, from a filesystem UUID as
// udev and libblkid write it: FAT and exFAT "1A2B-3C4D" give 0x1A2B3C4D, an
// NTFS serial of 16 hex digits gives its low 32 bits, any other UUID its first
// eight hex digits.
std::optional<uint32_t> SerialFromUuid(std::string_view uuid, std::string_view fsType);

// A name in /dev/disk/by-label with udev's "\x20" escapes decoded.
std::string UnescapeUdevName(std::string_view name);

// Reads UUIDs and labels of block devices: from the links udev keeps in
// diskDir ("by-uuid", "by-label"), else by probing the device with libblkid.
class VolumeIdentityReader {
  public:
    explicit VolumeIdentityReader(std::string diskDir = "/dev/disk")
        : m_diskDir(std::move(diskDir)) {}

    // Empty when unknown.
    std::string Uuid(const std::string& device) const;
    std::string Label(const std::string& device) const;

  private:
    // The name of the link in diskDir/folder that leads to device.
    std::optional<std::string> LinkName(const std::string& folder, const std::string& device) const;

    std::string m_diskDir;
};

// A serial for a network filesystem mounted at mountPoint, from the
// filesystem id the server reports; nothing when it reports none.
std::optional<uint32_t> NetworkVolumeSerial(const std::string& mountPoint, std::string_view fsType);

}  // namespace pv::linux_platform
