#pragma once

#include <memory>
#include <string>

#include "platform/IMachine.h"

namespace pv::sim {

// The simulated machine kept in folder dir; nullptr when it cannot be read.
std::unique_ptr<IMachine> OpenSimMachine(const std::string& dir);
// The same, with the reason (file and line) when the machine cannot be read.
std::unique_ptr<IMachine> OpenSimMachine(const std::string& dir, std::string& error);

}  // namespace pv::sim
