/*
 * Finds job items whose backups would meet in one folder, and words such a group for messages.
 * Groups hold indexes into sources rather than paths, so the other functions need the same,
 * unchanged list that the groups were made from.
 */
#include "core/job/SharedBackupFolders.h"

#include <unordered_map>

#include "core/engine/FoldedCase.h"
#include "platform/Paths.h"

namespace pv {
namespace {

std::string BackupName(const std::string& source) {
    return std::string(paths::LastName(paths::WithoutTrailingSeparator(source)));
}

}  // namespace

SharedFolderGroups FindSharedBackupFolders(const std::vector<std::string>& sources,
                                           const NameKey& keyOf) {
    SharedFolderGroups groups;
    std::unordered_map<std::string, std::size_t> groupOfName;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string name = BackupName(sources[i]);
        if (name.empty()) continue;
        // A new key gets the index of the group added just below; a known key keeps its old one.
        // With the default key, "/a/Docs", "/b/Pics" and "/c/docs" give {0, 2} and {1}.
        const auto [at, added] =
            groupOfName.emplace(keyOf ? keyOf(name) : FoldedCase(name), groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    // A name used once is no clash. The indexes in groupOfName no longer hold after this.
    std::erase_if(groups, [](const auto& group) { return group.size() < 2; });
    return groups;
}

std::vector<bool> ItemsInSharedFolders(const SharedFolderGroups& groups, std::size_t itemCount) {
    std::vector<bool> shared(itemCount, false);
    for (const auto& group : groups)
        for (const std::size_t i : group)
            if (i < itemCount) shared[i] = true;
    return shared;
}

std::string NameItems(const std::vector<std::string>& sources,
                      const std::vector<std::size_t>& group) {
    std::string text;
    for (std::size_t k = 0; k < group.size(); ++k) {
        // Three items read "a", "b" and "c".
        if (k > 0) text += k + 1 == group.size() ? " and " : ", ";
        text += "\"" + sources[group[k]] + "\"";
    }
    return text;
}

std::string SharedFolderName(const std::vector<std::string>& sources,
                             const std::vector<std::size_t>& group) {
    return group.empty() ? std::string() : BackupName(sources[group.front()]);
}

}  // namespace pv
