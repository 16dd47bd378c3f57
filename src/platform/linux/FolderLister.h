#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pv::linux_platform {

enum class FolderEntryKind { Folder, File, Link, Other };

// One entry of a folder listing. Links are reported as links, never followed.
struct FolderEntry {
    std::string_view name;
    FolderEntryKind kind = FolderEntryKind::Other;
    uint32_t attributes = 0;  // kAttributeHidden, kAttributeDirectory
    // A folder on which another filesystem is mounted: its contents belong
    // to that filesystem, not to the folder being listed. A mount of the
    // listed folder's own filesystem does not count.
    bool mountPoint = false;
};

// Returns false to end the listing early.
using FolderVisitor = std::function<bool(const FolderEntry&)>;

// Calls visit for every entry of folder except "." and "..", in directory
// order. False when the folder cannot be opened or is itself a link (a
// trailing '/' still follows one, as for a drive root).
bool ListFolder(const std::string& folder, const FolderVisitor& visit);

}  // namespace pv::linux_platform
