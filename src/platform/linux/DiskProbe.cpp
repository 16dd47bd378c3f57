/*
 * Tries out what the disk under an open folder can do and works out what its filesystem is called.
 * The questions are asked relative to the folder's descriptor and share no state, so their order
 * does not matter. For the type, the descriptor's mount id leads to an entry of mountinfo, the
 * entry's source to udev or blkid, and the kernel's own type name is the last resort.
 */
#include "platform/linux/DiskProbe.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/linux/FileCopier.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/TemporaryFile.h"
#include "platform/linux/UdevDatabase.h"

namespace pv::linux_platform {
namespace {

using copy::Fd;

// The names the questions use; a name already there is a question left
// unasked (the default answer stands).
constexpr const char* kLinkName = "pressvault-link";
constexpr const char* kModeName = "pressvault-mode";
constexpr const char* kCaseName = "Pressvault-Case";
constexpr const char* kCaseOtherSpelling = "pRESSVAULT-cASE";
constexpr const char* kRenamedFrom = "pressvault-time";
constexpr const char* kRenamedTo = "pressvault-renamed";

// A time far from now, so that a disk that sets the time of the rename
// instead is seen.
constexpr struct timespec kProbeTime { 1'600'000'000, 0 };

Fd MakeFile(int dir, const char* name, mode_t mode) {
    // O_EXCL makes the call fail on a name already there, so a question neither writes to nor
    // removes a file it did not make.
    return Fd(openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
}

bool HoldsLinks(int dir) {
    // The target need not exist, as a link stores just its text. A failure of whatever kind reads
    // as a disk without links.
    if (symlinkat("target", dir, kLinkName) != 0) return false;
    unlinkat(dir, kLinkName, 0);
    return true;
}

bool KeepsModes(int dir) {
    Fd file = MakeFile(dir, kModeName, 0600);
    if (!file) return true;
    struct stat st {};
    // The mode goes from 0600 to 0640 and is read back, because a driver may accept the change and
    // still show its own fixed mode.
    const bool kept = fchmod(file.Get(), 0640) == 0 &&
                      fstatat(dir, kModeName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      (st.st_mode & 07777) == 0640;
    unlinkat(dir, kModeName, 0);
    return kept;
}

bool FoldsCase(int dir) {
    Fd file = MakeFile(dir, kCaseName, 0600);
    if (!file) return false;
    struct stat st {};
    // Only the other spelling was never created, so finding it means the lookup ignored case.
    const bool folds = fstatat(dir, kCaseOtherSpelling, &st, AT_SYMLINK_NOFOLLOW) == 0;
    unlinkat(dir, kCaseName, 0);
    return folds;
}

bool TimesSurviveRename(int dir) {
    Fd file = MakeFile(dir, kRenamedFrom, 0600);
    if (!file) return true;
    const struct timespec times[2] = {kProbeTime, kProbeTime};
    bool kept = futimens(file.Get(), times) == 0 && file.Close();
    if (kept && renameat(dir, kRenamedFrom, dir, kRenamedTo) == 0) {
        // A time of 1'600'000'001 read back counts as kept; 1'600'000'002, or the present time,
        // does not.
        struct stat st {};
        // Within the two seconds of the coarsest disk.
        kept = fstatat(dir, kRenamedTo, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               st.st_mtim.tv_sec - kProbeTime.tv_sec < 2 &&
               kProbeTime.tv_sec - st.st_mtim.tv_sec < 2;
        unlinkat(dir, kRenamedTo, 0);
    } else {
        unlinkat(dir, kRenamedFrom, 0);
        // Without a time set or a rename done nothing was learned, so the default answer stands.
        kept = true;
    }
    return kept;
}

std::optional<MountEntry> MountOf(int dir) {
    struct statx sx {};
    // The empty name with AT_EMPTY_PATH asks about dir itself. A kernel that does not report mount
    // ids leaves the mask bit clear, and the type is then unknown.
    if (statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Comparing mount ids finds the right entry even where several mounts share one device or one
    // path.
    for (MountEntry& entry : ParseMountInfo(text))
        if (static_cast<uint64_t>(entry.mountId) == sx.stx_mnt_id) return std::move(entry);
    return std::nullopt;
}

// What udev recorded of the device (readable by every user), else what its
// superblock says (readable by those who may read the device; an image file
// mounted through FUSE is read the same way).
std::string TypeOfDevice(const std::string& device) {
    struct stat st {};
    if (stat(device.c_str(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) return "";
    // st_rdev is the device the node stands for; st_dev would be the filesystem holding the node.
    // It means nothing for an image file, so udev is asked about block devices alone.
    const DeviceNumber number{major(st.st_rdev), minor(st.st_rdev)};
    const UdevDatabase udev;
    const auto recorded = S_ISBLK(st.st_mode) ? udev.Property(number, "ID_FS_TYPE") : std::nullopt;
    if (recorded)
        return PeoplesTypeName(*recorded, udev.Property(number, "ID_FS_VERSION").value_or(""));
    std::string type, version;
    if (blkid_probe probe = blkid_new_probe_from_filename(device.c_str())) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
        // Zero means one clear result. Nothing found, or signatures of several filesystems, leaves
        // the type empty.
        if (blkid_do_safeprobe(probe) == 0) {
            const char* value = nullptr;
            if (blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0 && value)
                type = value;
            if (blkid_probe_lookup_value(probe, "VERSION", &value, nullptr) == 0 && value)
                version = value;
        }
        // The looked-up values belong to the probe, so they had to be copied into the strings
        // before this.
        blkid_free_probe(probe);
    }
    return type.empty() ? "" : PeoplesTypeName(type, version);
}

}  // namespace

std::string PeoplesTypeName(const std::string& type, const std::string& version) {
    if (type == "vfat" || type == "msdos" || type == "fat" || type == "fusefat")
        return version.starts_with("FAT") ? version : "FAT";
    if (type == "exfat") return "exFAT";
    if (type == "ntfs" || type == "ntfs3" || type == "ntfs-3g") return "NTFS";
    // Other types, such as ext4, keep the name they came with.
    return type;
}

std::string DiskTypeName(int dir) {
    const auto mount = MountOf(dir);
    if (!mount) return "";
    if (const std::string fromDevice = TypeOfDevice(mount->source); !fromDevice.empty())
        return fromDevice;
    std::string type = mount->fsType;
    // "fuse.sshfs" becomes "sshfs", while a bare "fuse" or "fuseblk" names the mechanism and not
    // the filesystem, so it counts as unknown.
    if (type.starts_with("fuse.")) type = type.substr(5);
    if (type == "fuseblk" || type == "fuse") return "";
    return PeoplesTypeName(type, "");
}

DiskTraits ProbeDiskIn(int dir) {
    DiskTraits traits;
    traits.typeName = DiskTypeName(dir);
    traits.unnamedFiles = copy::HasUnnamedFiles(dir);
    traits.holdsLinks = HoldsLinks(dir);
    traits.keepsModes = KeepsModes(dir);
    traits.foldsCase = FoldsCase(dir);
    traits.timesSurviveRename = TimesSurviveRename(dir);
    return traits;
}

}  // namespace pv::linux_platform
