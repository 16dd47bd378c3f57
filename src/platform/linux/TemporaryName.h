#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The names of temporaries, where a file is written under a name before it
// gets its own (see TemporaryFile.h). They follow one fixed pattern; a file
// of that name is only ever taken for a temporary in a destination folder,
// and only removed there when its writer's lock is gone.
namespace pv::linux_platform::copy {

// ".pressvault." + 8 hexadecimal digits naming this process + 8 counting
// digits + ".tmp".
std::string MakeTemporaryName();

// The temporary name of a file whose number (inode) is known: its 16 digits
// are drawn from that number, so a leftover is told from a user's file that
// merely has such a name (a copy of one always has another number).
std::string TemporaryNameFor(uint64_t inode);
[[nodiscard]] bool NamesInode(std::string_view name, uint64_t inode);

bool IsTemporaryName(std::string_view name);

}  // namespace pv::linux_platform::copy
