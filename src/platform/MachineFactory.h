#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/IMachine.h"
#include "platform/IRegularFileReader.h"

namespace pv {

struct MachineOptions {
    // The simulated machine's folder; when unset, PRESSVAULT_SIM is used, and
    // without it the real machine.
    std::optional<std::string> simulateDir;
};

// The folder named by --simulate or PRESSVAULT_SIM, if any.
std::optional<std::string> SimulatedMachineDir(const MachineOptions& options);

// nullptr when a simulated machine was asked for and cannot be read.
std::unique_ptr<IMachine> CreateMachine(const MachineOptions& options);

// The reader of the language files and the settings file. They live in the
// real install folder, so the simulated machine reads them the same way.
std::unique_ptr<IRegularFileReader> CreateRegularFileReader();

}  // namespace pv
