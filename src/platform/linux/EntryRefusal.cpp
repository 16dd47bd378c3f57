#include "platform/linux/EntryRefusal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pv::linux_platform::copy {

std::optional<Refusal> RefusalFor(CopyStep step, int error, uint64_t written) {
    switch (step) {
        case CopyStep::ReadSource:
            if (error == ENOENT || error == ELOOP || error == ENOTDIR) return Refusal::Vanished;
            if (error == EACCES || error == EPERM || error == EIO || error == ENXIO)
                return Refusal::Unreadable;
            // A name too long for the system to look at (written by another
            // system onto a disk that holds it).
            if (error == ENAMETOOLONG || error == EILSEQ) return Refusal::Unreadable;
            return std::nullopt;
        case CopyStep::MakeName:
            if (error == EINVAL || error == EILSEQ || error == ENAMETOOLONG || error == ENOENT ||
                error == EPERM)
                return Refusal::Name;
            return std::nullopt;
        case CopyStep::MakeLink:
            if (error == ENOSYS || error == EPERM || error == EOPNOTSUPP) return Refusal::Link;
            if (error == EINVAL || error == EILSEQ || error == ENAMETOOLONG || error == ENOENT)
                return Refusal::Name;
            return std::nullopt;
        case CopyStep::WriteData:
            // The kernel's FAT says EFBIG past 4 GiB, fusefat EPERM past
            // 2 GiB; a disk that takes nothing at all is not one whose
            // files have a largest size.
            if (error == EFBIG || (error == EPERM && written > 0)) return Refusal::TooLarge;
            return std::nullopt;
    }
    return std::nullopt;
}

bool FolderStillThere(int dir) {
    // A folder that was removed answers ENOENT even for its own ".".
    return faccessat(dir, ".", F_OK, AT_EACCESS) == 0 || errno != ENOENT;
}

}  // namespace pv::linux_platform::copy
