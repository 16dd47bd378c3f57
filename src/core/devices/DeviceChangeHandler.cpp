#include "core/devices/DeviceChangeHandler.h"

namespace pv {

int DeviceChangeHandler::StartUp() {
    RunState& run = m_session.run;
    run.devicePresent.store(0, std::memory_order_release);
    const int found = m_discovery.DiscoverDevices(m_session.drives);
    if (found != 1) return found;
    FetchPhysicalDriveNumbers(m_session.drives, m_session.machine.Drives().LogicalDrives(),
                              m_session.machine.Storage());
    run.devicePresent.store(1, std::memory_order_release);
    m_host.StartPollTimer();
    return found;
}

bool DeviceChangeHandler::OnDeviceChange(DeviceEvent event) {
    const bool present = m_session.run.devicePresent.load(std::memory_order_acquire) != 0;
    switch (event) {
        case DeviceEvent::Arrival:
            if (m_discovery.DiscoverDevices(m_session.drives) == 1 && !present)
                EnterDevicePresent();
            break;
        case DeviceEvent::RemoveComplete:
            if (m_discovery.DiscoverDevices(m_session.drives) == 0 && present) EnterNoDevice();
            break;
        default:
            return false;
    }
    UpdatePhysicalDrives();
    return true;
}

void DeviceChangeHandler::EnterDevicePresent() {
    m_session.run.devicePresent.store(1, std::memory_order_release);
    m_host.StartPollTimer();
    m_host.SetDeviceState(true);
}

void DeviceChangeHandler::EnterNoDevice() {
    RunState& run = m_session.run;
    run.devicePresent.store(0, std::memory_order_release);
    // A run's progress hold and its copy engine watch this flag.
    run.NotifyChange();
    m_host.StopPollTimer();
    m_host.SetDeviceState(false);
}

// A drive that left the backup disks loses its number; a backup drive without
// one gets it (or -1 again). A backup drive keeps a number it has, also when
// its disk carries no signature: every poll by pass-through or by the eSATA
// library needs it.
void DeviceChangeHandler::UpdatePhysicalDrives() {
    DriveTable& drives = m_session.drives;
    for (int i = 0; i < kDriveSlots; ++i) {
        if (drives.isBackupDrive[i] == 0 && drives.physicalDrive[i] != -1) {
            drives.physicalDrive[i] = -1;
        } else if (drives.isBackupDrive[i] == 1 && drives.physicalDrive[i] == -1) {
            drives.physicalDrive[i] = m_session.machine.Storage().GetPhysicalDriveNumber(i);
        }
    }
}

}  // namespace pv
