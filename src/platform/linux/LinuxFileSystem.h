#pragma once

#include "platform/IFileSystem.h"

namespace pv::linux_platform {

// The copy layer on Linux: POSIX calls on native paths, copy_file_range for
// the data, temporaries renamed into place.
class LinuxFileSystem final : public IFileSystem {
  public:
    std::optional<FileEntry> Lookup(const std::string& path) override;
    bool List(const std::string& folder, std::vector<FileEntry>& out) override;
    bool CreateDirectory(const std::string& path) override;
    bool RemoveDirectory(const std::string& path) override;
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing) override;
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override;
    bool Flush(const std::string& path) override;
    bool SetLastWriteTime(const std::string& path, int64_t mtimeNs) override;
};

}  // namespace pv::linux_platform
