#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IFolderBrowser.h"

// The attributes the folder tree reads from files and folders. Linux has no
// attribute word of its own: hidden means a name beginning with '.', and the
// compressed and encrypted bits come from statx. The bit values are the platform
// layer's.
namespace pv::linux_platform {

using pv::kAttributeCompressed;
using pv::kAttributeDirectory;
using pv::kAttributeEncrypted;
using pv::kAttributeHidden;

// A name beginning with '.' ("." and ".." among them).
bool IsHiddenName(std::string_view name);

// The attribute bits of path, links followed; nothing when path cannot be
// read (missing, no permission).
std::optional<uint32_t> ReadAttributes(const std::string& path);

}  // namespace pv::linux_platform
