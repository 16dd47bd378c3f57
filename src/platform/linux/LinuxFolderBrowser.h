#pragma once

#include "platform/IFolderBrowser.h"

namespace pv::linux_platform {

// The folders of the real file system, listed with descriptors, their
// attributes from statx and their changes from inotify.
class LinuxFolderBrowser final : public IFolderBrowser {
  public:
    bool ListFolder(const std::string& folder, const FolderVisitor& visit) const override;
    [[nodiscard]] std::optional<uint32_t> ReadAttributes(const std::string& path) const override;
    [[nodiscard]] std::unique_ptr<IFolderWatcher> CreateWatcher(bool countFiles, Report report,
                                                                Ended ended) override;
};

}  // namespace pv::linux_platform
