#include "platform/linux/LinuxFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/Paths.h"
#include "platform/linux/FileCopier.h"
#include "platform/linux/LinuxParts.h"
#include "platform/linux/TemporaryName.h"

namespace pv::linux_platform {
namespace {

using copy::Fd;

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Symlink;
    return EntryKind::Other;
}

FileEntry EntryOf(std::string name, const struct stat& st) {
    FileEntry entry;
    entry.name = std::move(name);
    entry.kind = KindOf(st.st_mode);
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    entry.device = static_cast<uint64_t>(st.st_dev);
    entry.inode = static_cast<uint64_t>(st.st_ino);
    return entry;
}

// The folder holding path and the name within it; no name for "/".
bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::string clean = paths::WithoutTrailingSeparator(path);
    const auto pos = clean.find_last_of(paths::kSeparator);
    if (pos == std::string::npos || pos + 1 == clean.size()) return false;
    folder = pos == 0 ? std::string(1, paths::kSeparator) : clean.substr(0, pos);
    name = clean.substr(pos + 1);
    return true;
}

// Creates path and its missing parents, as the copy promises for a missing
// destination folder.
bool MakeFolders(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    std::string parent, name;
    if (!SplitPath(path, parent, name) || !MakeFolders(parent)) return false;
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

Fd OpenFolderForWriting(const std::string& path) {
    Fd fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd && errno == ENOENT && MakeFolders(path))
        fd = Fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd;
}

}  // namespace

std::optional<FileEntry> LinuxFileSystem::Lookup(const std::string& path) {
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0) return std::nullopt;
    return EntryOf(std::string(paths::LastName(paths::WithoutTrailingSeparator(path))), st);
}

bool LinuxFileSystem::List(const std::string& folder, std::vector<FileEntry>& out) {
    out.clear();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), &closedir);
    if (!dir) {
        close(fd);
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
        } else if (copy::IsTemporaryName(name)) {
            // A leftover of an interrupted copy is never backed up or
            // restored; this process's own temporaries are still being
            // written and are left to their copy.
            if (copy::IsForeignTemporaryName(name)) unlinkat(fd, name.c_str(), 0);
        } else {
            struct stat st;
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                KindOf(st.st_mode) != EntryKind::Other)
                out.push_back(EntryOf(std::move(name), st));
        }
        errno = 0;
    }
    return errno == 0;
}

bool LinuxFileSystem::CreateDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

bool LinuxFileSystem::RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool LinuxFileSystem::CopyInto(const std::string& source, const std::string& destFolder,
                               const KeepGoing& keepGoing) {
    CopyStats ignored;
    return CopyInto(source, destFolder, keepGoing, ignored);
}

bool LinuxFileSystem::CopyInto(const std::string& source, const std::string& destFolder,
                               const KeepGoing& keepGoing, CopyStats& stats) {
    if (keepGoing && !keepGoing()) return false;
    std::string sourceFolder, name;
    if (!SplitPath(source, sourceFolder, name)) return false;
    Fd srcDir(open(sourceFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!srcDir) return false;
    Fd dstDir = OpenFolderForWriting(destFolder);
    if (!dstDir) return false;
    copy::FileCopier copier(keepGoing, stats);
    struct stat destination;
    if (fstat(dstDir.Get(), &destination) == 0) copier.PassOverFolder(destination);
    return copier.CopyEntry(srcDir.Get(), name, dstDir.Get());
}

bool LinuxFileSystem::Flush(const std::string& path) {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd && syncfs(fd.Get()) == 0;
}

bool LinuxFileSystem::SetLastWriteTime(const std::string& path, int64_t mtimeNs) {
    constexpr int64_t kPerSecond = 1'000'000'000;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtimeNs / kPerSecond);
    times[1].tv_nsec = static_cast<long>(mtimeNs % kPerSecond);
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += kPerSecond;
    }
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::unique_ptr<IFileSystem> CreateLinuxFileSystem() { return std::make_unique<LinuxFileSystem>(); }

}  // namespace pv::linux_platform
