#include "platform/linux/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/FolderAttributes.h"
#include "platform/linux/MountTable.h"

namespace pv::linux_platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

FolderEntryKind KindFromMode(mode_t mode) {
    if (S_ISDIR(mode)) return FolderEntryKind::Folder;
    if (S_ISLNK(mode)) return FolderEntryKind::Link;
    if (S_ISREG(mode)) return FolderEntryKind::File;
    return FolderEntryKind::Other;
}

FolderEntryKind KindOf(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return FolderEntryKind::Folder;
        case DT_LNK:
            return FolderEntryKind::Link;
        case DT_REG:
            return FolderEntryKind::File;
        case DT_UNKNOWN:
            break;
        default:
            return FolderEntryKind::Other;
    }
    // Some filesystems do not fill in the type; ask for it without following links.
    struct stat st {};
    if (fstatat(dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderEntryKind::Other;
    return KindFromMode(st.st_mode);
}

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

constexpr unsigned kLookupFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// Whether name in dir (dir itself for "") is the root of a mount, and the id
// of the mount it lies on. Asked without following links, without triggering
// an automount and without waiting on a network server.
struct MountOf {
    bool root = false;
    std::optional<uint64_t> id;
};

MountOf LookUpMount(int dirFd, const char* name) {
    struct statx sx {};
    const unsigned flags = kLookupFlags | (*name ? 0 : AT_EMPTY_PATH);
    if (statx(dirFd, name, static_cast<int>(flags), STATX_MNT_ID, &sx) != 0) return {};
    MountOf out;
    out.root = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
               (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (sx.stx_mask & STATX_MNT_ID) out.id = sx.stx_mnt_id;
    return out;
}

// Which filesystem each mount shows, read once per listing and only when a
// mount point turns up.
class MountDevices {
  public:
    std::optional<std::pair<unsigned, unsigned>> Of(uint64_t mountId) {
        if (!m_mounts) {
            std::ifstream in("/proc/self/mountinfo", std::ios::binary);
            m_mounts = ParseMountInfo(std::string((std::istreambuf_iterator<char>(in)), {}));
        }
        for (const MountEntry& m : *m_mounts)
            if (static_cast<uint64_t>(m.mountId) == mountId) return std::pair(m.major, m.minor);
        return std::nullopt;
    }

  private:
    std::optional<std::vector<MountEntry>> m_mounts;
};

// A mount of the listed folder's own filesystem (a btrfs subvolume, a bind
// mount of one of its folders) holds that filesystem's folders and is listed;
// any other mount, or one that cannot be told, is not.
bool IsOtherFilesystem(const MountOf& entry, const MountOf& folder, MountDevices& devices) {
    if (!entry.root) return false;
    if (!entry.id || !folder.id) return true;
    const auto own = devices.Of(*folder.id);
    return !own || devices.Of(*entry.id) != own;
}

}  // namespace

bool ListFolder(const std::string& folder, const FolderVisitor& visit) {
    // A folder that was replaced by a link since it was listed is not
    // followed: the link may lead onto another drive.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return false;
    }
    const MountOf folderMount = LookUpMount(fd, "");
    MountDevices devices;
    while (const dirent* raw = readdir(dir.get())) {
        FolderEntry entry;
        entry.name = raw->d_name;
        if (IsDotOrDotDot(entry.name)) continue;
        entry.kind = KindOf(dir.get(), *raw);
        if (IsHiddenName(entry.name)) entry.attributes |= kAttributeHidden;
        if (entry.kind == FolderEntryKind::Folder) {
            entry.attributes |= kAttributeDirectory;
            entry.mountPoint =
                IsOtherFilesystem(LookUpMount(fd, raw->d_name), folderMount, devices);
        }
        if (!visit(entry)) break;
    }
    return true;
}

}  // namespace pv::linux_platform
