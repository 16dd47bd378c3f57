/*
 * Finds the physical disk behind a block device by reading sysfs, and describes that disk. A
 * lookup by number or name resolves the sysfs link to the real device folder, goes down through
 * mapped devices to what they lie on, and from a partition steps up to its disk. The other queries
 * start from the disk path found that way and look in its folder or climb its parents, so they
 * depend on that path being the resolved one. Attributes that are missing or malformed give no
 * result or lead to the next source.
 */
#include "platform/linux/SysfsBlock.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

namespace pv::linux_platform {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without surrounding blanks.
std::optional<std::string> Attribute(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r");
    // A blank line gives an empty string, which callers can tell from a missing attribute.
    if (first == std::string::npos) return std::string();
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool ParseDevNumber(const std::string& text, unsigned& major, unsigned& minor) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    auto ma = Number<unsigned>(std::string_view(text).substr(0, colon));
    auto mi = Number<unsigned>(std::string_view(text).substr(colon + 1));
    if (!ma || !mi) return false;
    // Written only once both halves are good, so a failure leaves the caller's values alone.
    major = *ma;
    minor = *mi;
    return true;
}

// Far more layers than LVM on LUKS on a partition ever stacks.
constexpr int kMaxMappingDepth = 8;

fs::path DiskFolderOf(const fs::path& device) {
    std::error_code ec;
    // Only a partition's folder has a "partition" entry, and it lies inside its disk's folder:
    // ".../sda/sda1" gives ".../sda".
    return fs::exists(device / "partition", ec) ? device.parent_path() : device;
}

// Follows the "slaves" links down, layer by layer, to a device that has none, and returns that
// device's folder. A device without slaves is its own answer.
std::optional<fs::path> Unmapped(const fs::path& device, int depth) {
    std::vector<fs::path> slaves;
    std::error_code ec;
    for (fs::directory_iterator it(device / "slaves", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(it->path(), linkError);
        if (!linkError) slaves.push_back(target);
    }
    if (slaves.empty()) return device;
    if (depth >= kMaxMappingDepth) return std::nullopt;
    // The first slave by name gives the offset; all of them must lie on one disk.
    std::sort(slaves.begin(), slaves.end());
    std::optional<fs::path> first;
    for (const fs::path& slave : slaves) {
        const auto below = Unmapped(slave, depth + 1);
        // One layer that cannot be resolved fails the whole device. A volume on sda2 and sda3
        // gives sda2; one on sda1 and sdb1 gives nothing, as no single disk holds it.
        if (!below || (first && DiskFolderOf(*below) != DiskFolderOf(*first))) return std::nullopt;
        if (!first) first = below;
    }
    return first;
}

bool AnyComponentMatches(const fs::path& path, const std::regex& pattern) {
    // The pattern must match a whole component: "nvme[0-9]+" takes "nvme0" but not "nvme0n1".
    for (const fs::path& part : path) {
        if (std::regex_match(part.string(), pattern)) return true;
    }
    return false;
}

}  // namespace

std::optional<SysfsBlockDevice> SysfsBlock::ByNumber(unsigned major, unsigned minor) const {
    return FromFolder(m_root + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
}

std::optional<SysfsBlockDevice> SysfsBlock::ByName(const std::string& name) const {
    // Keeps the lookup inside class/block, since a name with a slash or dots could lead to another
    // folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return FromFolder(m_root + "/class/block/" + name);
}

std::optional<SysfsBlockDevice> SysfsBlock::FromFolder(const std::string& folder) const {
    std::error_code ec;
    // The entry is a link; only the resolved path has the disk and its bus as parents, which the
    // steps below and UsbIdentity rely on.
    const fs::path device = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    const auto below = Unmapped(device, 0);
    if (!below) return std::nullopt;
    SysfsBlockDevice out;
    // The name is that of the device asked for, while the disk is the one underneath: for dm-0 on
    // sda2 they are "dm-0" and "sda".
    out.name = device.filename().string();
    fs::path disk = *below;
    if (fs::exists(*below / "partition", ec)) {
        out.isPartition = true;
        auto start = Attribute(*below / "start");
        auto sector = start ? Number<uint64_t>(*start) : std::nullopt;
        // A partition whose start is unknown is refused rather than reported with a wrong offset.
        if (!sector) return std::nullopt;
        out.startSector = *sector;
        disk = below->parent_path();
    }
    out.disk.name = disk.filename().string();
    out.disk.path = disk.string();
    auto dev = Attribute(disk / "dev");
    if (!dev || !ParseDevNumber(*dev, out.disk.major, out.disk.minor)) return std::nullopt;
    return out;
}

std::optional<UsbId> SysfsBlock::UsbIdentity(const SysfsDisk& disk) const {
    const fs::path root = fs::path(m_root).lexically_normal();
    // Climbs from the disk towards the sysfs root, and the nearest folder with both attributes
    // decides. Folders in between, such as the SCSI host's, lack them and are passed over.
    for (fs::path p = fs::path(disk.path).parent_path(); p.has_relative_path() && p != root;
         p = p.parent_path()) {
        auto vendor = Attribute(p / "idVendor");
        auto product = Attribute(p / "idProduct");
        if (!vendor || !product) continue;
        auto v = Number<unsigned>(*vendor, 16);
        auto pr = Number<unsigned>(*product, 16);
        if (!v || !pr) return std::nullopt;
        return UsbId{*v, *pr};
    }
    return std::nullopt;
}

int SysfsBlock::BusType(const SysfsDisk& disk) const {
    // The order matters: USB disks also have a "host" folder in their path, and so do ATA disks,
    // so the SCSI test must come last.
    if (UsbIdentity(disk)) return 7;
    const fs::path path(disk.path);
    static const std::regex ata("ata[0-9]+");
    static const std::regex nvme("nvme[0-9]+");
    static const std::regex scsiHost("host[0-9]+");
    if (AnyComponentMatches(path, ata)) return 3;
    if (AnyComponentMatches(path, nvme)) return 17;
    if (AnyComponentMatches(path, scsiHost)) return 1;
    return 0;
}

uint32_t SysfsBlock::StableDiskId(const SysfsDisk& disk) const {
    const fs::path path(disk.path);
    // The sources are tried from the most to the least telling: wwid, the device's serial, the USB
    // bridge's serial, and finally the path. Changing the order or the text hashed would give
    // known disks new ids.
    for (const fs::path& file : {path / "wwid", path / "device/wwid"}) {
        if (auto wwid = Attribute(file); wwid && !wwid->empty()) return NonZeroHash32(*wwid);
    }
    std::string serial;
    if (auto s = Attribute(path / "device/serial"); s && !s->empty()) serial = *s;
    if (serial.empty()) {
        // A USB bridge's serial, with its identity, names the disk behind it.
        const fs::path root = fs::path(m_root).lexically_normal();
        for (fs::path p = path.parent_path(); p.has_relative_path() && p != root;
             p = p.parent_path()) {
            if (!fs::exists(p / "idVendor")) continue;
            if (auto s = Attribute(p / "serial"); s && !s->empty())
                serial = Attribute(p / "idVendor").value_or("") + ":" +
                         Attribute(p / "idProduct").value_or("") + ":" + *s;
            // Stops at the nearest USB device even if it has no serial; a hub further up would
            // name itself, not the disk.
            break;
        }
    }
    if (!serial.empty()) return NonZeroHash32(serial);
    // The last resort names the place, not the disk: the id changes when the disk turns up under
    // another path. Leaving out the root keeps its location from mattering.
    return NonZeroHash32(fs::path(disk.path).lexically_relative(m_root).string());
}

std::string SysfsBlock::ScsiGenericName(const SysfsDisk& disk) const {
    std::error_code ec;
    // With the error code passed, a missing folder gives an empty range instead of an exception,
    // and the result is an empty name.
    for (const auto& entry :
         fs::directory_iterator(fs::path(disk.path) / "device/scsi_generic", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("sg")) return name;
    }
    return {};
}

std::optional<std::string> UnmappedDeviceFolder(const std::string& deviceFolder) {
    // Takes the folder as given, without resolving links first; one without slaves comes back
    // unchanged.
    const auto below = Unmapped(deviceFolder, 0);
    return below ? std::optional(below->string()) : std::nullopt;
}

std::string UsbIdentifierText(const UsbId& id) {
    char text[32];
    // The masks hold each number to four digits, so the text has the fixed length
    // ParseUsbIdentifier expects: 0x12 and 0xAB give "USB\VID_0012&PID_00AB".
    std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X", id.vendor & 0xFFFF,
                  id.product & 0xFFFF);
    return text;
}

std::optional<UsbId> ParseUsbIdentifier(const std::string& text) {
    // USB\VID_xxxx&PID_yyyy
    if (text.size() != 21 || strncasecmp(text.c_str(), "USB\\VID_", 8) != 0 ||
        strncasecmp(text.c_str() + 12, "&PID_", 5) != 0)
        return std::nullopt;
    // The length is 8 + 4 + 5 + 4 = 21, which puts the numbers at 8 and 17. All four characters
    // must be hex digits, in either case.
    auto vendor = Number<unsigned>(std::string_view(text).substr(8, 4), 16);
    auto product = Number<unsigned>(std::string_view(text).substr(17, 4), 16);
    if (!vendor || !product) return std::nullopt;
    return UsbId{*vendor, *product};
}

uint32_t NonZeroHash32(const std::string& text) {
    // The product wraps at 32 bits by design. Bytes are taken as unsigned, so the result does not
    // depend on whether char is signed, and the same text gives the same number in each run.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

}  // namespace pv::linux_platform
