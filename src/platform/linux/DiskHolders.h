#pragma once

#include <string>
#include <vector>

#include "platform/IDiskEjector.h"

namespace pv::linux_platform {

// The processes that hold a file or folder open, work in a folder or run a
// program at or below one of the folders (the mount points of a disk), as
// far as this user may look into them; one entry per process, with the first
// path seen. The root folder is never one of them.
[[nodiscard]] std::vector<DiskHolder> FindDiskHolders(const std::vector<std::string>& folders,
                                                      const std::string& procRoot = "/proc");

}  // namespace pv::linux_platform
