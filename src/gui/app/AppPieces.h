#pragma once

// The calls into the device logic and the job and marker files, in one place,
// so that the window reads the same whichever way a piece is built.

#include <memory>
#include <string>
#include <vector>

#include "core/devices/IDeviceHost.h"
#include "core/job/BackupSession.h"
#include "core/job/BackupStyle.h"
#include "core/job/JobFile.h"
#include "platform/IDeviceChangeSource.h"

namespace pv::app {

// The button polls and device changes of one session.
class DeviceLogic {
  public:
    DeviceLogic(BackupSession& session, IDeviceHost& host);
    ~DeviceLogic();

    // 1 when at least one backup drive was found.
    int DiscoverDevices();
    // Timer 5's pass over the backup drives.
    void PollAllDevices(int mode);
    // The state side of a device event: discovery, devicePresent, timer 5,
    // controls and tray icon through the host, and the drive numbers.
    void OnDeviceChange(DeviceEvent event);
    IButtonPoller* Poller();

  private:
    BackupSession& m_session;
    IDeviceHost& m_host;
};

// The message's fixed caption and icon.
const MessageSpec& MessageSpecOf(MessageKey key);

WriteJobResult SaveJob(const std::string& path, const std::string& target,
                       const std::vector<std::string>& sources);

// MARKER_LOAD: selects "Synchronize" through the selector when the marker
// file records it.
void LoadMarkerStyle(const std::string& installFolder, IDriveSource& drives, IStyleSelector& style);

}  // namespace pv::app
