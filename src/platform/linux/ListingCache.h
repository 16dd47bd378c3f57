#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv::linux_platform {

// The listings the counting pass made of the source folders, kept for the
// walk that follows it, so that a repeat run reads each source folder once.
// A listing is handed out once, and only while its folder has not changed
// since (its change time moves whenever a name in it is added, removed or
// renamed), and only for a short while: a file changed in between is then
// decided on as it was a moment earlier, as rsync decides from its file list.
// At most a fixed number of bytes is kept; the folders beyond are read again.
class ListingCache {
  public:
    static constexpr size_t kBudgetBytes = size_t{1} << 20;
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
        size_t m_count = 0;
    };

    explicit ListingCache(size_t budgetBytes = kBudgetBytes) : m_budget(budgetBytes) {}

    // False once the budget is spent: folders are then no longer looked at
    // for it.
    [[nodiscard]] bool Open() const;

    // Keeps the listing of the folder that folder describes (as it was
    // before it was read), made of parts in their order.
    void Keep(const struct stat& folder, std::vector<Part>&& parts);

    // The entries kept for the open folder fd, forgotten then; false when
    // none are kept, the folder changed since, or they are too old.
    [[nodiscard]] bool Take(int fd, std::vector<FileEntry>& out);

    void Clear();

  private:
    struct Kept {
        struct timespec changed {};
        std::chrono::steady_clock::time_point when;
        std::string packed;
        size_t count = 0;
    };

    mutable std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, Kept> m_kept;
    size_t m_budget;
    size_t m_used = 0;
    bool m_full = false;
};

}  // namespace pv::linux_platform
