#pragma once

#include "platform/IDiskEjector.h"
#include "platform/IDriveSource.h"

namespace pv::linux_platform {

// Safe removal through udisks2 on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// when set): every mounted filesystem of the drive that holds the path is
// unmounted (Filesystem.Unmount), then the drive is powered off
// (Drive.PowerOff). udisks2 asks the desktop's authentication agent where
// its policy wants a password.
class UdisksEjector final : public IDiskEjector {
  public:
    explicit UdisksEjector(IDriveSource& drives) : m_drives(drives) {}

    EjectResult Eject(const std::string& path) override;

  private:
    IDriveSource& m_drives;
};

}  // namespace pv::linux_platform
