#pragma once

#include <string>

#include "platform/machine/MachineFactory.h"

namespace pv {

// DIR/config/pressvault.conf for a simulated machine in DIR, so that tests
// and the demo keep their own; else $XDG_CONFIG_HOME/pressvault/pressvault.conf,
// by default ~/.config/pressvault/pressvault.conf.
[[nodiscard]] std::string UserSettingsPath(const MachineOptions& options);

}  // namespace pv
