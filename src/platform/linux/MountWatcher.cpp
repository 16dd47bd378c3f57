#include <fcntl.h>
#include <poll.h>

#include "platform/linux/DriveWatcher.h"
#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {

// The kernel marks /proc/self/mountinfo with POLLPRI whenever the mount
// table changed, and polling clears the mark; comparing the drives then
// tells arrivals from removals.
std::unique_ptr<IDeviceChangeSource> CreateMountWatcher(IDriveSource& drives) {
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    return std::make_unique<DriveWatcher>(drives, fd, POLLPRI, nullptr);
}

}  // namespace pv::linux_platform
