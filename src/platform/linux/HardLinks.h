#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/FileCopier.h"

namespace pv::linux_platform::copy {

// The files of one job item that have several names, and where the first
// name of each was copied to, so that the other names become names of that
// copy, as cp -a keeps them: ten names of one file take its room once on the
// backup, as at home. A disk that holds no hard links (FAT, exFAT) gets a
// copy under each name. Writers at once ask for one file's names: the second
// waits while the first is copied.
class HardLinks {
  public:
    // At most this many files are kept track of; the names of others are
    // copied each.
    static constexpr size_t kMostFiles = 4096;

    // Where the first name of a file was copied to: its folder, its name and
    // the copy's inode.
    struct Copy {
        std::shared_ptr<Fd> folder;
        std::string name;
        ino_t inode = 0;
    };

    // The copy of an earlier name of the source file source is; nothing when
    // this name is to be copied, and then Copied or NotCopied must follow.
    // Also nothing, with nothing to follow, when links are not kept.
    [[nodiscard]] std::optional<Copy> Claim(const struct stat& source, bool& first);

    // The first name claimed landed as name in folder, on inode.
    void Copied(const struct stat& source, int folder, const std::string& name, ino_t inode);
    // It did not: the next name is copied in its place.
    void NotCopied(const struct stat& source);
    // The disk refused a link: every name from now on is copied.
    void Refused();

    void Clear();

  private:
    using Key = std::pair<dev_t, ino_t>;
    struct File {
        bool copying = true;
        std::optional<Copy> copy;
    };

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::map<Key, File> m_files;
    bool m_refused = false;
};

}  // namespace pv::linux_platform::copy
