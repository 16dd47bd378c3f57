#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/MachineFolder.h"

// What the simulated vendor libraries share: finding their machine and
// telling which drive or disk a descriptor they were handed belongs to.
namespace pv::sim {

// The machine of a library whose code holds addressInLibrary: the folder
// above the library's own folder when that is a machine (DIR/lib/libX.so),
// else the folder in PRESSVAULT_SIM.
std::optional<std::string> MachineDirOfLibrary(const void* addressInLibrary);

// The machine for a library, found on first use; nullptr when there is none.
MachineFolder* LibraryMachine(const void* addressInLibrary);

// Runs change on the library's machine under its lock, as
// MachineFolder::Update does; false when the library has no machine.
using LibraryChange = std::function<bool(MachineFolder& machine, MachineState& state,
                                         std::vector<std::string>& trace)>;
bool UpdateLibraryMachine(const void* addressInLibrary, const LibraryChange& change);

// The present drive whose folder fd is open on, or -1.
int DriveIndexOfFd(const MachineState& state, int fd);

// The disk whose file DIR/disks/N fd is open on, or 0.
int DiskNumberOfFd(const MachineFolder& folder, const MachineState& state, int fd);

}  // namespace pv::sim
