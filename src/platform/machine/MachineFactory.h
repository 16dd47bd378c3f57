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
[[nodiscard]] std::optional<std::string> SimulatedMachineDir(const MachineOptions& options);

// DIR/install for a simulated machine in DIR: the install folder a program
// on that machine uses unless --install-folder names another, so that the
// job and marker files of a simulated machine stay beside it.
[[nodiscard]] std::optional<std::string> SimulatedInstallFolder(const MachineOptions& options);

// The machine a program runs on, or why it has none.
struct OpenedMachine {
    std::unique_ptr<IMachine> machine;  // nullptr when it cannot be opened
    std::string error;                  // then the reason, for the user to read
};

// The real machine, or the simulated one that --simulate or PRESSVAULT_SIM
// names; a simulated machine that cannot be read gives no machine and the
// file and line at fault.
[[nodiscard]] OpenedMachine OpenMachine(const MachineOptions& options);

// The reader of the language files and the settings file. They live in the
// real install folder, so the simulated machine reads them the same way.
[[nodiscard]] std::unique_ptr<IRegularFileReader> CreateRegularFileReader();

}  // namespace pv
