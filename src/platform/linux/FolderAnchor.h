#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/FileCopier.h"

namespace pv::linux_platform {

// A folder opened once for a run, and the folders below it reached from it
// one name at a time without following a link. The folders along the last
// path asked for stay open, so that a walk through a tree opens each folder
// once; a folder swapped for a link after it was opened is never followed,
// and no path string longer than one name reaches the kernel.
class FolderAnchor {
  public:
    FolderAnchor() = default;
    FolderAnchor(std::string path, copy::Fd root);

    explicit operator bool() const { return static_cast<bool>(m_root); }
    const std::string& Path() const { return m_path; }
    int Root() const { return m_root.Get(); }
    const struct stat& RootStat() const { return m_rootStat; }

    // Another anchor of the same folder, with a descriptor of its own, for
    // walks that go on at the same time as this one's.
    [[nodiscard]] FolderAnchor Twin() const;

    // path is the anchored folder or lies below it.
    [[nodiscard]] bool Holds(std::string_view path) const;

    // The open folder at path (which Holds); -1 with errno set when a name on
    // the way is missing, no folder or a link. Missing folders are created
    // with mode when create is set. The descriptor stays valid until the next
    // call.
    [[nodiscard]] int Folder(std::string_view path, bool create = false, mode_t mode = 0777);

    // The open folder holding path and path's last name; -1 for the anchored
    // folder itself.
    [[nodiscard]] int Parent(std::string_view path, std::string& name, bool create = false);

  private:
    std::string m_path;  // without a trailing '/', except for "/"
    copy::Fd m_root;
    struct stat m_rootStat {};
    std::vector<std::pair<std::string, copy::Fd>> m_chain;
};

}  // namespace pv::linux_platform
