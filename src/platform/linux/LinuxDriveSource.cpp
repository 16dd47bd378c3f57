/*
 * Lists the mounted drives and answers questions about them from the mount table, sysfs and the
 * volume identity sources. Drives and VolumeSerial go through Refresh, which reads the mounts
 * anew, assigns indexes and keeps the details of drives that did not change; the result is held in
 * m_mounts under m_mutex. A serial is looked up on a copy of the entry after the lock is released.
 * UnmountedMountPointOver compares the fstab with the mounts and uses none of that state.
 */
#include "platform/linux/LinuxDriveSource.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/linux/DriveSlots.h"
#include "platform/linux/FstabTable.h"
#include "platform/linux/LinuxParts.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/SysfsDiskType.h"
#include "platform/linux/VolumeIdentity.h"

namespace pv::linux_platform {
namespace {

// Reads to the end of the stream, since files under /proc report no useful size. A file that
// cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What stays the same while a drive stays mounted.
std::string MountKey(const MountEntry& m) {
    // The zeros keep the fields apart: without them "/mnt/a" with 18:1 and "/mnt/a1" with 8:1
    // would both begin "/mnt/a18:1".
    return m.mountPoint + '\0' + std::to_string(m.major) + ':' + std::to_string(m.minor) + '\0' +
           m.source;
}

std::string RootOf(const std::string& mountPoint) {
    return mountPoint.ends_with('/') ? mountPoint : mountPoint + '/';
}

class LinuxDriveSource final : public IDriveSource {
  public:
    explicit LinuxDriveSource(DriveSourceFiles files)
        : m_files(std::move(files)),
          m_volumes(VolumeIdentitySources{m_files.diskDir, m_files.udevData, m_files.udisks}) {}

    DriveList Drives() override {
        std::lock_guard lock(m_mutex);
        return Refresh();
    }

    std::optional<uint32_t> VolumeSerial(int index) override {
        std::optional<Known> known;
        {
            std::lock_guard lock(m_mutex);
            // Brings m_mounts up to date first, so that index means the drive mounted now.
            Refresh();
            if (const auto found = m_mounts.find(index); found != m_mounts.end())
                known = found->second;
        }
        // Read outside the lock: a network server that does not answer must
        // not hold up the callers that only want the drive list.
        if (!known) return std::nullopt;
        if (known->kind == DriveKind::Network)
            return NetworkVolumeSerial(known->info.root, known->info.fsType);
        // Empty when the mount's source does not begin with "/dev/"; there is then no device to
        // ask.
        if (known->info.blockDevice.empty()) return std::nullopt;
        // Read afresh each time: another disk may sit under the same name now.
        return SerialFromUuid(m_volumes.Uuid(DevicePath(known->info), known->device),
                              known->info.fsType);
    }

    // Both tables are read afresh: a disk may have come or gone since.
    std::optional<std::string> UnmountedMountPointOver(const std::string& path) override {
        const FstabTable fstab = FstabTable::Parse(ReadWholeFile(m_files.fstab));
        return fstab.UnmountedPointOver(path, ParseMountInfo(ReadWholeFile(m_files.mountInfo)));
    }

  private:
    struct Known {
        std::string key;
        DriveKind kind;
        DriveInfo info;
        DeviceNumber device;  // of the block device the filesystem is on
    };

    DriveList Refresh() {
        const auto mounts = SelectDriveMounts(ParseMountInfo(ReadWholeFile(m_files.mountInfo)));
        std::vector<std::string> keys;
        // The root gets a key too, although its index is fixed below, so that indexes[k] belongs
        // to mounts[k].
        for (const DriveMount& m : mounts)
            keys.push_back(m.kind == DriveKind::Root ? "" : MountKey(m.entry));
        const std::vector<int> indexes = m_slots.Assign(keys);

        std::map<int, Known> current;
        for (std::size_t k = 0; k < mounts.size(); ++k) {
            const int index = mounts[k].kind == DriveKind::Root ? kSystemDriveIndex : indexes[k];
            // A mount with a negative index is left out, and of two with the same index the first
            // stays.
            if (index < 0 || current.count(index)) continue;
            const std::string key = MountKey(mounts[k].entry);
            const auto old = m_mounts.find(index);
            // The key must match as well as the index, because another drive may have taken the
            // slot. A match spares the stat and the label lookup in Describe.
            if (old != m_mounts.end() && old->second.key == key) {
                current.emplace(index, old->second);
            } else {
                current.emplace(index, Describe(mounts[k], index, key));
            }
        }
        m_mounts = std::move(current);
        DriveList drives;
        for (const auto& [index, known] : m_mounts) drives.push_back(known.info);
        return drives;
    }

    Known Describe(const DriveMount& mount, int index, const std::string& key) const {
        const MountEntry& m = mount.entry;
        Known known{key, mount.kind, {}, {m.major, m.minor}};
        DriveInfo& info = known.info;
        info.index = index;
        info.root = RootOf(m.mountPoint);
        info.fsType = m.fsType;
        if (mount.kind == DriveKind::Network) {
            info.type = DriveType::Network;
            return known;
        }
        if (m.source.starts_with("/dev/")) {
            info.blockDevice = m.source;
            // FUSE filesystems on a disk (ntfs-3g) carry no device number of their own.
            struct stat st {};
            // st_rdev is the number of the device the node stands for. With 0:52 in the mount
            // table and 8:17 on the node, device becomes 8:17; if stat fails, the table's numbers
            // stay.
            if (::stat(DevicePath(info).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
                known.device = {::major(st.st_rdev), ::minor(st.st_rdev)};
            info.label = m_volumes.Label(DevicePath(info), known.device);
        }
        info.type = BlockDriveType(m_files.sysfs, known.device.major, known.device.minor);
        return known;
    }

    // blockDevice is kept without deviceRoot, which is added here when the device is looked up.
    std::string DevicePath(const DriveInfo& info) const {
        return m_files.deviceRoot + info.blockDevice;
    }

    // Declared before m_volumes, whose initializer reads it.
    const DriveSourceFiles m_files;
    const VolumeIdentityReader m_volumes;
    std::mutex m_mutex;
    DriveSlots m_slots;
    std::map<int, Known> m_mounts;
};

}  // namespace

std::unique_ptr<IDriveSource> CreateLinuxDriveSource(const DriveSourceFiles& files) {
    return std::make_unique<LinuxDriveSource>(files);
}

std::unique_ptr<IDriveSource> CreateLinuxDriveSource() {
    return CreateLinuxDriveSource(DriveSourceFiles{});
}

}  // namespace pv::linux_platform
