/*
 * Picks the Linux implementation of each part and passes the one drive source to the storage, the
 * ejector and the mount watchers, so that they work from the same drives.
 */
#include "platform/linux/LinuxMachine.h"

#include "platform/linux/LinuxParts.h"
#include "platform/linux/UdisksEjector.h"

namespace pv::linux_platform {

LinuxMachine::LinuxMachine()
    : m_drives(CreateLinuxDriveSource()),
      m_storage(CreateLinuxStorage(*m_drives)),
      m_libraries(CreateLibraryLoader({ProgramLibraryFolder()})),
      m_files(CreateLinuxFileSystem()),
      m_ejector(std::make_unique<UdisksEjector>(*m_drives)) {}

LinuxMachine::~LinuxMachine() = default;

std::unique_ptr<IDeviceChangeSource> LinuxMachine::WatchDeviceChanges() {
    return CreateMountWatcher(*m_drives);
}

}  // namespace pv::linux_platform
