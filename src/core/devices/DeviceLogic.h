#pragma once

#include <functional>

#include "core/devices/ButtonPoller.h"
#include "core/devices/DeviceChangeHandler.h"
#include "core/devices/DeviceDiscovery.h"
#include "core/devices/IDeviceHost.h"
#include "core/devices/VendorLibraries.h"
#include "core/job/BackupSession.h"

namespace pv {

// The device side of a session: the vendor libraries, discovery, the button
// polls and the device-change states, built in the order they depend on each
// other and handed to the session. The window and the headless watcher both
// run on it, so that a press means the same in both.
class DeviceLogic {
  public:
    // Starts the run thread; false when it cannot be started.
    using ThreadStarter = std::function<bool(BackupSession&)>;

    // The program starts its runs with StartRunThread.
    DeviceLogic(BackupSession& session, IDeviceHost& host);
    // Tests stand in for the thread.
    DeviceLogic(BackupSession& session, IDeviceHost& host, ThreadStarter startThread);
    ~DeviceLogic();

    DeviceLogic(const DeviceLogic&) = delete;
    DeviceLogic& operator=(const DeviceLogic&) = delete;

    VendorLibraries& Libraries() { return m_libraries; }
    DeviceDiscovery& Discovery() { return m_discovery; }
    ButtonPoller& Poller() { return m_poller; }
    DeviceChangeHandler& Changes() { return m_changes; }

  private:
    [[nodiscard]] bool StartMarkedRun(const ButtonPoller::SetTrigger& setTrigger);

    BackupSession& m_session;
    ThreadStarter m_startThread;
    VendorLibraries m_libraries;
    DeviceDiscovery m_discovery;
    ButtonPoller m_poller;
    DeviceChangeHandler m_changes;
};

}  // namespace pv
