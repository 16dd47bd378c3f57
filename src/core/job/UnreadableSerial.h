#pragma once

#include <optional>
#include <string>

#include "platform/IDriveSource.h"

namespace pv {

inline constexpr const char* kUnreadableSerialCaption = "Unknown Volume";

// What Save tells when the volume serial of the disk that holds target cannot
// be read: the run after Save writes no marker for such a disk, and every
// later run would stop at "Different Volume" without saying why. Nothing
// when the serial can be read.
[[nodiscard]] std::optional<std::string> UnreadableSerialNotice(IDriveSource& drives,
                                                                const std::string& target);

}  // namespace pv
