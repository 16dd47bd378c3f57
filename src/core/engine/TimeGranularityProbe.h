#pragma once

#include <optional>
#include <string>

#include "core/engine/TimeGranularity.h"
#include "platform/IFileSystem.h"

namespace pv {

// How finely the disk of folder keeps last-write times: a time with a fine
// fraction is set on the folder and read back. The folder's time is changed,
// so it must be one the run has just created and removes again. Nothing when
// the time cannot be set or read back.
[[nodiscard]] std::optional<TimeGranularity> ProbeTimeGranularity(IFileSystem& files,
                                                                  const std::string& folder);

}  // namespace pv
