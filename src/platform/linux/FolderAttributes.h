#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The attributes the folder tree reads from files and folders. Linux has no
// attribute word of its own: hidden means a name beginning with '.', and the
// compressed and encrypted bits come from statx. The bit values are those the
// tree's hide masks and colouring use.
namespace pv::linux_platform {

inline constexpr uint32_t kAttributeHidden = 0x2;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeCompressed = 0x800;
inline constexpr uint32_t kAttributeEncrypted = 0x4000;

// A name beginning with '.' ("." and ".." among them).
bool IsHiddenName(std::string_view name);

// The attribute bits of path, links followed; nothing when path cannot be
// read (missing, no permission).
std::optional<uint32_t> ReadAttributes(const std::string& path);

}  // namespace pv::linux_platform
