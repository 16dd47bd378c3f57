#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/job/BackupStyle.h"

namespace pv::cli {

// The options of the commands that carry out runs: `run` and `watch`.
struct RunOptions {
    std::optional<BackupStyle> style;  // --style copy|sync
    bool newJob = false;               // --new-job: skip the volume check
    bool animate = false;              // --animate: the window's final pacing
};

enum class AnimateOption { Allowed, Refused };

// False when an argument is not one of the options.
bool ParseRunOptions(const std::vector<std::string>& args, AnimateOption animate,
                     RunOptions& options);

}  // namespace pv::cli
