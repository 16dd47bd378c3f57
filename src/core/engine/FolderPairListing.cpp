#include "core/engine/FolderPairListing.h"

#include <future>

namespace pv {

FolderPairListing FolderPairListing::Of(IFileSystem& files, const std::string& src,
                                        const std::string& dst) {
    FolderPairListing listing;
    auto backup = std::async(std::launch::async, [&files, &dst, &listing] {
        listing.backupListed = files.List(dst, listing.backup);
    });
    listing.sourceListed = files.List(src, listing.source);
    backup.wait();
    return listing;
}

}  // namespace pv
