// FIXME: placeholder until this piece is written.
#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {

std::unique_ptr<ILibraryLoader> CreateLibraryLoader(std::vector<std::string>) { return nullptr; }
std::string ProgramLibraryFolder() { return {}; }

}  // namespace pv::linux_platform
