/*
 * Finds a user's base folder from the environment, without checking that it exists.
 */
#include "platform/machine/XdgFolder.h"

#include <cstdlib>

namespace pv {

std::string XdgFolder(const char* variable, const char* belowHome) {
    const char* folder = std::getenv(variable);
    // A relative value is ignored, as the XDG specification asks.
    if (folder && folder[0] == '/') return folder;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + belowHome;
}

}  // namespace pv
