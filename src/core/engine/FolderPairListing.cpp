#include "core/engine/FolderPairListing.h"

#include <cerrno>
#include <future>
#include <system_error>

namespace pv {

FolderPairListing FolderPairListing::Of(IFileSystem& files, const std::string& src,
                                        const std::string& dst) {
    FolderPairListing listing;
    const auto listBackup = [&files, &dst, &listing] {
        listing.backupListed = files.List(dst, listing.backup);
    };
    std::future<void> backup;
    try {
        backup = std::async(std::launch::async, listBackup);
    } catch (const std::system_error&) {
        // No thread to be had: the backup is listed after the source.
    }
    listing.sourceListed = files.List(src, listing.source);
    if (!listing.sourceListed) listing.sourceError = errno;
    if (backup.valid())
        backup.wait();
    else
        listBackup();
    return listing;
}

}  // namespace pv
