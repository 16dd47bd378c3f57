#pragma once

#include <string>
#include <string_view>

// Files are written under a temporary name in their destination folder and
// renamed into place once complete. The names follow one fixed pattern, so
// that a leftover of an interrupted copy is recognised, passed over by every
// listing and removed.
namespace pv::linux_platform::copy {

// ".pressvault." + 8 hexadecimal digits naming this process + 8 counting
// digits + ".tmp".
std::string MakeTemporaryName();

bool IsTemporaryName(std::string_view name);

// A temporary of another (earlier) process: one that no copy of this process
// is still writing.
bool IsForeignTemporaryName(std::string_view name);

}  // namespace pv::linux_platform::copy
