#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/job/BackupStyle.h"
#include "tools/cli/ArgumentParser.h"

namespace pv::cli {

// The options of the commands that carry out runs: `run` and `watch`.
struct RunOptions {
    std::optional<BackupStyle> style;  // --style copy|sync
    bool newJob = false;               // --new-job: skip the volume check
    bool animate = false;              // --animate: the window's final pacing
};

enum class AnimateOption { Allowed, Refused };

// Teaches the parser --style and --new-job, and --animate where allowed.
void AddRunOptions(ArgumentParser& parser, AnimateOption animate, RunOptions& options);

// The lines --help gives for them.
inline constexpr const char* kRunOptionsHelp =
    "  --style copy|sync  the style of the run (default: the last run's, else copy)\n"
    "  --new-job          leave out the check that the disk is the last backup's\n";

}  // namespace pv::cli
