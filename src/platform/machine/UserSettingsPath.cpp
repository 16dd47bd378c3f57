/*
 * Places the settings file below the simulated machine's folder if there is one, else below the
 * user's configuration folder.
 */
#include "platform/machine/UserSettingsPath.h"

#include "platform/machine/XdgFolder.h"

namespace pv {

std::string UserSettingsPath(const MachineOptions& options) {
    if (const auto simulated = SimulatedMachineDir(options))
        return *simulated + "/config/pressvault.conf";
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/pressvault/pressvault.conf";
}

}  // namespace pv
