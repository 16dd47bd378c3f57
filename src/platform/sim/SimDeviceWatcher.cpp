/*
 * Creates a drive watcher that is woken by inotify events in the machine folder and compares the
 * given drive source.
 */
#include "platform/sim/SimDeviceWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/linux/DriveWatcher.h"

namespace pv::sim {

std::unique_ptr<IDeviceChangeSource> CreateSimDeviceWatcher(const MachineFolder& folder,
                                                            IDriveSource& drives) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0)
        inotify_add_watch(fd, folder.Dir().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
    return std::make_unique<linux_platform::DriveWatcher>(drives, fd, POLLIN, [](int inotify) {
        alignas(inotify_event) char buffer[4096];
        // Empties the queue, or the descriptor would stay readable and wake the watcher again at
        // once. Being nonblocking, read fails when nothing is left.
        while (read(inotify, buffer, sizeof buffer) > 0) {
        }
    });
}

}  // namespace pv::sim
