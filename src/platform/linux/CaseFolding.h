#pragma once

#include <string>
#include <string_view>

namespace pv::linux_platform {

// A name as a disk that ignores case may take it: every character mapped to
// its upper case and that folded again (ICU's simple mappings), so that the
// names FAT, exFAT and NTFS keep as one (through their tables of upper-case
// letters: "ä" and "Ä", "σ", "ς" and "Σ", "i", "ı" and "I") give one key. The
// key is a little wider than any one disk's table (the Kelvin sign and "K"
// give one key, which exFAT keeps apart), so two names that give one key are
// only candidates; the disk itself says whether it takes them for one.
// Bytes that are not UTF-8 are kept as they are.
[[nodiscard]] std::string CaseKeyOf(std::string_view name);

}  // namespace pv::linux_platform
