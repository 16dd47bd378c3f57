#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Job items whose backups land in one folder of the target: each item goes to
// the target folder under its last name, so two items of one last name share
// it, and so do names that differ only in case, which a backup disk that
// ignores case (FAT, exFAT) keeps as one folder. Each group holds the indexes
// of its items in job order; groups come in the order of their first item.
// Items without a last name (a drive root) are no part of any group.
// keyOf says which names the backup disk takes for one: by default the
// names that differ only in ASCII case (the check of a job before it is
// saved, when the disk is not known); during a run the backup disk's own
// (every name its own on a disk that keeps case apart).
using SharedFolderGroups = std::vector<std::vector<std::size_t>>;
using NameKey = std::function<std::string(std::string_view)>;
[[nodiscard]] SharedFolderGroups FindSharedBackupFolders(const std::vector<std::string>& sources,
                                                         const NameKey& keyOf = {});

// One flag per item: true for the items of any group.
[[nodiscard]] std::vector<bool> ItemsInSharedFolders(const SharedFolderGroups& groups,
                                                     std::size_t itemCount);

// "\"/a/Docs\" and \"/b/docs\"": the items of a group, quoted, in job order.
[[nodiscard]] std::string NameItems(const std::vector<std::string>& sources,
                                    const std::vector<std::size_t>& group);

// The folder of the target that a group's items share, as its first item
// spells it.
[[nodiscard]] std::string SharedFolderName(const std::vector<std::string>& sources,
                                           const std::vector<std::size_t>& group);

}  // namespace pv
