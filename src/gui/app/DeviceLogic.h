#pragma once

#include "core/devices/ButtonPoller.h"
#include "core/devices/DeviceChangeHandler.h"
#include "core/devices/DeviceDiscovery.h"
#include "core/devices/IDeviceHost.h"
#include "core/devices/VendorLibraries.h"
#include "core/job/BackupSession.h"

namespace pv::app {

// The device side of the window's session: the vendor libraries, discovery,
// the button polls and the device-change states, built in the order they
// depend on each other.
class DeviceLogic {
  public:
    DeviceLogic(BackupSession& session, IDeviceHost& host);

    VendorLibraries& Libraries() { return m_libraries; }
    DeviceDiscovery& Discovery() { return m_discovery; }
    ButtonPoller& Poller() { return m_poller; }
    DeviceChangeHandler& Changes() { return m_changes; }

  private:
    VendorLibraries m_libraries;
    DeviceDiscovery m_discovery;
    ButtonPoller m_poller;
    DeviceChangeHandler m_changes;
};

}  // namespace pv::app
