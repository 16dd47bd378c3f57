#pragma once

#include <sys/stat.h>

#include <optional>

#include "platform/IFileSystem.h"

namespace pv::linux_platform {

// Sums up a folder's tree for pacing a run. Each folder is read once from
// its parent's open descriptor, and only its own entries' figures and the
// names of its subfolders are kept while it is read, so a walk holds one
// open folder per depth and memory in proportion to the widest folder.
class TreeMeasurer {
  public:
    explicit TreeMeasurer(const std::optional<FileEntry>& skip) : m_skip(skip) {}

    // Takes over folder (an open descriptor); false, adding nothing, when it
    // cannot be read to its end.
    [[nodiscard]] bool Measure(int folder, TreeSize& size) const;

  private:
    [[nodiscard]] bool IsSkipped(const struct stat& st) const;

    const std::optional<FileEntry>& m_skip;
};

}  // namespace pv::linux_platform
