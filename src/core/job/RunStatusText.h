#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/job/BackupStyle.h"

namespace pv {

// Where a run stands, from its own counts, for the window's status line.
struct RunProgress {
    std::optional<BackupStyle> style;
    std::string item;  // the job item being backed up; empty before the first
    uint64_t files = 0;
    uint64_t bytes = 0;
    bool copied = false;        // every item is on the disk; the bar finishes its way
    bool closeRefused = false;  // the user tried to close or hide the window
};

// "Copying /home/u/Docs: 120 files, 35.2 MB so far", "Getting ready to back
// up", "Copied 1 240 files, 412 MB; the progress bar finishes"; after a
// refused close, "The window stays until the backup ends. " before it.
[[nodiscard]] std::string RunStatusText(const RunProgress& progress);

}  // namespace pv
