/*
 * Chooses between the simulated and the real machine. SimulatedMachineDir makes that choice for
 * the other functions, so the machine and its install folder agree as long as they get the same
 * options and environment.
 */
#include "platform/machine/MachineFactory.h"

#include <cstdlib>

#include "platform/linux/LinuxMachine.h"
#include "platform/linux/RegularFileReader.h"
#include "platform/sim/SimMachine.h"

namespace pv {

std::optional<std::string> SimulatedMachineDir(const MachineOptions& options) {
    // A folder given in the options wins over the environment, even an empty one, while an empty
    // PRESSVAULT_SIM counts as unset.
    if (options.simulateDir) return options.simulateDir;
    if (const char* env = std::getenv("PRESSVAULT_SIM"); env && *env) return std::string(env);
    return std::nullopt;
}

std::optional<std::string> SimulatedInstallFolder(const MachineOptions& options) {
    if (const auto dir = SimulatedMachineDir(options)) return *dir + "/install";
    return std::nullopt;
}

OpenedMachine OpenMachine(const MachineOptions& options) {
    OpenedMachine opened;
    if (const auto dir = SimulatedMachineDir(options)) {
        std::string reason;
        opened.machine = sim::OpenSimMachine(*dir, reason);
        // error is filled only when machine is null, so callers can test either.
        if (!opened.machine) opened.error = "the simulated machine cannot be read: " + reason;
    } else {
        opened.machine = std::make_unique<linux_platform::LinuxMachine>();
    }
    return opened;
}

std::unique_ptr<IRegularFileReader> CreateRegularFileReader() {
    return std::make_unique<linux_platform::RegularFileReader>();
}

}  // namespace pv
