/*
 * Builds the attribute bits of one path from a single statx call and the spelling of its last
 * name; links are followed, yet hidden is judged by the link's own name.
 */
#include "platform/linux/FolderAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Paths.h"

namespace pv::linux_platform {

bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

std::optional<uint32_t> ReadAttributes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &sx) != 0) return std::nullopt;
    uint32_t attributes = 0;
    if (S_ISDIR(sx.stx_mode)) attributes |= kAttributeDirectory;
    if (IsHiddenName(paths::LastName(paths::WithoutTrailingSeparator(path))))
        attributes |= kAttributeHidden;
    // A filesystem sets the mask bit for the attributes it can report, so a bit outside the mask
    // counts as not set.
    if ((sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) &&
        (sx.stx_attributes & STATX_ATTR_COMPRESSED))
        attributes |= kAttributeCompressed;
    if ((sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED) &&
        (sx.stx_attributes & STATX_ATTR_ENCRYPTED))
        attributes |= kAttributeEncrypted;
    return attributes;
}

}  // namespace pv::linux_platform
