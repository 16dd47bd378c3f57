#pragma once

#include <memory>

#include "platform/IDesktop.h"

namespace pv {

// The user's desktop session, for programs without a window of Qt's.
[[nodiscard]] std::unique_ptr<IDesktop> OpenDesktop();

}  // namespace pv
