#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/IFileSystem.h"
#include "platform/linux/ListingCache.h"

namespace pv::linux_platform {

// Sums up a folder's tree for pacing a run. Each folder is read once from
// its parent's open descriptor, and only its own names and the names of its
// subfolders are kept while it is looked at, so a walk holds one open
// folder per depth and memory in proportion to the widest folder.
// The branches below the first folder that has several, and the entries of
// a very wide folder on the way there, are looked at by a few threads at
// once: the walk is all waiting on the disk's metadata, which
// serves several readers at once.
class TreeMeasurer {
  public:
    // The listings it makes are kept in cache, while it has room, for the
    // walk that follows.
    TreeMeasurer(const std::optional<FileEntry>& skip, ListingCache* cache)
        : m_skip(skip), m_cache(cache) {}

    // Takes over folder (an open descriptor); false, adding nothing, when it
    // cannot be read to its end.
    [[nodiscard]] bool Measure(int folder, TreeSize& size) const;

  private:
    [[nodiscard]] bool Walk(int folder, TreeSize& size, bool spread) const;
    [[nodiscard]] bool ReadNames(DIR* dir, std::vector<std::string>& names) const;
    void Look(int fd, const std::vector<std::string>& names, size_t begin, size_t end,
              TreeSize& size, std::vector<std::string>& subfolders,
              ListingCache::Part* listing) const;
    void LookAtOnce(int fd, const std::vector<std::string>& names, TreeSize& size,
                    std::vector<std::string>& subfolders,
                    std::vector<ListingCache::Part>* listing) const;
    void WalkAtOnce(int parent, const std::vector<std::string>& names, TreeSize& size) const;
    [[nodiscard]] bool IsSkipped(const struct stat& st) const;

    const std::optional<FileEntry>& m_skip;
    ListingCache* m_cache;
};

}  // namespace pv::linux_platform
