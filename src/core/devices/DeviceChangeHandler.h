#pragma once

#include "core/devices/DeviceDiscovery.h"
#include "core/devices/IDeviceHost.h"
#include "core/job/BackupSession.h"
#include "platform/IDeviceChangeSource.h"

namespace pv {

// The program's two device states, a backup device present or none, and the
// work that follows a disk arriving or leaving: discovery again, the polling
// timer, the controls and tray icon (through the host), and the physical
// drive numbers. The trees' drive items are the window's part.
class DeviceChangeHandler {
  public:
    DeviceChangeHandler(BackupSession& session, DeviceDiscovery& discovery, IDeviceHost& host)
        : m_session(session), m_discovery(discovery), m_host(host) {}

    // Start-up: discovery; with a backup drive, the drive numbers, the device
    // state and the polling timer. Returns discovery's result.
    int StartUp();

    // Arrival or removal; any other event is ignored and gives false.
    bool OnDeviceChange(DeviceEvent event);

  private:
    void EnterDevicePresent();
    void EnterNoDevice();
    void UpdatePhysicalDrives();

    BackupSession& m_session;
    DeviceDiscovery& m_discovery;
    IDeviceHost& m_host;
};

}  // namespace pv
