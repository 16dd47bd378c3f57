/*
 * Totals a folder tree by recursion over List, for copy layers that do not override MeasureTree.
 */
#include "platform/IFileSystem.h"

#include "platform/Paths.h"

namespace pv {

namespace {

bool IsSkipped(const FileEntry& entry, const std::optional<FileEntry>& skip) {
    return entry.kind == EntryKind::Folder && skip && SameFile(entry, *skip);
}

}  // namespace

bool IFileSystem::MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                              TreeSize& size) {
    std::vector<FileEntry> entries;
    if (!List(folder, entries)) return false;
    for (const FileEntry& entry : entries) {
        if (IsSkipped(entry, skip)) continue;
        ++size.entries;
        // A subfolder that cannot be listed still counts as one entry, and the result stays true.
        if (entry.kind == EntryKind::Folder) {
            (void)MeasureTree(paths::Join(folder, entry.name), skip, size);
        } else {
            size.bytes += entry.size;
            // FileEntry says nothing of holes, so both totals grow by the full size.
            size.dataBytes += entry.size;
        }
    }
    return true;
}

}  // namespace pv
