#pragma once

#include <cstdint>
#include <string>

#include "core/job/RunRecord.h"

namespace pv {

// What the desktop's notification says when a run ends, from the run's record.
struct RunNotice {
    std::string summary;      // "Backup complete"
    std::string body;         // the target, the figures and, unless complete, the last message
    bool offerEject = false;  // the whole backup is on the disk, which may be ejected
};

[[nodiscard]] RunNotice MakeRunNotice(const RunRecord& record);

// "under a second", "42 s", "2 min 5 s", "1 h 2 min".
[[nodiscard]] std::string DurationText(uint64_t seconds);

}  // namespace pv
