/*
 * Finds the UUID or label of a block device, and turns a UUID or a network filesystem's id into a
 * 32-bit serial. Uuid and Label each pick a Field, which holds the name of that identity in every
 * source, and hand it to Read. Read goes through the sources in order and returns at the first
 * non-empty answer, so a later source is asked only when the earlier ones gave nothing.
 * SerialFromUuid and NetworkVolumeSerial are free functions that keep no state.
 */
#include "platform/linux/VolumeIdentity.h"

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cstring>
#include <filesystem>

#include "platform/linux/UdisksBlocks.h"

namespace pv::linux_platform {
namespace {

namespace fs = std::filesystem;

// Gives 0 to 15 for a digit in either case and -1 for any other character, which the callers use
// as their test for hex.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A FUSE driver on a block device is mounted as "fuseblk" whatever it reads, so SerialFromUuid
// checks the shape of the UUID as well.
bool IsNtfsLike(std::string_view fsType) {
    return fsType == "ntfs" || fsType == "ntfs3" || fsType == "fuseblk";
}

bool AllHex(std::string_view text) {
    for (const char c : text) {
        if (HexValue(c) < 0) return false;
    }
    return true;
}

// Takes at most eight digits already known to be hex: a ninth would push the first out, and the -1
// of a bad one would set every bit.
uint32_t ParseHex8(std::string_view digits) {
    uint32_t value = 0;
    for (const char c : digits) value = (value << 4) | static_cast<uint32_t>(HexValue(c));
    return value;
}

struct Probed {
    std::string uuid;
    std::string label;
};

// Reads the superblock of device; needs read access to it.
Probed ProbeWithBlkid(const std::string& device) {
    Probed out;
    // Null when the device cannot be opened, for instance without read access; both strings then
    // stay empty.
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe) return out;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    // Zero means one clear result; nothing found, conflicting signatures and errors give other
    // values and leave out empty.
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        // The value belongs to the probe, so it is copied into out before the probe is freed.
        if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
            out.uuid = value;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            out.label = value;
    }
    blkid_free_probe(probe);
    return out;
}

std::optional<DeviceNumber> NumberOf(const std::string& device) {
    struct stat st {};
    // stat follows links, so a link to a node gives the node's number; st_rdev names a device only
    // for device nodes, hence the block test.
    if (::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
    return DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
}

}  // namespace

// How each source names one of the two identities.
struct VolumeIdentityReader::Field {
    const char* linkFolder;
    const char* udevKey;  // the escaped form, as the links are named
    const char* udisksProperty;
    std::string Probed::*probed;
};

std::optional<uint32_t> SerialFromUuid(std::string_view uuid, std::string_view fsType) {
    // With "ntfs", "0123456789ABCDEF" gives 0x89ABCDEF; with another type the loop below would
    // give 0x01234567.
    if (uuid.size() == 16 && AllHex(uuid) && IsNtfsLike(fsType)) return ParseHex8(uuid.substr(8));
    std::string digits;
    for (const char c : uuid) {
        if (c == '-') continue;
        if (HexValue(c) < 0) return std::nullopt;
        digits += c;
        // Stops at the eighth digit, so what follows is not checked; a UUID with fewer digits
        // gives no serial.
        if (digits.size() == 8) return ParseHex8(digits);
    }
    return std::nullopt;
}

std::string UnescapeUdevName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // In "My\x20Disk" the backslash at 2 starts an escape: 2 * 16 + 0 = 32, a space, and i
        // skips to its last character. An incomplete escape or one without hex digits is copied as
        // it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            HexValue(name[i + 2]) >= 0 && HexValue(name[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::optional<std::string> VolumeIdentityReader::LinkName(const std::string& folder,
                                                          const std::string& device) const {
    std::error_code error;
    // Both sides are resolved to their final path, so device may itself be a link, as /dev/mapper
    // names often are.
    const fs::path target = fs::canonical(device, error);
    if (error) return std::nullopt;
    for (fs::directory_iterator it(fs::path(m_sources.diskDir) / folder, error), end;
         !error && it != end; it.increment(error)) {
        // Kept apart from error, so that one dangling link is passed over and does not end the
        // search.
        std::error_code linkError;
        if (fs::canonical(it->path(), linkError) == target && !linkError)
            return it->path().filename().string();
    }
    return std::nullopt;
}

// m_udev is built from m_sources because the parameter has been moved from by then; this needs
// m_sources declared before m_udev.
VolumeIdentityReader::VolumeIdentityReader(VolumeIdentitySources sources)
    : m_sources(std::move(sources)), m_udev(m_sources.udevData) {}

std::string VolumeIdentityReader::Read(const Field& field, const std::string& device,
                                       std::optional<DeviceNumber> number) const {
    if (auto name = LinkName(field.linkFolder, device)) return UnescapeUdevName(*name);
    if (!number) number = NumberOf(device);
    if (number) {
        // An empty property counts as unknown, and the next source is asked.
        if (auto value = m_udev.Property(*number, field.udevKey); value && !value->empty())
            return UnescapeUdevName(*value);
    }
    if (m_sources.udisks == AskUdisks::Yes) {
        if (std::string value = UdisksBlocks().Property(device, field.udisksProperty);
            !value.empty())
            return value;
    }
    // The member pointer in field picks uuid or label from the probe's result.
    return ProbeWithBlkid(device).*field.probed;
}

std::string VolumeIdentityReader::Uuid(const std::string& device,
                                       std::optional<DeviceNumber> number) const {
    static const Field uuid{"by-uuid", "ID_FS_UUID_ENC", "IdUUID", &Probed::uuid};
    return Read(uuid, device, number);
}

std::string VolumeIdentityReader::Label(const std::string& device,
                                        std::optional<DeviceNumber> number) const {
    static const Field label{"by-label", "ID_FS_LABEL_ENC", "IdLabel", &Probed::label};
    return Read(label, device, number);
}

std::optional<uint32_t> NetworkVolumeSerial(const std::string& mountPoint,
                                            std::string_view fsType) {
    struct statfs info {};
    if (::statfs(mountPoint.c_str(), &info) != 0) return std::nullopt;
    int halves[2];
    static_assert(sizeof halves == sizeof info.f_fsid);
    // The members of f_fsid are not open to portable code, so its bytes are copied out.
    std::memcpy(halves, &info.f_fsid, sizeof halves);
    // SMB servers report the share's volume serial in the first half.
    const uint32_t serial =
        fsType == "cifs" || fsType == "smb3"
            ? static_cast<uint32_t>(halves[0])
            : static_cast<uint32_t>(halves[0]) ^ static_cast<uint32_t>(halves[1]);
    // Tests the halves and not serial, since two equal non-zero halves also give 0 when combined.
    if (halves[0] == 0 && halves[1] == 0) return std::nullopt;
    return serial;
}

}  // namespace pv::linux_platform
