#include "platform/linux/TreeMeasurer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace pv::linux_platform {

namespace {

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kWalkers = 4;
// A folder this wide has its entries looked at by several threads.
constexpr size_t kSpreadFrom = 4096;
constexpr size_t kLookBlock = 512;

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Runs work(0) here and work(1) .. work(count - 1) on threads of their own;
// work must share out what is to be done, so that a thread that cannot be
// started leaves its share to the others.
void RunAtOnce(size_t count, const std::function<void(size_t)>& work) {
    std::vector<std::jthread> helpers;
    for (size_t w = 1; w < count; ++w) {
        try {
            helpers.emplace_back(work, w);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
}

void Add(TreeSize& to, const TreeSize& more) {
    to.entries += more.entries;
    to.bytes += more.bytes;
    to.dataBytes += more.dataBytes;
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
    const int fd = dirfd(dir.get());
    // Its state before it is read: a listing kept for the walk is used only
    // while the folder is still as it was then.
    struct stat before;
    const bool keep = m_cache && m_cache->Open() && fstat(fd, &before) == 0;
    std::vector<std::string> names;
    if (!ReadNames(dir.get(), names)) return false;
    std::vector<std::string> subfolders;
    std::vector<ListingCache::Part> listing;
    if (spread && names.size() >= kSpreadFrom) {
        if (keep)
            listing.assign((names.size() + kLookBlock - 1) / kLookBlock,
                           ListingCache::Part(before.st_dev));
        LookAtOnce(fd, names, size, subfolders, keep ? &listing : nullptr);
    } else {
        if (keep) listing.emplace_back(before.st_dev);
        Look(fd, names, 0, names.size(), size, subfolders, keep ? &listing[0] : nullptr);
    }
    if (keep) m_cache->Keep(before, std::move(listing));
    // Only the subfolders' names are held while the walk goes deeper.
    std::vector<std::string>().swap(names);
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

// The whole folder is read before anything is counted, as a listing that
// fails part way shows nothing.
bool TreeMeasurer::ReadNames(DIR* dir, std::vector<std::string>& names) const {
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!IsDotName(entry->d_name)) names.emplace_back(entry->d_name);
        errno = 0;
    }
    return errno == 0;
}

void TreeMeasurer::Look(int fd, const std::vector<std::string>& names, size_t begin, size_t end,
                        TreeSize& size, std::vector<std::string>& subfolders,
                        ListingCache::Part* listing) const {
    for (size_t i = begin; i < end; ++i) {
        struct stat st;
        if (fstatat(fd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (listing) listing->Add(names[i].c_str(), st);
        if (S_ISDIR(st.st_mode)) {
            if (!IsSkipped(st)) {
                ++size.entries;
                subfolders.push_back(names[i]);
            }
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            ++size.entries;
            const auto bytes = static_cast<uint64_t>(st.st_size);
            size.bytes += bytes;
            size.dataBytes += std::min(bytes, static_cast<uint64_t>(st.st_blocks) * 512);
        }
    }
}

void TreeMeasurer::LookAtOnce(int fd, const std::vector<std::string>& names, TreeSize& size,
                              std::vector<std::string>& subfolders,
                              std::vector<ListingCache::Part>* listing) const {
    std::vector<TreeSize> sizes(kWalkers);
    std::vector<std::vector<std::string>> found(kWalkers);
    // One part of the listing per block (listing holds as many), so that it
    // keeps the folder's order.
    std::atomic<size_t> next{0};
    RunAtOnce(kWalkers, [&](size_t w) {
        for (size_t begin = next.fetch_add(kLookBlock, std::memory_order_acq_rel);
             begin < names.size(); begin = next.fetch_add(kLookBlock, std::memory_order_acq_rel))
            Look(fd, names, begin, std::min(begin + kLookBlock, names.size()), sizes[w], found[w],
                 listing ? &(*listing)[begin / kLookBlock] : nullptr);
    });
    for (size_t w = 0; w < kWalkers; ++w) {
        Add(size, sizes[w]);
        subfolders.insert(subfolders.end(), found[w].begin(), found[w].end());
    }
}

void TreeMeasurer::WalkAtOnce(int parent, const std::vector<std::string>& names,
                              TreeSize& size) const {
    const size_t walkers = std::min(kWalkers, names.size());
    std::vector<TreeSize> sizes(walkers);
    std::atomic<size_t> next{0};
    RunAtOnce(walkers, [&](size_t w) {
        for (size_t i = next.fetch_add(1, std::memory_order_acq_rel); i < names.size();
             i = next.fetch_add(1, std::memory_order_acq_rel)) {
            const int sub = openat(parent, names[i].c_str(), kSubfolderFlags);
            if (sub >= 0) (void)Walk(sub, sizes[w], false);
        }
    });
    for (const TreeSize& part : sizes) Add(size, part);
}

}  // namespace pv::linux_platform
