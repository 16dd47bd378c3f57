#include "platform/linux/TreeMeasurer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pv::linux_platform {

namespace {

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

bool TreeMeasurer::IsSkipped(const struct stat& st) const {
    return m_skip && m_skip->inode != 0 && m_skip->device == static_cast<uint64_t>(st.st_dev) &&
           m_skip->inode == static_cast<uint64_t>(st.st_ino);
}

bool TreeMeasurer::Measure(int folder, TreeSize& size) const {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(folder), &closedir);
    if (!dir) {
        close(folder);
        return false;
    }
    const int fd = dirfd(dir.get());
    // Counted only once the whole folder was read, as a listing that fails
    // part way shows nothing.
    TreeSize here;
    std::vector<std::string> subfolders;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        struct stat st;
        if (IsDotName(entry->d_name)) {
        } else if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        } else if (S_ISDIR(st.st_mode)) {
            if (!IsSkipped(st)) {
                ++here.entries;
                subfolders.emplace_back(entry->d_name);
            }
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            ++here.entries;
            here.bytes += static_cast<uint64_t>(st.st_size);
        }
        errno = 0;
    }
    if (errno != 0) return false;
    size.entries += here.entries;
    size.bytes += here.bytes;
    for (const std::string& name : subfolders) {
        const int sub = openat(fd, name.c_str(), kSubfolderFlags);
        if (sub >= 0) (void)Measure(sub, size);
    }
    return true;
}

}  // namespace pv::linux_platform
