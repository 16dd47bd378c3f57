#pragma once

#include "platform/IStorage.h"
#include "platform/sim/MachineFolder.h"

namespace pv::sim {

// Disks and enclosures of the simulated machine. Disk handles are open files
// DIR/disks/N and volume handles open drive folders, so vendor libraries get
// real descriptors; pass-through requests are answered as the enclosure's
// bridge chip would and written to the trace.
class SimStorage final : public IStorage {
  public:
    explicit SimStorage(MachineFolder& folder) : m_folder(folder) {}

    int ReadMountedDevices(MountedDevices& out) override;
    int GetPhysicalDriveNumber(int driveIndex) override;
    std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int number) override;
    std::unique_ptr<IVolumeHandle> OpenVolume(int driveIndex) override;
    int QueryBusType(IVolumeHandle& volume) override;
    int X507EnumDevice(const char* identifier, int one, char* letters, int size) override;
    void X507CloseDevice() override;

  private:
    MachineFolder& m_folder;
};

}  // namespace pv::sim
