/*
 * Uses the descriptor just as a hint to look again; events come from comparing drive lists,
 * starting with the one read at construction.
 */
#include "platform/linux/DriveWatcher.h"

#include <poll.h>
#include <unistd.h>

namespace pv::linux_platform {

DriveWatcher::DriveWatcher(IDriveSource& drives, int fd, short pollEvents,
                           std::function<void(int fd)> acknowledge)
    : m_drives(drives),
      m_fd(fd),
      m_pollEvents(pollEvents),
      m_acknowledge(std::move(acknowledge)),
      m_tracker(drives.Drives()) {}

DriveWatcher::~DriveWatcher() {
    if (m_fd >= 0) close(m_fd);
}

std::vector<DeviceEvent> DriveWatcher::ReadEvents() {
    // Cleared first, so that a change during the reading below signals again.
    if (m_fd >= 0 && m_acknowledge) m_acknowledge(m_fd);
    return m_tracker.Update(m_drives.Drives());
}

std::vector<DeviceEvent> DriveWatcher::Wait(int timeoutMs) {
    if (m_fd >= 0) {
        pollfd p{m_fd, m_pollEvents, 0};
        // The result does not matter: a timeout leads to a comparison too.
        poll(&p, 1, timeoutMs);
    }
    return ReadEvents();
}

}  // namespace pv::linux_platform
