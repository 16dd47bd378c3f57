#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv::linux_platform {

// The listings the counting pass made of the source folders, kept for the
// walk that follows it, so that a repeat run reads each source folder once.
// A listing is handed out once, and only while its folder has not changed
// since (its change time moves whenever a name in it is added, removed or
// renamed), and only for a short while: a file changed in between is then
// decided on as it was a moment earlier, as rsync decides from its file list.
// At most a fixed number of bytes is kept, packed (about 14 bytes and the
// name an entry): the listings of a larger tree are dropped, and its folders
// read again.
class ListingCache {
  public:
    static constexpr size_t kBudgetBytes = size_t{768} << 10;
    static constexpr std::chrono::seconds kKeptFor{30};

    // One folder's entries in the order listed, packed; a very wide folder is
    // looked at in parts by several threads, one Part each.
    class Part {
      public:
        explicit Part(dev_t folderDevice) : m_folderDevice(folderDevice) {}
        void Add(const char* name, const struct stat& st);

      private:
        friend class ListingCache;
        dev_t m_folderDevice;
        std::string m_packed;
        uint32_t m_count = 0;
        // Sizes, times and inodes are packed as differences from the entry
        // before.
        int64_t m_lastSeconds = 0;
        uint64_t m_lastInode = 0;
    };

    explicit ListingCache(size_t budgetBytes = kBudgetBytes) : m_budget(budgetBytes) {}

    // False once the budget would have been spent: nothing is kept then,
    // and folders are no longer looked at for it.
    [[nodiscard]] bool Open() const;

    // Of the branches of a tree, done have been kept so far: when the rest,
    // if like them, will not fit, nothing more is kept (a tree of many
    // branches tells early).
    void Foresee(size_t done, size_t branches);

    // Keeps the listing of the folder that folder describes (as it was
    // before it was read), made of parts in their order.
    void Keep(const struct stat& folder, const std::vector<Part>& parts);

    // The entries kept for the open folder fd, forgotten then; false when
    // none are kept, the folder changed since, or they are too old.
    [[nodiscard]] bool Take(int fd, std::vector<FileEntry>& out);

    void Clear();

  private:
    struct Kept {
        dev_t device;
        ino_t inode;
        struct timespec changed;
        // Where its parts lie in m_packed, one after the other, each its
        // count of entries first.
        uint32_t offset;
        uint32_t bytes;
    };

    void Drop();

    mutable std::mutex m_mutex;
    std::string m_packed;
    std::vector<Kept> m_kept;
    std::chrono::steady_clock::time_point m_since;  // when the first was kept
    bool m_sorted = true;
    size_t m_budget;
    bool m_full = false;
};

}  // namespace pv::linux_platform
