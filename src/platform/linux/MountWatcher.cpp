#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/linux/DriveWatcher.h"
#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {

// The kernel marks /proc/self/mountinfo with POLLPRI whenever the mount
// table changed; comparing the drives tells arrivals from removals.
std::unique_ptr<IDeviceChangeSource> CreateMountWatcher(IDriveSource& drives) {
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    return std::make_unique<DriveWatcher>(drives, fd, POLLPRI, [](int mountInfo) {
        // Reading the table to its end is what the kernel's own tools do
        // after the mark.
        char buffer[4096];
        lseek(mountInfo, 0, SEEK_SET);
        while (read(mountInfo, buffer, sizeof buffer) > 0) {
        }
    });
}

}  // namespace pv::linux_platform
