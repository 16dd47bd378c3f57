#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/linux/DriveChangeTracker.h"
#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {

namespace {

// The kernel marks /proc/self/mountinfo with POLLPRI whenever the mount
// table changed; comparing the drives tells arrivals from removals.
class MountWatcher final : public IDeviceChangeSource {
  public:
    explicit MountWatcher(IDriveSource& drives)
        : m_drives(drives),
          m_fd(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)),
          m_tracker(drives.Drives()) {}
    ~MountWatcher() override {
        if (m_fd >= 0) close(m_fd);
    }

    int Fd() const override { return m_fd; }

    std::vector<DeviceEvent> ReadEvents() override {
        Acknowledge();
        return m_tracker.Update(m_drives.Drives());
    }

    std::vector<DeviceEvent> Wait(int timeoutMs) override {
        if (m_fd >= 0) {
            pollfd p{m_fd, POLLPRI, 0};
            poll(&p, 1, timeoutMs);
        }
        return ReadEvents();
    }

  private:
    // Reading the file to its end clears the change mark.
    void Acknowledge() {
        if (m_fd < 0) return;
        char buffer[4096];
        lseek(m_fd, 0, SEEK_SET);
        while (read(m_fd, buffer, sizeof buffer) > 0) {
        }
    }

    IDriveSource& m_drives;
    int m_fd;
    DriveChangeTracker m_tracker;
};

}  // namespace

std::unique_ptr<IDeviceChangeSource> CreateMountWatcher(IDriveSource& drives) {
    return std::make_unique<MountWatcher>(drives);
}

}  // namespace pv::linux_platform
