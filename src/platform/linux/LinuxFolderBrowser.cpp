/*
 * Forwards each call to the free function or watcher class that does the work and keeps no state
 * of its own.
 */
#include "platform/linux/LinuxFolderBrowser.h"

#include "platform/linux/FolderAttributes.h"
#include "platform/linux/FolderChangeWatcher.h"
#include "platform/linux/FolderLister.h"

namespace pv::linux_platform {

bool LinuxFolderBrowser::ListFolder(const std::string& folder, const FolderVisitor& visit) const {
    // Without the namespace the name would find this member first, and the call would recurse
    // without end.
    return linux_platform::ListFolder(folder, visit);
}

std::optional<uint32_t> LinuxFolderBrowser::ReadAttributes(const std::string& path) const {
    return linux_platform::ReadAttributes(path);
}

std::unique_ptr<IFolderWatcher> LinuxFolderBrowser::CreateWatcher(bool countFiles, Report report,
                                                                  Ended ended) {
    return std::make_unique<FolderChangeWatcher>(countFiles, std::move(report), std::move(ended));
}

}  // namespace pv::linux_platform
