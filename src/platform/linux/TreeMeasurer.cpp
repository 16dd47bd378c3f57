#include "platform/linux/TreeMeasurer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace pv::linux_platform {

namespace {

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kWalkers = 4;

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

void Add(TreeSize& to, const TreeSize& more) {
    to.entries += more.entries;
    to.bytes += more.bytes;
}

}  // namespace

bool TreeMeasurer::IsSkipped(const struct stat& st) const {
    return m_skip && m_skip->inode != 0 && m_skip->device == static_cast<uint64_t>(st.st_dev) &&
           m_skip->inode == static_cast<uint64_t>(st.st_ino);
}

bool TreeMeasurer::Measure(int folder, TreeSize& size) const { return Walk(folder, size, true); }

bool TreeMeasurer::Walk(int folder, TreeSize& size, bool spread) const {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(folder), &closedir);
    if (!dir) {
        close(folder);
        return false;
    }
    // Counted only once the whole folder was read, as a listing that fails
    // part way shows nothing.
    TreeSize here;
    std::vector<std::string> subfolders;
    if (!Read(dir.get(), here, subfolders)) return false;
    Add(size, here);
    const int fd = dirfd(dir.get());
    if (spread && subfolders.size() > 1) {
        WalkAtOnce(fd, subfolders, size);
        return true;
    }
    for (const std::string& name : subfolders) {
        const int sub = openat(fd, name.c_str(), kSubfolderFlags);
        if (sub >= 0) (void)Walk(sub, size, spread);
    }
    return true;
}

bool TreeMeasurer::Read(DIR* dir, TreeSize& here, std::vector<std::string>& subfolders) const {
    const int fd = dirfd(dir);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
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
    return errno == 0;
}

void TreeMeasurer::WalkAtOnce(int parent, const std::vector<std::string>& names,
                              TreeSize& size) const {
    const size_t walkers = std::min(kWalkers, names.size());
    std::vector<TreeSize> sizes(walkers);
    std::atomic<size_t> next{0};
    const auto walk = [&](TreeSize& mine) {
        for (size_t i = next.fetch_add(1, std::memory_order_acq_rel); i < names.size();
             i = next.fetch_add(1, std::memory_order_acq_rel)) {
            const int sub = openat(parent, names[i].c_str(), kSubfolderFlags);
            if (sub >= 0) (void)Walk(sub, mine, false);
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t w = 1; w < walkers; ++w) {
            // Without a thread the others take its share.
            try {
                helpers.emplace_back(walk, std::ref(sizes[w]));
            } catch (const std::system_error&) {
                break;
            }
        }
        walk(sizes[0]);
    }
    for (const TreeSize& part : sizes) Add(size, part);
}

}  // namespace pv::linux_platform
