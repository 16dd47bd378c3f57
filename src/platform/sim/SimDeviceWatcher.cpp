#include "platform/sim/SimDeviceWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/linux/DriveChangeTracker.h"

namespace pv::sim {

namespace {

class SimDeviceWatcher final : public IDeviceChangeSource {
  public:
    SimDeviceWatcher(const MachineFolder& folder, IDriveSource& drives)
        : m_drives(drives), m_tracker(drives.Drives()) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.Dir().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
    }
    ~SimDeviceWatcher() override {
        if (m_fd >= 0) close(m_fd);
    }

    int Fd() const override { return m_fd; }

    std::vector<DeviceEvent> ReadEvents() override {
        Drain();
        return m_tracker.Update(m_drives.Drives());
    }

    std::vector<DeviceEvent> Wait(int timeoutMs) override {
        if (m_fd >= 0) {
            pollfd p{m_fd, POLLIN, 0};
            poll(&p, 1, timeoutMs);
        }
        return ReadEvents();
    }

  private:
    void Drain() {
        if (m_fd < 0) return;
        alignas(inotify_event) char buffer[4096];
        while (read(m_fd, buffer, sizeof buffer) > 0) {
        }
    }

    IDriveSource& m_drives;
    linux_platform::DriveChangeTracker m_tracker;
    int m_fd = -1;
};

}  // namespace

std::unique_ptr<IDeviceChangeSource> CreateSimDeviceWatcher(const MachineFolder& folder,
                                                            IDriveSource& drives) {
    return std::make_unique<SimDeviceWatcher>(folder, drives);
}

}  // namespace pv::sim
