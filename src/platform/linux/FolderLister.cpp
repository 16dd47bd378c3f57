#include "platform/linux/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/linux/FolderAttributes.h"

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

// Asked without following links, without triggering an automount and without
// waiting on a network server.
bool IsMountPoint(DIR* dir, const char* name) {
    struct statx sx {};
    if (statx(dirfd(dir), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, 0,
              &sx) != 0)
        return false;
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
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
    while (const dirent* raw = readdir(dir.get())) {
        FolderEntry entry;
        entry.name = raw->d_name;
        if (IsDotOrDotDot(entry.name)) continue;
        entry.kind = KindOf(dir.get(), *raw);
        if (IsHiddenName(entry.name)) entry.attributes |= kAttributeHidden;
        if (entry.kind == FolderEntryKind::Folder) {
            entry.attributes |= kAttributeDirectory;
            entry.mountPoint = IsMountPoint(dir.get(), raw->d_name);
        }
        if (!visit(entry)) break;
    }
    return true;
}

}  // namespace pv::linux_platform
