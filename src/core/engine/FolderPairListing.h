#pragma once

#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv {

// The listings of a source folder and of its backup folder.
struct FolderPairListing {
    bool sourceListed = false;
    bool backupListed = false;
    int sourceError = 0;  // errno of a source folder that could not be listed
    std::vector<FileEntry> source;
    std::vector<FileEntry> backup;

    // Both folders are listed at the same time, the backup on a helper
    // thread: on a repeat run looking at every entry of both sides is nearly
    // all the work, and the two disks (or the one disk's cache) serve both
    // at once. The copy layer lets two listings run at once.
    [[nodiscard]] static FolderPairListing Of(IFileSystem& files, const std::string& src,
                                              const std::string& dst);
};

}  // namespace pv
