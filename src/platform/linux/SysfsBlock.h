#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pv::linux_platform {

// A disk as sysfs shows it.
struct SysfsDisk {
    std::string name;  // "sdb"
    std::string path;  // its folder, links resolved
    unsigned major = 0;
    unsigned minor = 0;
};

// A block device (a partition or a whole disk) and the disk it lies on. A
// device-mapper volume (LUKS, LVM) stands for the partition or disk it is
// mapped onto: its own name, the offset and disk of the device below.
struct SysfsBlockDevice {
    std::string name;  // "sdb1", "dm-0"
    bool isPartition = false;
    uint64_t startSector = 0;  // of a partition, in 512-byte sectors
    SysfsDisk disk;
};

struct UsbId {
    unsigned vendor = 0;
    unsigned product = 0;
};

// Reads disks, partitions and their USB bridges under a sysfs root ("/sys",
// or a fixture tree in tests).
class SysfsBlock {
  public:
    explicit SysfsBlock(std::string root = "/sys") : m_root(std::move(root)) {}

    // By device number (dev/block/MAJ:MIN) or by name (class/block/NAME).
    std::optional<SysfsBlockDevice> ByNumber(unsigned major, unsigned minor) const;
    std::optional<SysfsBlockDevice> ByName(const std::string& name) const;

    // The USB device that holds the disk: the nearest folder above it with
    // idVendor and idProduct.
    std::optional<UsbId> UsbIdentity(const SysfsDisk& disk) const;

    // ATA 3, USB 7, NVMe 17, SCSI 1, else 0, from the disk's place in the
    // device tree.
    int BusType(const SysfsDisk& disk) const;

    // A non-zero id that stays the same for the disk: from its WWN, else
    // its serial number, else its sysfs path.
    uint32_t StableDiskId(const SysfsDisk& disk) const;

    // The SCSI generic node's name ("sg1") of the disk, or "".
    std::string ScsiGenericName(const SysfsDisk& disk) const;

  private:
    std::optional<SysfsBlockDevice> FromFolder(const std::string& folder) const;
    std::string m_root;
};

// The sysfs folder of the partition or disk under a device-mapper volume,
// followed down its slaves/ through every layer (LVM on LUKS); the folder
// itself for any other device. Nothing when the volume lies on more than one
// disk, which is no partition of any one of them.
std::optional<std::string> UnmappedDeviceFolder(const std::string& deviceFolder);

// "USB\VID_067B&PID_2507", upper-case hex.
std::string UsbIdentifierText(const UsbId& id);
// Reads that form back, ignoring case; nothing for another form.
std::optional<UsbId> ParseUsbIdentifier(const std::string& text);

// FNV-1a of text, never 0.
uint32_t NonZeroHash32(const std::string& text);

}  // namespace pv::linux_platform
