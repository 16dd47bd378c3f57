#include "core/Version.h"

namespace pv {
const char* VersionText() { return kVersionText; }
}  // namespace pv
