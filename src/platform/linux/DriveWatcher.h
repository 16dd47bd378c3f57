#pragma once

#include <functional>

#include "platform/IDeviceChangeSource.h"
#include "platform/IDriveSource.h"
#include "platform/linux/DriveChangeTracker.h"

namespace pv::linux_platform {

// Device events from a descriptor that signals a possible change (pollEvents
// on it) and a comparison of the drives before and after.
class DriveWatcher final : public IDeviceChangeSource {
  public:
    // Takes fd over; acknowledge clears its signal before the drives are read.
    DriveWatcher(IDriveSource& drives, int fd, short pollEvents,
                 std::function<void(int fd)> acknowledge);
    ~DriveWatcher() override;
    DriveWatcher(const DriveWatcher&) = delete;
    DriveWatcher& operator=(const DriveWatcher&) = delete;

    int Fd() const override { return m_fd; }
    std::vector<DeviceEvent> ReadEvents() override;
    std::vector<DeviceEvent> Wait(int timeoutMs) override;

  private:
    IDriveSource& m_drives;
    int m_fd;
    short m_pollEvents;
    std::function<void(int)> m_acknowledge;
    DriveChangeTracker m_tracker;
};

}  // namespace pv::linux_platform
