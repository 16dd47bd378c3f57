// FIXME: placeholder until the simulated machine is written.
#include "platform/sim/SimMachine.h"

namespace pv::sim {

std::unique_ptr<IMachine> OpenSimMachine(const std::string&) { return nullptr; }

}  // namespace pv::sim
