/*
 * Picks the simulated machine when a folder is named for it and the Linux machine otherwise; the
 * regular file reader is the Linux one in both cases.
 */
#include "platform/MachineFactory.h"

#include <cstdlib>

#include "platform/linux/LinuxMachine.h"
#include "platform/linux/RegularFileReader.h"
#include "platform/sim/SimMachine.h"

namespace pv {

std::optional<std::string> SimulatedMachineDir(const MachineOptions& options) {
    // The option wins over the environment, and a variable set to nothing counts as unset.
    if (options.simulateDir) return options.simulateDir;
    if (const char* env = std::getenv("PRESSVAULT_SIM"); env && *env) return std::string(env);
    return std::nullopt;
}

std::unique_ptr<IMachine> CreateMachine(const MachineOptions& options) {
    if (auto dir = SimulatedMachineDir(options)) return sim::OpenSimMachine(*dir);
    return std::make_unique<linux_platform::LinuxMachine>();
}

std::unique_ptr<IRegularFileReader> CreateRegularFileReader() {
    return std::make_unique<linux_platform::RegularFileReader>();
}

}  // namespace pv
