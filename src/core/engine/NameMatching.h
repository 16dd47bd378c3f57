#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv {

// How the names of a source folder meet those of its backup folder. On a
// backup disk that keeps case apart every name is its own. On one that folds
// case, names of one case key may be one entry there: a source name lands on
// the backup entry of another spelling (a file renamed only in its case),
// and source names of one key are twins, of which the disk holds one.
class NameMatching {
  public:
    using KeyOf = std::function<std::string(std::string_view)>;

    // keyOf empty: the disk keeps case apart.
    NameMatching(const std::vector<FileEntry>& source, const std::vector<FileEntry>& backup,
                 KeyOf keyOf);

    // The backup entry the source name lands on: the one of its name, else
    // on a disk that folds case one whose name has its key; nullptr for none.
    [[nodiscard]] const FileEntry* BackupOf(const std::string& name) const;

    // Where a source name stands among its twins.
    enum class Twin {
        None,   // no other source name has its key
        Held,   // the one the backup holds: the one whose spelling the backup
                // has, else the first in byte order
        Other,  // another; the disk may take it for the held one
    };
    [[nodiscard]] Twin TwinOf(const std::string& name) const;
    // The held twin of a name, and whether every twin of the name is a folder
    // (folders merge into one backup folder; files cannot share one).
    [[nodiscard]] const std::string& HeldTwinOf(const std::string& name) const;
    [[nodiscard]] bool FolderTwins(const std::string& name) const;
    // The twins of a name, held one first.
    [[nodiscard]] std::vector<std::string> TwinsOf(const std::string& name) const;

    // Some source name lands on the backup name.
    [[nodiscard]] bool OnSource(const std::string& backupName) const;

  private:
    struct Group {
        std::vector<const FileEntry*> members;
        const FileEntry* held = nullptr;
        bool folders = true;
    };

    [[nodiscard]] std::string KeyOfName(std::string_view name) const;
    [[nodiscard]] const Group* GroupOf(const std::string& name) const;

    KeyOf m_keyOf;
    std::unordered_map<std::string, const FileEntry*> m_backupByName;
    std::unordered_map<std::string, const FileEntry*> m_backupByKey;
    std::unordered_map<std::string, Group> m_sourceByKey;
    std::unordered_set<std::string> m_sourceNames;
};

}  // namespace pv
