/*
 * Makes the desktop object, a SessionDesktop that the caller owns.
 */
#include "platform/machine/Desktop.h"

#include "platform/linux/SessionDesktop.h"

namespace pv {

std::unique_ptr<IDesktop> OpenDesktop() {
    return std::make_unique<linux_platform::SessionDesktop>();
}

}  // namespace pv
