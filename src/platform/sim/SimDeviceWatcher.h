#pragma once

#include <memory>

#include "platform/IDeviceChangeSource.h"
#include "platform/IDriveSource.h"
#include "platform/sim/MachineFolder.h"

namespace pv::sim {

// Watches the machine folder with inotify: every rewrite of the machine file
// is a possible change, and comparing the drives tells which.
std::unique_ptr<IDeviceChangeSource> CreateSimDeviceWatcher(const MachineFolder& folder,
                                                            IDriveSource& drives);

}  // namespace pv::sim
