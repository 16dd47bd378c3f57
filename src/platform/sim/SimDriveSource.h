#pragma once

#include "platform/IDriveSource.h"
#include "platform/sim/MachineFolder.h"

namespace pv::sim {

// The drives the machine file declares, minus those of detached enclosures.
class SimDriveSource final : public IDriveSource {
  public:
    explicit SimDriveSource(MachineFolder& folder) : m_folder(folder) {}

    DriveList Drives() override;
    std::optional<uint32_t> VolumeSerial(int index) override;

  private:
    MachineFolder& m_folder;
};

}  // namespace pv::sim
